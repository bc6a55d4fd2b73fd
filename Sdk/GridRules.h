#pragma once
// Where a building may stand on the city grid, judged on the device with the service's reason
// codes so the placement editor can explain a refusal at once; the service stays the judge.
// Every function is pure, leaves its inputs unchanged, and never fails for a bad position,
// rotation or type. Coordinates are summed in 64 bits, so no extent overflows.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Sdk/BuildingShape.h"
#include "Sdk/CatalogRecords.h"
#include "Sdk/CityRecords.h"
#include "Sdk/WorldRecords.h"

namespace Fernvale::Sdk {

// The ground of every tile of the square city grid, tile (x, y) at x + y × Size. A neutral map
// (no city terrain) counts every tile inside the grid as Land.
class GroundMap {
public:
    // Every tile inside the grid is Land. Fails with Engine::ArgumentOutOfRangeException on
    // "size" for a size of 0 or less.
    static GroundMap Neutral(int32_t gridSize);
    // Tile i is the biome biomes[tiles[i]]: Water or Land by waterByBiome, None for an index
    // outside the palette, a biome waterByBiome lacks, or a tile beyond the list. Memory follows
    // the tiles sent, not the grid size. Fails like Neutral for a size of 0 or less.
    static GroundMap FromTerrain(int32_t gridSize, std::span<const std::string> biomes, std::span<const int32_t> tiles,
                                 const std::unordered_map<std::string, bool>& waterByBiome);
    // The city terrain of a reply, or a neutral map when it has none. Fails with
    // Engine::ArgumentNullException on "reply" without a reply, and like Neutral for its size.
    static GroundMap FromTerrain(const TerrainReply* reply);

    int32_t Size() const { return size_; }
    // None outside the grid.
    Ground At(int32_t x, int32_t y) const;
    // Whether every tile of the w × h footprint at (x, y) shares a flag with placeOn; a footprint
    // of no tiles fits. A neutral map answers whether placeOn holds Land, whatever the bounds.
    bool Fits(Ground placeOn, int32_t x, int32_t y, int32_t w, int32_t h) const;
    // Whether the footprint grown by one tile on every side (corners included) shows both Land
    // and Water. Never on a neutral map, which has no water.
    bool TouchesCoast(int32_t x, int32_t y, int32_t w, int32_t h) const;

private:
    GroundMap(int32_t size, bool neutral, std::vector<Ground> tiles);

    int32_t size_;
    bool neutral_;
    std::vector<Ground> tiles_;  // the tiles the terrain sent, row-major; any beyond are None
};

namespace PlaceReason {
inline constexpr std::string_view UnknownBuilding = "unknown_building";
inline constexpr std::string_view InvalidPosition = "invalid_position";
inline constexpr std::string_view OutOfBounds = "out_of_bounds";
inline constexpr std::string_view UnbuildableTerrain = "unbuildable_terrain";
inline constexpr std::string_view Overlap = "overlap";
}  // namespace PlaceReason

// The outcome of a placement check.
struct PlaceCheck {
    std::optional<std::string> Reason{};  // a PlaceReason code, or none when allowed

    static PlaceCheck Ok() { return {}; }
    static PlaceCheck Fail(std::string_view reason) { return {std::string(reason)}; }
    bool IsOk() const { return !Reason; }
    std::string ToString() const { return Reason.value_or("ok"); }

    friend bool operator==(const PlaceCheck&, const PlaceCheck&) = default;
};

namespace GridRules {

// Rotation 0 is the building as defined, 1 a quarter turn that swaps width and height.
inline constexpr int32_t MaxRotation = 1;

// (H, W) for an odd rotation, the size unchanged otherwise. Every reader of a placement's
// extent on the grid goes through this.
TileSize Footprint(TileSize size, int32_t rotation);

// Putting one building of type definitionId with its lowest tile at (x, y). The first failure,
// in this order: "unknown_building", "invalid_position" (rotation other than 0 or 1),
// "out_of_bounds", "unbuildable_terrain" (ground, or a coastal building off the coast),
// "overlap". Stashed placements, the one named by ignoreInstanceId (the building being moved)
// and placements of a type missing from buildings never overlap.
PlaceCheck CanPlace(std::span<const Placement> placements, const ShapeMap& buildings, const GroundMap& ground,
                    std::optional<std::string_view> definitionId, int32_t x, int32_t y, int32_t rotation,
                    std::optional<std::string_view> ignoreInstanceId);

// The first failure of a whole layout: CanPlace of every placement that is not stashed, against
// the others. A placement without an instance id meets itself and fails with "overlap".
PlaceCheck CheckLayout(std::span<const Placement> placements, const ShapeMap& buildings, const GroundMap& ground);

}  // namespace GridRules

namespace BuildingRules {

// Whether the candidate is the last copy (stashed copies counted) of a building type that every
// new city is granted at least one of; such a building cannot be deleted. False when anything
// is missing.
bool IsLastCoreBuilding(const Catalog* catalog, const CitySnapshot* city, const Placement* candidate);

}  // namespace BuildingRules
}  // namespace Fernvale::Sdk
