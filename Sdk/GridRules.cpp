/*
 * Reduces catalog buildings to shapes and terrain replies to one ground kind per tile, then judges
 * placements against both. CanPlace looks up the type's shape, turns it by the rotation, and asks
 * the GroundMap about bounds, ground and coast before comparing rectangles with the other
 * placements. CheckLayout runs that same test over a whole city. The core-building rule stands
 * apart: it needs no ground and only weighs the copies in a city against the catalog's starting
 * grants.
 */
#include "Sdk/GridRules.h"

#include <algorithm>
#include <utility>

#include "Engine/Core/Exceptions.h"
#include "Sdk/RuleSupport.h"

namespace Fernvale::Sdk {

using RuleSupport::IdIs;

// An absent list means Land, but an empty list, or one with neither known word, gives None, which
// no tile can satisfy. Both words together give both flags, so such a building fits on either
// kind.
Ground BuildingInfo::GroundOf(const std::optional<std::vector<std::string>>& placeOn) {
    if (!placeOn) return Ground::Land;
    Ground ground = Ground::None;
    for (const std::string& entry : *placeOn) {
        if (entry == "land") ground |= Ground::Land;
        if (entry == "water") ground |= Ground::Water;
    }
    return ground;
}

BuildingShape BuildingInfo::Shape() const {
    return {.Size = {Size.W, Size.H}, .PlaceOn = GroundOf(PlaceOn), .Coastal = Coastal};
}

// Built from Buildings on the first call and then kept, so Buildings should be complete before
// anyone asks; a later change to it would not reach the kept shapes.
const ShapeMap& Catalog::Shapes() const {
    return ShapesCache.Get([this] {
        ShapeMap shapes(Buildings.size());
        for (const auto& [id, building] : Buildings) shapes.try_emplace(id, building.Shape());
        return shapes;
    });
}

GroundMap::GroundMap(int32_t size, bool neutral, std::vector<Ground> tiles)
    : size_(size), neutral_(neutral), tiles_(std::move(tiles)) {
    // Each factory ends in this constructor, so the size is checked in one place. The other
    // methods rely on it: size_ is both the bound and the row stride.
    if (size <= 0) throw Engine::ArgumentOutOfRangeException("size", std::to_string(size), "must be positive");
}

GroundMap GroundMap::Neutral(int32_t gridSize) { return GroundMap(gridSize, true, {}); }

GroundMap GroundMap::FromTerrain(int32_t gridSize, std::span<const std::string> biomes, std::span<const int32_t> tiles,
                                 const std::unordered_map<std::string, bool>& waterByBiome) {
    // The palette is resolved once per biome, so each tile then costs an array index instead of a
    // string lookup.
    std::vector<Ground> paletteGround(biomes.size(), Ground::None);
    for (size_t i = 0; i < biomes.size(); ++i) {
        const auto water = waterByBiome.find(biomes[i]);
        if (water != waterByBiome.end()) paletteGround[i] = water->second ? Ground::Water : Ground::Land;
    }
    // Multiplied as size_t because a size of 50,000 already gives 2.5 billion cells, more than an
    // int32_t holds. A negative size must become 0 here, or its conversion would ask for a huge
    // vector before the constructor could refuse it.
    const size_t cells = gridSize > 0 ? size_t(gridSize) * size_t(gridSize) : 0;  // the constructor fails on 0
    // Surplus tiles are dropped and a short list stays short. With size 4 and 10 tiles, (1, 2) is
    // index 9 and known, while (2, 2) is index 10 and reads as None.
    const size_t count = std::min(tiles.size(), cells);
    std::vector<Ground> ground(count, Ground::None);
    for (size_t i = 0; i < count; ++i)
        if (tiles[i] >= 0 && size_t(tiles[i]) < paletteGround.size()) ground[i] = paletteGround[size_t(tiles[i])];
    return GroundMap(gridSize, false, std::move(ground));
}

GroundMap GroundMap::FromTerrain(const TerrainReply* reply) {
    if (!reply) throw Engine::ArgumentNullException("reply");
    if (!reply->Terrain) return Neutral(reply->GridSize);
    std::unordered_map<std::string, bool> waterByBiome;
    // Biomes without an id are skipped; if an id repeats, the last entry decides.
    for (const BiomeInfo& biome : reply->Biomes)
        if (biome.Id) waterByBiome[*biome.Id] = biome.Water;
    return FromTerrain(reply->GridSize, reply->Terrain->Biomes, reply->Terrain->Tiles, waterByBiome);
}

Ground GroundMap::At(int32_t x, int32_t y) const {
    // Tested before the index is formed, since x equal to size_ would otherwise read the first
    // tile of the next row. It also comes before the neutral answer, so a neutral map still has
    // edges.
    if (x < 0 || y < 0 || x >= size_ || y >= size_) return Ground::None;
    if (neutral_) return Ground::Land;
    const size_t index = size_t(x) + size_t(y) * size_t(size_);
    return index < tiles_.size() ? tiles_[index] : Ground::None;
}

bool GroundMap::Fits(Ground placeOn, int32_t x, int32_t y, int32_t w, int32_t h) const {
    if (neutral_) return SharesFlag(placeOn, Ground::Land);
    if (w <= 0 || h <= 0) return true;
    // A tile outside the grid is None and never fits, so only a footprint inside it is scanned.
    if (x < 0 || y < 0 || int64_t{x} + w > size_ || int64_t{y} + h > size_) return false;
    // The bounds test above keeps x + w and y + h within size_, so these 32-bit sums cannot
    // overflow. Sharing one flag is enough per tile, so a building allowed on both kinds may
    // straddle land and water.
    for (int32_t ty = y; ty < y + h; ++ty)
        for (int32_t tx = x; tx < x + w; ++tx)
            if (!SharesFlag(At(tx, ty), placeOn)) return false;
    return true;
}

bool GroundMap::TouchesCoast(int32_t x, int32_t y, int32_t w, int32_t h) const {
    if (neutral_) return false;
    // Tiles outside the grid are None and count for neither, so the scan stays on the grid.
    const int64_t x0 = std::max<int64_t>(int64_t{x} - 1, 0), x1 = std::min<int64_t>(int64_t{x} + w, size_ - 1);
    // Both ends are inclusive, and y + h is already the row just past the footprint. On a grid of
    // 10, a footprint 2 high at y = 0 scans rows 0 to 2, and at y = 8 rows 7 to 9.
    const int64_t y0 = std::max<int64_t>(int64_t{y} - 1, 0), y1 = std::min<int64_t>(int64_t{y} + h, size_ - 1);
    bool land = false, water = false;
    for (int64_t ty = y0; ty <= y1; ++ty) {
        for (int64_t tx = x0; tx <= x1; ++tx) {
            const Ground ground = At(static_cast<int32_t>(tx), static_cast<int32_t>(ty));
            land = land || ground == Ground::Land;
            water = water || ground == Ground::Water;
            if (land && water) return true;
        }
    }
    return false;
}

TileSize GridRules::Footprint(TileSize size, int32_t rotation) {
    // Compared with 0 rather than 1 because the remainder of a negative odd number is -1.
    return rotation % 2 != 0 ? TileSize{size.H, size.W} : size;
}

PlaceCheck GridRules::CanPlace(std::span<const Placement> placements, const ShapeMap& buildings,
                               const GroundMap& ground, std::optional<std::string_view> definitionId, int32_t x,
                               int32_t y, int32_t rotation, std::optional<std::string_view> ignoreInstanceId) {
    const auto type = definitionId ? buildings.find(*definitionId) : buildings.end();
    if (type == buildings.end()) return PlaceCheck::Fail(PlaceReason::UnknownBuilding);
    // Refused before Footprint is called, which would accept a rotation of 3 as a quarter turn.
    if (rotation < 0 || rotation > MaxRotation) return PlaceCheck::Fail(PlaceReason::InvalidPosition);

    const BuildingShape& shape = type->second;
    const TileSize size = Footprint(shape.Size, rotation);
    // Both ends are exclusive. On a grid of 10, a width of 3 fits at x = 7 (right is 10) and fails
    // at x = 8 (right is 11).
    const int64_t right = int64_t{x} + size.W, top = int64_t{y} + size.H;
    if (x < 0 || y < 0 || right > ground.Size() || top > ground.Size())
        return PlaceCheck::Fail(PlaceReason::OutOfBounds);

    // Must follow the bounds test, because a neutral map's Fits ignores position. A coastal
    // building is always refused on a neutral map, where TouchesCoast is false.
    if (!ground.Fits(shape.PlaceOn, x, y, size.W, size.H) ||
        (shape.Coastal && !ground.TouchesCoast(x, y, size.W, size.H)))
        return PlaceCheck::Fail(PlaceReason::UnbuildableTerrain);

    for (const Placement& other : placements) {
        if (other.Stashed || IdIs(other.InstanceId, ignoreInstanceId) || !other.DefinitionId) continue;
        const auto otherType = buildings.find(*other.DefinitionId);
        if (otherType == buildings.end()) continue;
        const TileSize otherSize = Footprint(otherType->second.Size, other.Rotation);
        // Half-open ranges, so buildings may share an edge: with another at X = 0 and 2 wide, a
        // new one at x = 2 gives 2 < 2, which is no overlap.
        const bool intersects = other.X < right && x < int64_t{other.X} + otherSize.W && other.Y < top &&
                                y < int64_t{other.Y} + otherSize.H;
        if (intersects) return PlaceCheck::Fail(PlaceReason::Overlap);
    }
    return PlaceCheck::Ok();
}

PlaceCheck GridRules::CheckLayout(std::span<const Placement> placements, const ShapeMap& buildings,
                                  const GroundMap& ground) {
    for (const Placement& placement : placements) {
        if (placement.Stashed) continue;
        // Passing the placement's own instance id keeps it from colliding with itself. Each
        // placement is tested against the whole list, so the cost grows with the square of the
        // layout.
        PlaceCheck check = CanPlace(placements, buildings, ground, placement.DefinitionId, placement.X, placement.Y,
                                    placement.Rotation, placement.InstanceId);
        if (!check.IsOk()) return check;
    }
    return PlaceCheck::Ok();
}

bool BuildingRules::IsLastCoreBuilding(const Catalog* catalog, const CitySnapshot* city, const Placement* candidate) {
    if (!catalog || !city || !candidate) return false;
    const auto& grants = catalog->City.StartingBuildings;
    const bool granted = std::ranges::any_of(
        grants, [&](const StartingBuildingGrant& g) { return g.Count >= 1 && IdIs(g.Id, candidate->DefinitionId); });
    if (!granted) return false;
    const auto copies = std::ranges::count_if(
        city->Placements, [&](const Placement& p) { return IdIs(p.DefinitionId, candidate->DefinitionId); });
    // The candidate is normally among the copies counted, so 1 means it is the last and 2 means
    // another would remain.
    return copies < 2;
}

}  // namespace Fernvale::Sdk
