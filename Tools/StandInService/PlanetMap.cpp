/*
 * Grows a planet's ground from hashes of the seed and the tile's place, and cuts city grids out of
 * it. The constructor works out the biome of each tile once, from an elevation and a moisture
 * field, and keeps the grid; richness and foliage are hashed afresh on each call and need no
 * storage. CityTerrain reads all of these for one grid and its surroundings, and Summary counts
 * over that same terrain, so the founding figures agree with the ground a city gets.
 */
#include "Tools/StandInService/PlanetMap.h"

#include <algorithm>
#include <cmath>

#include "Engine/Core/Base64.h"

namespace Fernvale::StandIn {
namespace {

// Salts that keep the planet's independent fields apart.
enum Salt : uint64_t { Elevation = 1, Moisture = 2, Richness = 3, Foliage = 4 };

// Scrambles 64 bits in unsigned arithmetic, where wrapping is defined. Changing a constant or a
// shift here changes the ground of every seed.
uint64_t Mix(uint64_t z) {
    z += 0x9e3779b97f4a7c15ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

// Mixing after each coordinate keeps (x, y) and (y, x) apart, which a plain sum or xor of the two
// would not.
uint64_t Hash(int64_t seed, Salt salt, int64_t x, int64_t y) {
    return Mix(Mix(Mix(static_cast<uint64_t>(seed) ^ salt) ^ static_cast<uint64_t>(x)) ^ static_cast<uint64_t>(y));
}

// Uniform in [0, 1).
double Unit(int64_t seed, Salt salt, int64_t x, int64_t y) {
    // A double holds 53 significant bits, so the top 53 bits convert exactly and the result cannot
    // round up to 1.
    return static_cast<double>(Hash(seed, salt, x, y) >> 11) * 0x1.0p-53;
}

// Smoothly interpolated lattice noise in [0, 1), with lattice points `cell` tiles apart.
double ValueNoise(int64_t seed, Salt salt, int32_t x, int32_t y, int32_t cell) {
    // Needs coordinates of zero or more, as division and remainder round toward zero. With cells
    // of 32, x = 40 lies between lattice points 1 and 2 at fx = 0.25, which the curve below turns
    // into a weight of 0.15625.
    const int64_t gx = x / cell, gy = y / cell;
    const double fx = static_cast<double>(x % cell) / cell, fy = static_cast<double>(y % cell) / cell;
    // The curve is flat at 0 and 1, so the slope does not jump where two cells meet.
    const auto smooth = [](double t) { return t * t * (3 - 2 * t); };
    const double sx = smooth(fx), sy = smooth(fy);
    const double top = Unit(seed, salt, gx, gy) * (1 - sx) + Unit(seed, salt, gx + 1, gy) * sx;
    const double bottom = Unit(seed, salt, gx, gy + 1) * (1 - sx) + Unit(seed, salt, gx + 1, gy + 1) * sx;
    return top * (1 - sy) + bottom * sy;
}

// Three octaves, stretched so that values far from the middle are common enough to matter.
double Fractal(int64_t seed, Salt salt, int32_t x, int32_t y) {
    const double sum = 0.5 * ValueNoise(seed, salt, x, y, 32) + 0.3 * ValueNoise(seed, salt, x, y, 16) +
                       0.2 * ValueNoise(seed, salt, x, y, 8);
    // The weights above add up to 1, so the sum stays around 0.5. Stretching takes 0.7 to 0.86,
    // while 0.2 would fall to -0.04 and is held at 0.
    return std::clamp(0.5 + (sum - 0.5) * 1.8, 0.0, 1.0);
}

// The clamp can return exactly 1.0, which would make 1000 and miss a range that ends at 1000, so
// the top is 999.
int32_t Permille(double unit) { return std::clamp(static_cast<int32_t>(unit * 1000), 0, 999); }

bool InRange(const std::optional<std::vector<int32_t>>& range, int32_t value) {
    return range && range->size() == 2 && (*range)[0] <= value && value < (*range)[1];
}

}  // namespace

PlanetMap::PlanetMap(const GameData& data, int64_t seed)
    : data_(data), seed_(seed), size_(data.Catalog.Map.Size), biomes_(size_t(size_) * size_t(size_)) {
    const auto& biomes = data.Catalog.Map.Biomes;
    const double half = size_ / 2.0;
    for (int32_t y = 0; y < size_; ++y) {
        for (int32_t x = 0; x < size_; ++x) {
            // A continent in the sea: the land rises from the rim to a plateau over the middle two
            // thirds, where only the lowest ground lies under lakes.
            const double distance = std::hypot(x + 0.5 - half, y + 0.5 - half) / half;
            // The rise is 0 at the rim and in the corners beyond it, and 1 from a distance of 0.65
            // inward. With a middling noise of 0.5 the elevation is about 200 at the rim and about
            // 650 on the plateau.
            const double rise = std::clamp((1 - distance) / 0.35, 0.0, 1.0);
            const int32_t elevation = Permille(0.6 * Fractal(seed, Salt::Elevation, x, y) + 0.45 * rise - 0.1);
            const int32_t moisture = Permille(Fractal(seed, Salt::Moisture, x, y));
            const auto biome = std::ranges::find_if(biomes, [&](const Sdk::BiomeInfo& b) {
                return InRange(b.Elevation, elevation) && InRange(b.Moisture, moisture);
            });
            // Where ranges overlap the first biome in the catalog wins, and a tile that fits none
            // takes biome 0. The order of the catalog's biomes is therefore part of the result.
            biomes_[size_t(x) + size_t(y) * size_t(size_)] =
                biome == biomes.end() ? 0 : static_cast<uint8_t>(biome - biomes.begin());
        }
    }
}

uint8_t PlanetMap::BiomeAt(int32_t x, int32_t y) const {
    x = std::clamp(x, 0, size_ - 1);
    y = std::clamp(y, 0, size_ - 1);
    return biomes_[size_t(x) + size_t(y) * size_t(size_)];
}

bool PlanetMap::IsWater(int32_t x, int32_t y) const { return data_.Catalog.Map.Biomes[BiomeAt(x, y)].Water; }

int32_t PlanetMap::RichnessAt(int32_t x, int32_t y) const {
    // The remainder runs from 0 to 400, so both 800 and 1200 can occur.
    return 800 + static_cast<int32_t>(Hash(seed_, Salt::Richness, x, y) % 401);
}

std::optional<std::string> PlanetMap::FoliageAt(int32_t x, int32_t y) const {
    if (IsWater(x, y) || IsWater(x + 1, y) || IsWater(x, y + 1) || IsWater(x + 1, y + 1)) return std::nullopt;
    // The biome of the lowest tile decides for the whole block, even where the other three tiles
    // differ.
    const auto& chances = data_.Catalog.Map.Biomes[BiomeAt(x, y)].Foliage;
    if (!chances) return std::nullopt;
    // One roll is spent down the list of chances. With chances of 200 and 300, a roll of 350
    // passes the first, leaving 150, and falls to the second; a roll of 500 or more leaves the
    // block bare.
    int64_t roll = static_cast<int64_t>(Hash(seed_, Salt::Foliage, x, y) % 1000);
    for (const auto& [kind, permille] : *chances) {
        roll -= permille;
        if (roll < 0) return kind;
    }
    return std::nullopt;
}

Sdk::PlanetMapData PlanetMap::MapData() const { return {.Size = size_, .Biomes = Engine::Base64::Encode(biomes_)}; }

Sdk::TerrainReply PlanetMap::CityTerrain(Sdk::PlanetPoint origin) const {
    const int32_t grid = data_.Catalog.City.GridSize;
    const int32_t margin = data_.Service.SurroundingsMargin;
    std::vector<std::string> palette;
    for (const Sdk::BiomeInfo& biome : data_.Catalog.Map.Biomes) palette.push_back(*biome.Id);

    Sdk::CityTerrain city{.OriginX = origin.X, .OriginY = origin.Y, .Biomes = palette};
    for (int32_t y = 0; y < grid; ++y) {
        for (int32_t x = 0; x < grid; ++x) {
            const int32_t px = origin.X + x, py = origin.Y + y;
            const int32_t richness = RichnessAt(px, py);
            city.Tiles.push_back(BiomeAt(px, py));
            city.Richness.push_back(richness);
            // Richness from 1150 to 1200 is 51 of the 401 possible values, so about one land tile
            // in eight has a deposit.
            city.Deposits.push_back(!IsWater(px, py) && richness >= 1150 ? 1 : 0);
        }
    }

    const int32_t side = grid + 2 * margin;
    const std::vector<std::string> kinds = data_.FoliageKinds();
    // The ring may begin below zero or run past the far edge when the city lies near the rim;
    // BiomeAt then repeats the edge tiles.
    Sdk::PlanetPatch ring{.OriginX = origin.X - margin, .OriginY = origin.Y - margin, .Margin = margin, .Size = side,
                          .Biomes = palette, .Foliage = {.Kinds = kinds}};
    for (int32_t j = 0; j < side; ++j)
        for (int32_t i = 0; i < side; ++i) ring.Tiles.push_back(BiomeAt(ring.OriginX + i, ring.OriginY + j));
    for (int32_t j = 0; j < side; j += 2) {
        for (int32_t i = 0; i < side; i += 2) {
            const bool insideGrid = i >= margin && i < margin + grid && j >= margin && j < margin + grid;
            const auto kind = insideGrid ? std::nullopt : FoliageAt(ring.OriginX + i, ring.OriginY + j);
            // Zero means no foliage, so kinds count from 1: the second kind in the list is written
            // as 2.
            const auto index = kind ? std::ranges::find(kinds, *kind) - kinds.begin() + 1 : 0;
            ring.Foliage.Blocks.push_back(static_cast<int32_t>(index));
        }
    }

    Sdk::TerrainReply reply;
    reply.Ok = true;
    reply.GridSize = grid;
    reply.Terrain = std::move(city);
    reply.Surroundings = std::move(ring);
    reply.Biomes = data_.Catalog.Map.Biomes;
    return reply;
}

Sdk::FoundingTerrain PlanetMap::Summary(Sdk::PlanetPoint origin) const {
    const Sdk::TerrainReply terrain = CityTerrain(origin);
    const int32_t grid = terrain.GridSize;
    Sdk::FoundingTerrain summary{.GridSize = grid, .TotalTiles = grid * grid};
    std::vector<int32_t> biomeTiles(data_.Catalog.Map.Biomes.size());
    int64_t richness = 0;
    for (int32_t y = 0; y < grid; ++y) {
        for (int32_t x = 0; x < grid; ++x) {
            const size_t index = size_t(x) + size_t(y) * size_t(grid);
            ++biomeTiles[size_t(terrain.Terrain->Tiles[index])];
            (terrain.IsWater(x, y) ? summary.WaterTiles : summary.LandTiles) += 1;
            summary.DepositTiles += terrain.Terrain->Deposits[index];
            richness += terrain.Terrain->Richness[index];
        }
    }
    // Water tiles count in this mean too, as they carry a richness like the land.
    summary.MeanRichnessPermille = static_cast<int32_t>(richness / summary.TotalTiles);
    for (size_t i = 0; i < biomeTiles.size(); ++i)
        if (biomeTiles[i] > 0) {
            const Sdk::BiomeInfo& biome = data_.Catalog.Map.Biomes[i];
            summary.Biomes.push_back({.Id = biome.Id, .Name = biome.Name, .Tiles = biomeTiles[i]});
        }
    for (const Sdk::ResourceInfo& resource : data_.Catalog.Resources) {
        if (!resource.Id || data_.IsCurrency(*resource.Id)) continue;
        Sdk::FoundingResource found{.ResourceId = resource.Id, .Name = resource.Name};
        int64_t sum = 0;
        for (int32_t y = 0; y < grid; ++y)
            for (int32_t x = 0; x < grid; ++x) {
                const int32_t yield = terrain.TileYield(*resource.Id, x, y);
                sum += yield;
                found.BestTileYieldPermille = std::max(found.BestTileYieldPermille, yield);
                found.NonzeroTiles += yield > 0 ? 1 : 0;
            }
        // The average is over the whole grid, barren tiles included: 25 tiles of 1200 among 100
        // give 300.
        found.AverageYieldPermille = static_cast<int32_t>(sum / summary.TotalTiles);
        if (found.NonzeroTiles > 0) summary.Resources.push_back(std::move(found));
    }
    return summary;
}

}  // namespace Fernvale::StandIn
