/*
 * Packs the values of the selected ground style into three vectors for the terrain shader. The
 * same slot means different things from style to style, so this layout and the shader must change
 * together.
 */
#include "Client/Settings/TerrainSettings.h"

namespace Fernvale::Client::Settings {

void TerrainSettings::DetailVectors(glm::vec4& a, glm::vec4& b, glm::vec4& c) const {
    // All twelve components are written before the switch, so a style sets only what it uses and
    // nothing the caller left in the vectors survives.
    a = {detailStrength, 1, 0, 0};
    b = glm::vec4(0.0f);
    c = glm::vec4(0.0f);
    switch (groundStyle) {
        case GroundStyle::Painted: c = {0, 0, painted.tilesPerRepeat, 0}; break;
        case GroundStyle::Tufts:
            a = {detailStrength, tufts.cellsPerTile, tufts.density, tufts.size};
            b = {tufts.shade, 0, 0, 0};
            c = {tufts.lineWidth, static_cast<float>(tufts.blades), 0, 0};
            break;
        case GroundStyle::Clover:
            a = {detailStrength, clover.cellsPerTile, clover.density, clover.size};
            b = {clover.dark, clover.light, 0, 0};
            break;
        case GroundStyle::Lawn: b = {lawn.dark, lawn.light, lawn.squareTiles, 0}; break;
        case GroundStyle::Brush:
            a = {detailStrength, brush.detail, 0, 0};
            b = {brush.dark, brush.light, 0, brush.stretch};
            c = {0, 0, 0, brush.coverage};
            break;
        case GroundStyle::Flat: break;
    }
}

}  // namespace Fernvale::Client::Settings
