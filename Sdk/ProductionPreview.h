#pragma once
// What a building would produce at a spot of the grid, with the service's arithmetic: every
// factor is permille (1000 = unchanged) and every scaling step multiplies, then divides by 1000
// truncating toward zero, in a fixed order. A step whose exact value leaves the 64-bit range
// holds at the nearest 64-bit bound.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Engine/Core/OrderedMap.h"
#include "Sdk/CatalogRecords.h"
#include "Sdk/CityRecords.h"
#include "Sdk/WorldRecords.h"

namespace Fernvale::Sdk {

// One produced resource of a preview.
class HarvestOutput {
public:
    HarvestOutput(std::string resource, int64_t baseMilliPerHour, int64_t milliPerHour, int32_t terrainPermille)
        : resource_(std::move(resource)),
          baseMilliPerHour_(baseMilliPerHour),
          milliPerHour_(milliPerHour),
          terrainPermille_(terrainPermille) {}

    const std::string& Resource() const { return resource_; }
    // The catalog's production per hour at the chosen level and mode.
    int64_t BaseMilliPerHour() const { return baseMilliPerHour_; }
    // The same after terrain, productivity, modifiers and season.
    int64_t MilliPerHour() const { return milliPerHour_; }
    // The terrain factor that was applied.
    int32_t TerrainPermille() const { return terrainPermille_; }

    friend bool operator==(const HarvestOutput&, const HarvestOutput&) = default;

private:
    std::string resource_;
    int64_t baseMilliPerHour_;
    int64_t milliPerHour_;
    int32_t terrainPermille_;
};

// Resource id → the sum of its output modifiers, permille.
using ModifierSums = Engine::OrderedMap<std::string, int64_t>;

namespace ProductionPreview {

// The hourly output of one building of type definitionId at level and mode, its lowest tile at
// (x, y), one entry per produced resource in the catalog's order. A level with modes uses the
// named mode, or its first mode when none or an unknown one is named. Without a city the
// productivity is 1000 and no modifiers or season apply; without a terrain reply the terrain
// factor is 1000. Empty when nothing is produced, or for an unknown type, a level outside the
// type's levels, or a rotation other than 0 or 1.
std::vector<HarvestOutput> ForPlacement(const Catalog* catalog, const CitySnapshot* city, const TerrainReply* terrain,
                                        std::optional<std::string_view> definitionId, int32_t x, int32_t y,
                                        int32_t rotation, int32_t level, std::optional<std::string_view> mode);

// The output modifiers in force in a city: researched techs' modifier effects, what active
// buildings that are not stashed emit (a building that houses individuals only while one works
// there), and the traits of individuals working in such buildings. Only "output:" stats count.
ModifierSums OutputModifiers(const Catalog* catalog, const CitySnapshot* city);

// Adds permille to totals[resource] when stat is "output:" followed by the resource id; any
// other stat is ignored. The sum holds at the 64-bit bounds.
void Add(ModifierSums& totals, std::optional<std::string_view> stat, int32_t permille);

// amount × permille / 1000, truncating toward zero.
int64_t Scale(int64_t amount, int64_t permille);

}  // namespace ProductionPreview
}  // namespace Fernvale::Sdk
