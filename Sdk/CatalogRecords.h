#pragma once
// The catalog: the game's rule book as the service publishes it ("v1/catalog"). Read once per
// city load and then only read; hold it as std::shared_ptr<const Catalog>.
// Wire conventions: Sdk/Wire.h.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Engine/Core/OrderedMap.h"
#include "Sdk/BuildingShape.h"
#include "Sdk/LazyValue.h"
#include "Sdk/Wire.h"

namespace Fernvale::Sdk {

struct StartingBuildingGrant {
    std::optional<std::string> Id{};
    int32_t Level = 0;
    int32_t Count = 0;  // how many every new city receives
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("id", self.Id);
        io("level", self.Level);
        io("count", self.Count);
    }
};

struct BuildingLevelRequirement {
    std::optional<std::string> BuildingId{};
    int32_t Level = 0;  // lowest level that satisfies it
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("buildingId", self.BuildingId);
        io("level", self.Level);
    }
};

struct PopulationRules {
    int64_t MsPerResident = 0;
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) { io("msPerResident", self.MsPerResident); }
};

// Carried, not read by the client.
struct HappinessRules {
    int32_t Baseline = 0;
    int32_t ProductivityPermillePerPoint = 0;
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("baseline", self.Baseline);
        io("productivityPermillePerPoint", self.ProductivityPermillePerPoint);
    }
};

// Carried, not read by the client.
struct WorkforceRules {
    int32_t DefaultWorkers = 0;
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) { io("defaultWorkers", self.DefaultWorkers); }
};

struct CatalogCity {
    int32_t GridSize = 0;  // tiles per side of the square city grid
    PopulationRules Population{};
    std::vector<StartingBuildingGrant> StartingBuildings{};
    std::vector<std::string> StartingCapabilities{};
    std::optional<BuildingLevelRequirement> LocalTradeRequires{};  // none: local trade is always open
    std::optional<HappinessRules> Happiness{};
    std::optional<WorkforceRules> Workforce{};
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("gridSize", self.GridSize);
        io("population", self.Population);
        io("startingBuildings", self.StartingBuildings);
        io("startingCapabilities", self.StartingCapabilities);
        io("localTradeRequires", self.LocalTradeRequires);
        io("happiness", self.Happiness);
        io("workforce", self.Workforce);
    }
};

// One biome of the planet; the terrain reply carries the same record.
struct BiomeInfo {
    std::optional<std::string> Id{};
    std::optional<std::string> Name{};
    bool Water = false;
    std::optional<std::vector<int32_t>> Elevation{};  // carried
    std::optional<std::vector<int32_t>> Moisture{};  // carried
    Permilles YieldPermille{};  // tile yield of each resource on this biome
    std::optional<Engine::OrderedMap<std::string, int32_t>> Foliage{};  // carried
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("id", self.Id);
        io("name", self.Name);
        io("water", self.Water);
        io("elevation", self.Elevation);
        io("moisture", self.Moisture);
        io("yieldPermille", self.YieldPermille);
        io("foliage", self.Foliage);
    }
};

struct CatalogMap {
    int32_t Size = 0;  // cells per side of a planet map
    int32_t YieldFloorPermille = 0;  // lowest footprint yield a production preview uses
    std::vector<BiomeInfo> Biomes{};  // the index space of the planet's biome grid
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("size", self.Size);
        io("yieldFloorPermille", self.YieldFloorPermille);
        io("biomes", self.Biomes);
    }
};

struct SeasonDefinition {
    std::optional<std::string> Id{};
    std::optional<std::string> Name{};
    Permilles OutputPermille{};  // output factor of each resource in this season
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("id", self.Id);
        io("name", self.Name);
        io("outputPermille", self.OutputPermille);
    }
};

struct CatalogSeasons {
    int64_t LengthMs = 0;  // carried
    std::vector<SeasonDefinition> Cycle{};
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("lengthMs", self.LengthMs);
        io("cycle", self.Cycle);
    }
};

// A footprint in tiles, before rotation.
struct FootprintSize {
    int32_t W = 0;
    int32_t H = 0;
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("w", self.W);
        io("h", self.H);
    }
};

struct FoliageInfo {
    Amounts ClearCost{};
    int64_t ClearTimeMs = 0;
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("clearCost", self.ClearCost);
        io("clearTimeMs", self.ClearTimeMs);
    }
};

struct ResourceInfo {
    std::optional<std::string> Id{};
    std::optional<std::string> Name{};
    std::optional<std::string> Category{};  // the interface groups resources by it
    std::optional<std::string> Origin{};  // "currency" marks a currency
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("id", self.Id);
        io("name", self.Name);
        io("category", self.Category);
        io("origin", self.Origin);
    }
};

struct ResearchTheme {
    std::optional<std::string> Id{};
    std::optional<std::string> Name{};
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("id", self.Id);
        io("name", self.Name);
    }
};

struct CapabilityInfo {
    std::optional<std::string> Id{};
    std::optional<std::string> Name{};
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("id", self.Id);
        io("name", self.Name);
    }
};

// Inputs consumed and outputs made, milli-units per hour.
struct RecipeInfo {
    Amounts Inputs{};
    Amounts Outputs{};
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("inputs", self.Inputs);
        io("outputs", self.Outputs);
    }
};

// Shipping to other cities; the client reads only Capacity and Shipments.
struct TransportInfo {
    int64_t Capacity = 0;  // milli-units of goods per shipment
    int32_t Shipments = 0;  // shipments at a time
    int32_t SpeedPermille = 0;
    int32_t CostPermille = 0;
    std::optional<int64_t> TravelTimeMs{};
    std::optional<int32_t> FeePercentPermille{};
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("capacity", self.Capacity);
        io("shipments", self.Shipments);
        io("speedPermille", self.SpeedPermille);
        io("costPermille", self.CostPermille);
        io("travelTimeMs", self.TravelTimeMs);
        io("feePercentPermille", self.FeePercentPermille);
    }
};

// Off-world trade capacity of a building level; the off-world market reply carries it too.
struct ForeignTransport {
    int64_t Capacity = 0;
    int32_t Shipments = 0;  // shipments at a time
    int64_t VolumePerPeriod = 0;
    int64_t TravelTimeMs = 0;
    std::optional<int64_t> CoinLimitPerPeriod{};
    std::optional<int32_t> FeePerUnitPermille{};
    bool QuotaOnly = false;
    std::optional<std::string> RequiresBuilding{};
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("capacity", self.Capacity);
        io("shipments", self.Shipments);
        io("volumePerPeriod", self.VolumePerPeriod);
        io("travelTimeMs", self.TravelTimeMs);
        io("coinLimitPerPeriod", self.CoinLimitPerPeriod);
        io("feePerUnitPermille", self.FeePerUnitPermille);
        io("quotaOnly", self.QuotaOnly);
        io("requiresBuilding", self.RequiresBuilding);
    }
};

// A city-wide or per-resource change, in permille (negative lowers). Stat is "output:" or
// "throughput:" followed by a resource id, or a city-wide stat such as "productivity".
struct ResearchModifier {
    std::optional<std::string> Stat{};
    int32_t Permille = 0;
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("stat", self.Stat);
        io("permille", self.Permille);
    }
};

// One node of a requirement tree. Its nesting is bounded by the nesting the JSON reader accepts
// (Engine::Json::MaxDepth), so a hostile catalog cannot make evaluating it overflow the stack.
struct TechRequirement {
    std::optional<std::string> Kind{};  // "age", "tech", "any" or "building"
    std::optional<std::string> AtLeast{};  // an age, for "age"
    std::optional<std::string> Id{};  // a tech key for "tech", a building id for "building"
    std::optional<int32_t> Count{};  // buildings needed, for "building"
    std::vector<TechRequirement> Requirements{};  // the alternatives of "any"
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("kind", self.Kind);
        io("atLeast", self.AtLeast);
        io("id", self.Id);
        io("count", self.Count);
        io("requirements", self.Requirements);
    }
};

struct TechEffect {
    std::optional<std::string> Kind{};  // "unlockBuilding", "unlockBuildingLevel", "unlockCapability", "modifier"
    std::optional<std::string> Id{};  // the building or capability
    int32_t Level = 0;  // for "unlockBuildingLevel"
    std::optional<std::string> Mode{};  // carried
    std::optional<ResearchModifier> Modifier{};  // for "modifier"
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("kind", self.Kind);
        io("id", self.Id);
        io("level", self.Level);
        io("mode", self.Mode);
        io("modifier", self.Modifier);
    }
};

struct TechInfo {
    std::optional<std::string> Id{};
    std::optional<std::string> Name{};
    std::optional<std::string> Theme{};  // a ResearchTheme id
    std::optional<std::string> Description{};
    std::vector<TechRequirement> Requires{};  // all must hold
    Amounts Cost{};
    int64_t ResearchTimeMs = 0;
    std::vector<TechEffect> Effects{};
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("id", self.Id);
        io("name", self.Name);
        io("theme", self.Theme);
        io("description", self.Description);
        io("requires", self.Requires);
        io("cost", self.Cost);
        io("researchTimeMs", self.ResearchTimeMs);
        io("effects", self.Effects);
    }
};

// An alternative production mode of a building level.
struct BuildingModeInfo {
    std::optional<std::string> Name{};
    std::optional<Amounts> Produces{};  // milli-units per hour
    std::optional<RecipeInfo> Recipe{};
    std::optional<std::vector<TechRequirement>> Requires{};
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("name", self.Name);
        io("produces", self.Produces);
        io("recipe", self.Recipe);
        io("requires", self.Requires);
    }
};

struct BuildingLevelInfo {
    Amounts Cost{};  // price of reaching this level
    std::optional<Amounts> InstallationCost{};  // price on top of Cost
    int64_t BuildTimeMs = 0;
    std::optional<int32_t> Workers{};  // carried
    std::optional<Amounts> Produces{};  // milli-units per hour
    std::optional<Amounts> Storage{};  // storage it adds, milli-units
    std::optional<int32_t> Housing{};  // residents it houses
    std::optional<RecipeInfo> Recipe{};
    std::optional<TransportInfo> Transport{};
    std::optional<ForeignTransport> ForeignTrade{};
    std::optional<int32_t> Happiness{};
    std::optional<std::vector<ResearchModifier>> Emits{};  // applied while the building is active
    std::optional<Engine::OrderedMap<std::string, BuildingModeInfo>> Modes{};

    // Cost plus every installation cost, summed per resource; not on the wire. A sum beyond the
    // 64-bit range holds at the largest amount, which no city can pay.
    Amounts TotalCost() const;

    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("cost", self.Cost);
        io("installationCost", self.InstallationCost);
        io("buildTimeMs", self.BuildTimeMs);
        io("workers", self.Workers);
        io("produces", self.Produces);
        io("storage", self.Storage);
        io("housing", self.Housing);
        io("recipe", self.Recipe);
        io("transport", self.Transport);
        io("foreignTrade", self.ForeignTrade);
        io("happiness", self.Happiness);
        io("emits", self.Emits);
        io("modes", self.Modes);
    }
};

// One building type, foliage included.
struct BuildingInfo {
    std::optional<std::string> Id{};  // also its key in Catalog::Buildings
    std::optional<std::string> Name{};
    FootprintSize Size{};
    std::optional<std::vector<std::string>> PlaceOn{};  // "land", "water"; absent and [] differ
    bool Coastal = false;
    std::optional<std::string> Model{};  // key of its 3D model
    std::optional<std::string> Houses{};  // kind of individual it trains and holds
    std::vector<BuildingLevelInfo> Levels{};  // level n uses element n - 1
    std::optional<FoliageInfo> Foliage{};  // present exactly for clearable foliage

    bool IsFoliage() const { return Foliage.has_value(); }
    // Id "road" or a model starting with "road", and no level that houses, stores, produces,
    // ships or has modes.
    bool IsRoad() const;
    // Size, allowed ground (GroundOf of PlaceOn) and coastal flag; a "size" of null is 0 × 0.
    BuildingShape Shape() const;
    // No list: Land. Otherwise Land for every "land" and Water for every "water" entry (exact
    // text); other entries add nothing, so an empty list fits nowhere.
    static Ground GroundOf(const std::optional<std::vector<std::string>>& placeOn);

    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("id", self.Id);
        io("name", self.Name);
        io("size", self.Size);
        io("placeOn", self.PlaceOn);
        io("coastal", self.Coastal);
        io("model", self.Model);
        io("houses", self.Houses);
        io("levels", self.Levels);
        io("foliage", self.Foliage);
    }
};

struct Catalog {
    int32_t Version = 0;  // sent with every command
    CatalogCity City{};
    CatalogMap Map{};
    CatalogSeasons Seasons{};
    Engine::OrderedMap<std::string, BuildingInfo> Buildings{};
    std::vector<ResourceInfo> Resources{};
    std::vector<std::string> Ages{};  // first age first
    std::vector<ResearchTheme> ResearchThemes{};
    std::vector<CapabilityInfo> Capabilities{};
    Engine::OrderedMap<std::string, TechInfo> Techs{};  // CitySnapshot::Researched holds these keys

    // The first resource with the id, or null.
    const ResourceInfo* FindResource(std::string_view id) const;
    // Every building's Shape by id, built from Buildings on first use and then kept: later edits
    // of Buildings are not reflected. Safe to call from several threads.
    const ShapeMap& Shapes() const;

    // The cache behind Shapes(); not on the wire. Public only so the record stays an aggregate
    // (designated initializers leave it out); a copied catalog starts with an empty cache.
    LazyValue<ShapeMap> ShapesCache{};

    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("version", self.Version);
        io("city", self.City);
        io("map", self.Map);
        io("seasons", self.Seasons);
        io("buildings", self.Buildings);
        io("resources", self.Resources);
        io("ages", self.Ages);
        io("researchThemes", self.ResearchThemes);
        io("capabilities", self.Capabilities);
        io("techs", self.Techs);
    }
};

}  // namespace Fernvale::Sdk
