/*
 * Answers what lies on a tile by turning city coordinates into positions in the service's flat
 * lists, then going through a palette entry to a biome record or a foliage kind. City lookups read
 * the terrain, while scenery lookups reach into the surrounding patch. Yields build on the same
 * biome lookup, so a tile without a known biome yields 0. The rest decodes the planet's biome text
 * and builds the choice of a founding site.
 */
#include "Sdk/WorldRecords.h"

#include <algorithm>

#include "Engine/Core/Base64.h"

namespace Fernvale::Sdk {
namespace {

// Takes 64-bit values so that callers can add a margin first without overflow. A size of 0 or less
// holds no tile.
bool InsideSquare(int64_t x, int64_t y, int64_t size) { return x >= 0 && y >= 0 && x < size && y < size; }

}  // namespace

const BiomeInfo* TerrainReply::PaletteLookup(const std::vector<int32_t>& tiles, int64_t index,
                                             const std::vector<std::string>& palette) const {
    if (index < 0 || index >= std::ssize(tiles)) return nullptr;
    const int32_t entry = tiles[static_cast<size_t>(index)];
    if (entry < 0 || entry >= std::ssize(palette)) return nullptr;
    const auto& byId = byId_.Get([this] {
        std::unordered_map<std::string, size_t> map;
        for (size_t i = 0; i < Biomes.size(); ++i)
            if (Biomes[i].Id) map[*Biomes[i].Id] = i;
        return map;
    });
    const auto found = byId.find(palette[static_cast<size_t>(entry)]);
    // Biomes edited after the first lookup are not reflected, but never read out of bounds.
    return found != byId.end() && found->second < Biomes.size() ? &Biomes[found->second] : nullptr;
}

const BiomeInfo* TerrainReply::BiomeAt(int32_t x, int32_t y) const {
    if (!Terrain || !InsideSquare(x, y, GridSize)) return nullptr;
    return PaletteLookup(Terrain->Tiles, x + int64_t{y} * GridSize, Terrain->Biomes);
}

const BiomeInfo* TerrainReply::SceneryAt(int32_t x, int32_t y) const {
    // Grid tiles come from the terrain alone, even where the patch covers them too; without
    // terrain they are null rather than taken from the patch.
    if (InsideSquare(x, y, GridSize)) return BiomeAt(x, y);
    if (!Surroundings) return nullptr;
    // With a margin of 8, tile (-3, 0) is cell (5, 8).
    const int64_t cx = int64_t{x} + Surroundings->Margin;
    const int64_t cy = int64_t{y} + Surroundings->Margin;
    if (!InsideSquare(cx, cy, Surroundings->Size)) return nullptr;
    return PaletteLookup(Surroundings->Tiles, cx + cy * Surroundings->Size, Surroundings->Biomes);
}

const std::string* TerrainReply::SceneryFoliageAt(int32_t x, int32_t y) const {
    if (!Surroundings) return nullptr;
    const PlanetPatch& patch = *Surroundings;
    const int64_t cx = int64_t{x} + patch.Margin;
    const int64_t cy = int64_t{y} + patch.Margin;
    if (!InsideSquare(cx, cy, patch.Size)) return nullptr;
    // Rounds down: a patch of size 7 has 3 blocks per row, so its column 6 has none.
    const int64_t blocksPerRow = patch.Size / 2;
    // Without this test the last column of an odd-sized patch would read the next row's first block.
    if (cx / 2 >= blocksPerRow) return nullptr;
    const int64_t block = blocksPerRow * (cy / 2) + cx / 2;
    if (block >= std::ssize(patch.Foliage.Blocks)) return nullptr;
    const int32_t kind = patch.Foliage.Blocks[static_cast<size_t>(block)];
    if (kind < 1 || kind > std::ssize(patch.Foliage.Kinds)) return nullptr;
    return &patch.Foliage.Kinds[static_cast<size_t>(kind - 1)];
}

bool TerrainReply::IsWater(int32_t x, int32_t y) const {
    const BiomeInfo* biome = BiomeAt(x, y);
    return biome && biome->Water;
}

int32_t TerrainReply::TileYield(const std::string& resourceId, int32_t x, int32_t y) const {
    const BiomeInfo* biome = BiomeAt(x, y);
    const int32_t* yield = biome ? biome->YieldPermille.Find(resourceId) : nullptr;
    if (!yield) return 0;
    // A yield was found, so BiomeAt has already proved that Terrain exists and that the tile is in
    // the grid; the index cannot be negative.
    const size_t index = static_cast<size_t>(x + int64_t{y} * GridSize);
    const int64_t richness = index < Terrain->Richness.size() ? Terrain->Richness[index] : 1000;
    return static_cast<int32_t>(*yield * richness / 1000);
}

int32_t TerrainReply::FootprintYield(const std::string& resourceId, int32_t x, int32_t y, int32_t w, int32_t h,
                                     int32_t floorPermille) const {
    if (!Terrain) return 1000;
    // Tiles outside the grid, and tiles the service sent no value for, yield 0; only the rest is
    // visited, so neither a huge footprint nor a huge grid size costs more than the tiles sent.
    const int64_t tileCount = std::ssize(Terrain->Tiles);
    const int64_t x0 = std::max<int64_t>(x, 0), x1 = std::min<int64_t>(int64_t{x} + w, GridSize);
    const int64_t y0 = std::max<int64_t>(y, 0), y1 = std::min<int64_t>(int64_t{y} + h, GridSize);
    int64_t sum = 0;
    for (int64_t ty = y0; ty < y1 && ty * GridSize < tileCount; ++ty) {
        // The last row may be sent in part: with a grid size of 10 and 25 tiles, row 2 ends at 5.
        const int64_t end = std::min(x1, tileCount - ty * GridSize);
        for (int64_t tx = x0; tx < end; ++tx)
            sum += TileYield(resourceId, static_cast<int32_t>(tx), static_cast<int32_t>(ty));
    }
    // The divisor is the whole footprint, so tiles off the grid pull the mean down: 2 × 2 with two
    // tiles of 1000 and two outside gives 500.
    const int64_t area = int64_t{w} * h;
    const int64_t mean = area == 0 ? 0 : sum / area;
    return static_cast<int32_t>(std::max<int64_t>(mean, floorPermille));
}

std::vector<uint8_t> PlanetMapData::BiomeIndices() const {
    if (!Biomes || Biomes->empty()) return {};
    return Engine::Base64::Decode(*Biomes);
}

FoundCityChoice FoundCityChoice::For(const FoundingPlanet& planet, PlanetPoint cell) {
    FoundCityChoice choice;
    choice.PlanetId = planet.PlanetId;
    // Exactly one of id and seed ends up set, which is how the two kinds of planet are told apart.
    if (!planet.PlanetId) choice.NewPlanetSeed = planet.Seed;
    choice.Center = cell;
    return choice;
}

}  // namespace Fernvale::Sdk
