#pragma once
// A planet's ground, generated from its seed alone: the same seed always gives the same planet.
// A planet tile is a city tile; a city's grid is a square of planet tiles.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Sdk/WorldRecords.h"
#include "Tools/StandInService/GameData.h"

namespace Fernvale::StandIn {

class PlanetMap {
public:
    // Keeps a reference to the data, which must outlive the map.
    PlanetMap(const GameData& data, int64_t seed);

    int64_t Seed() const { return seed_; }
    int32_t Size() const { return size_; }

    // The index of the tile's biome in the catalog's map biomes; a tile off the planet takes the
    // nearest edge tile.
    uint8_t BiomeAt(int32_t x, int32_t y) const;
    bool IsWater(int32_t x, int32_t y) const;
    // Permille multiplier of every yield on the tile, 800 to 1200.
    int32_t RichnessAt(int32_t x, int32_t y) const;
    // The foliage building on the 2 × 2 block whose lowest tile is (x, y), or none; blocks that
    // touch water hold none.
    std::optional<std::string> FoliageAt(int32_t x, int32_t y) const;

    // The biome grid as the planet reply carries it.
    Sdk::PlanetMapData MapData() const;
    // The terrain of the city grid of gridSize tiles whose lowest tile is origin, with the ring of
    // surroundings around it; inside the grid the ring's foliage is left to the city's own
    // foliage placements.
    Sdk::TerrainReply CityTerrain(Sdk::PlanetPoint origin) const;
    // What the founding screen shows of a city grid at origin.
    Sdk::FoundingTerrain Summary(Sdk::PlanetPoint origin) const;

private:
    const GameData& data_;
    int64_t seed_;
    int32_t size_;
    std::vector<uint8_t> biomes_;
};

}  // namespace Fernvale::StandIn
