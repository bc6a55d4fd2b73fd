#pragma once
// The world around a city: its terrain with the lookups the world view and the rules use, the
// planet, a visit to another city, and the founding of a new city. Wire conventions: Sdk/Wire.h.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Engine/Json/Rule.h"
#include "Sdk/CatalogRecords.h"
#include "Sdk/CityRecords.h"
#include "Sdk/LazyValue.h"

namespace Fernvale::Sdk {

// The city grid's tiles. Lists are row-major: tile (x, y) at x + y × grid size.
struct CityTerrain {
    int32_t OriginX = 0;  // carried
    int32_t OriginY = 0;  // carried
    std::vector<std::string> Biomes{};  // the palette: biome ids
    std::vector<int32_t> Tiles{};  // palette index per tile
    std::vector<int32_t> Richness{};  // permille multiplier of every yield on the tile
    std::vector<int32_t> Deposits{};  // carried
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("originX", self.OriginX);
        io("originY", self.OriginY);
        io("biomes", self.Biomes);
        io("tiles", self.Tiles);
        io("richness", self.Richness);
        io("deposits", self.Deposits);
    }
};

// Foliage of the surroundings, one value per 2 × 2 block of patch cells, Size / 2 blocks per
// row; a value k of 1 or more names Kinds[k - 1], 0 or less means none.
struct FoliagePatch {
    std::vector<std::string> Kinds{};
    std::vector<int32_t> Blocks{};
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("kinds", self.Kinds);
        io("blocks", self.Blocks);
    }
};

// The ring of planet cells around the city grid: city tile (x, y) is patch cell
// (x + Margin, y + Margin), and cell (i, j) is at i + j × Size.
struct PlanetPatch {
    int32_t OriginX = 0;  // carried
    int32_t OriginY = 0;  // carried
    int32_t Margin = 0;
    int32_t Size = 0;
    std::vector<std::string> Biomes{};
    std::vector<int32_t> Tiles{};
    FoliagePatch Foliage{};
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("originX", self.OriginX);
        io("originY", self.OriginY);
        io("margin", self.Margin);
        io("size", self.Size);
        io("biomes", self.Biomes);
        io("tiles", self.Tiles);
        io("foliage", self.Foliage);
    }
};

// The answer of "v1/city/terrain" (also inside a visit). Replaced whole, never edited; every
// lookup is bounds-checked against the lists the service sent, whatever their lengths.
class TerrainReply {
public:
    bool Ok = false;
    std::optional<std::string> Error{};
    int32_t GridSize = 0;  // tiles per side of the city grid
    std::optional<CityTerrain> Terrain{};  // none: the service has no terrain for the city
    std::optional<PlanetPatch> Surroundings{};
    std::vector<BiomeInfo> Biomes{};  // the biomes the palettes name

    // The biome of a city tile, or null outside the grid or for an unknown biome.
    const BiomeInfo* BiomeAt(int32_t x, int32_t y) const;
    // The biome of a tile of the grid or of the ring around it.
    const BiomeInfo* SceneryAt(int32_t x, int32_t y) const;
    // The foliage kind on a tile of the grid or the ring, or null. The last column of a patch of
    // odd size belongs to no block.
    const std::string* SceneryFoliageAt(int32_t x, int32_t y) const;
    bool IsWater(int32_t x, int32_t y) const;
    // Yield × richness / 1000 of a tile, permille; a tile without a richness value keeps its yield.
    int32_t TileYield(const std::string& resourceId, int32_t x, int32_t y) const;
    // The mean tile yield over a w × h footprint, raised to the floor; 1000 without terrain.
    int32_t FootprintYield(const std::string& resourceId, int32_t x, int32_t y, int32_t w, int32_t h,
                           int32_t floorPermille) const;

    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("ok", self.Ok);
        io("error", self.Error);
        io("gridSize", self.GridSize);
        io("terrain", self.Terrain);
        io("surroundings", self.Surroundings);
        io("biomes", self.Biomes);
    }

private:
    const BiomeInfo* PaletteLookup(const std::vector<int32_t>& tiles, int64_t index,
                                   const std::vector<std::string>& palette) const;
    // Biome id → position in Biomes; the later of two biomes with one id wins.
    LazyValue<std::unordered_map<std::string, size_t>> byId_;
};

struct PlanetPoint {
    int32_t X = 0;
    int32_t Y = 0;
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("x", self.X);
        io("y", self.Y);
    }
};

struct PlanetRoute {
    int32_t Distance = 0;
    int64_t TravelMs = 0;  // travel time from the player's city
    int64_t FeeMilliCoins = 0;  // route fee in milli-units of coins
    std::optional<int32_t> FeePercentPermille{};
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("distance", self.Distance);
        io("travelMs", self.TravelMs);
        io("fee", self.FeeMilliCoins);
        io("feePercentPermille", self.FeePercentPermille);
    }
};

struct PlanetCity {
    std::optional<std::string> CityId{};
    std::optional<std::string> Name{};
    int32_t Population = 0;
    PlanetPoint Center{};
    bool You = false;  // the player's own city
    bool HasStation = false;
    bool LocalTradeUnlocked = false;
    std::optional<PlanetRoute> Route{};
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("cityId", self.CityId);
        io("name", self.Name);
        io("population", self.Population);
        io("center", self.Center);
        io("you", self.You);
        io("hasStation", self.HasStation);
        io("localTradeUnlocked", self.LocalTradeUnlocked);
        io("route", self.Route);
    }
};

// The planet's biome grid: standard Base64 of Size × Size bytes, row-major, each an index into
// the catalog's map biomes.
struct PlanetMapData {
    int32_t Size = 0;
    std::optional<std::string> Biomes{};

    // The decoded bytes as they are (empty for no text); not checked against Size, so readers
    // test the count before indexing. Text that is not strict standard Base64 fails with
    // Engine::FormatException.
    std::vector<uint8_t> BiomeIndices() const;

    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("size", self.Size);
        io("biomes", self.Biomes);
    }
};

// The answer of "v1/planet". Not of the city family: its serverTime feeds no clock.
struct PlanetReply {
    bool Ok = false;
    std::optional<std::string> PlanetId{};
    std::optional<std::string> JoinKey{};  // the key friends use to found on this planet
    std::optional<std::string> CityId{};  // the player's city
    int64_t ServerTime = 0;
    std::vector<PlanetCity> Cities{};
    std::optional<PlanetMapData> Map{};
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("ok", self.Ok);
        io("planetId", self.PlanetId);
        io("joinKey", self.JoinKey);
        io("cityId", self.CityId);
        io("serverTime", self.ServerTime);
        io("cities", self.Cities);
        io("map", self.Map);
    }
};

// A visit to another city. Not of the city family: its snapshot raises no command sequence.
struct VisitReply {
    bool Ok = false;
    std::optional<std::string> Error{};
    std::shared_ptr<const CitySnapshot> Snapshot{};  // the visited city
    std::shared_ptr<const TerrainReply> Terrain{};
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("ok", self.Ok);
        io("error", self.Error);
        io("snapshot", self.Snapshot);
        io("terrain", self.Terrain);
    }
};

struct FoundingPlanet {
    std::optional<std::string> PlanetId{};  // none for a planet not created yet
    int64_t Seed = 0;
    std::vector<PlanetPoint> Centers{};
    std::vector<PlanetCity> Cities{};
    std::optional<PlanetPoint> Suggested{};
    std::optional<PlanetMapData> Map{};
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("planetId", self.PlanetId);
        io("seed", self.Seed);
        io("centers", self.Centers);
        io("cities", self.Cities);
        io("suggested", self.Suggested);
        io("map", self.Map);
    }
};

struct FoundingReply {
    bool Ok = false;
    std::optional<std::string> Error{};
    std::optional<FoundingPlanet> Planet{};
    int32_t CitySize = 0;
    int32_t CityGap = 0;
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("ok", self.Ok);
        io("error", self.Error);
        io("planet", self.Planet);
        io("citySize", self.CitySize);
        io("cityGap", self.CityGap);
    }
};

struct FoundingBiome {
    std::optional<std::string> Id{};
    std::optional<std::string> Name{};
    int32_t Tiles = 0;  // tiles of this biome
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("id", self.Id);
        io("name", self.Name);
        io("tiles", self.Tiles);
    }
};

struct FoundingResource {
    std::optional<std::string> ResourceId{};
    std::optional<std::string> Name{};
    int32_t AverageYieldPermille = 0;
    int32_t BestTileYieldPermille = 0;
    int32_t NonzeroTiles = 0;
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("resourceId", self.ResourceId);
        io("name", self.Name);
        io("averageYieldPermille", self.AverageYieldPermille);
        io("bestTileYieldPermille", self.BestTileYieldPermille);
        io("nonzeroTiles", self.NonzeroTiles);
    }
};

struct FoundingTerrain {
    int32_t GridSize = 0;
    int32_t TotalTiles = 0;
    int32_t LandTiles = 0;
    int32_t WaterTiles = 0;
    int32_t DepositTiles = 0;
    int32_t MeanRichnessPermille = 0;
    std::vector<FoundingBiome> Biomes{};
    std::vector<FoundingResource> Resources{};
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("gridSize", self.GridSize);
        io("totalTiles", self.TotalTiles);
        io("landTiles", self.LandTiles);
        io("waterTiles", self.WaterTiles);
        io("depositTiles", self.DepositTiles);
        io("meanRichnessPermille", self.MeanRichnessPermille);
        io("biomes", self.Biomes);
        io("resources", self.Resources);
    }
};

struct FoundingSiteReply {
    bool Ok = false;
    std::optional<std::string> Error{};
    bool Valid = false;
    std::optional<std::string> Reason{};
    std::optional<std::string> Description{};
    std::optional<PlanetPoint> Center{};
    std::optional<FoundingTerrain> Terrain{};
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("ok", self.Ok);
        io("error", self.Error);
        io("valid", self.Valid);
        io("reason", self.Reason);
        io("description", self.Description);
        io("center", self.Center);
        io("terrain", self.Terrain);
    }
};

// The body that checks or founds a city at a site: an existing planet by its id, or a new
// planet by its seed.
struct FoundCityChoice {
    std::optional<std::string> PlanetId{};
    std::optional<int64_t> NewPlanetSeed{};
    std::optional<PlanetPoint> Center{};

    // The choice of a cell on an offered planet: its id, or its seed when it has none yet.
    static FoundCityChoice For(const FoundingPlanet& planet, PlanetPoint cell);

    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        using Engine::Json::Rule;
        io("planetId", self.PlanetId, Rule::LeaveOut);
        io("newPlanetSeed", self.NewPlanetSeed, Rule::LeaveOut);
        io("center", self.Center);
    }
};

}  // namespace Fernvale::Sdk
