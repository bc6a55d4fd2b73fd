#pragma once
// The state of one city at one service time. A snapshot that has been handed out is never edited
// in place: hold it as std::shared_ptr<const CitySnapshot>, and let predictions work on a copy.
// Wire conventions: Sdk/Wire.h.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Engine/Core/OrderedMap.h"
#include "Engine/Json/Rule.h"
#include "Sdk/StockMath.h"
#include "Sdk/Wire.h"

namespace Fernvale::Sdk {

// One contributor to the flow of a resource.
struct ResourceFlowSource {
    std::optional<std::string> Kind{};  // "residents" for the population's consumption, else a building
    std::optional<std::string> InstanceId{};
    std::optional<std::string> DefinitionId{};
    int64_t Produced = 0;  // milli-units per hour
    int64_t Consumed = 0;
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("kind", self.Kind);
        io("instanceId", self.InstanceId);
        io("definitionId", self.DefinitionId);
        io("produced", self.Produced);
        io("consumed", self.Consumed);
    }
};

// One resource's stock as of CitySnapshot::AsOf.
struct StockSnapshot {
    int64_t Amount = 0;  // milli-units
    int64_t Remainder = 0;  // 1/3,600,000 of a milli-unit carried by the integration
    int64_t Rate = 0;  // net milli-units per hour
    int64_t Cap = 0;  // most the stock can hold
    std::vector<ResourceFlowSource> Sources{};
    // Totals per hour with a presence flag each: written only when set, and a 0 counts as set.
    // JSON null is no value for them, so it fails the read like any other null number.
    std::optional<int64_t> Produced{};
    std::optional<int64_t> Consumed{};

    // Only when both totals are present do the flow figures count as reported.
    bool HasFlowReport() const { return Produced && Consumed; }
    // An independent copy: the presence of the totals is kept and the sources are copied.
    StockSnapshot Copy() const { return *this; }
    // The stock elapsedMs after the snapshot's time (StockMath::Integrate); a negative time is 0.
    StockAmount At(int64_t elapsedMs) const;

    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("amount", self.Amount);
        io("remainder", self.Remainder);
        io("rate", self.Rate);
        io("cap", self.Cap);
        io("sources", self.Sources);
        io("produced", self.Produced, Engine::Json::Rule::WhenSet);
        io("consumed", self.Consumed, Engine::Json::Rule::WhenSet);
    }
};

// One building instance on the city grid.
struct Placement {
    std::optional<std::string> InstanceId{};  // unique within the city
    std::optional<std::string> DefinitionId{};  // a Catalog::Buildings key
    int32_t X = 0;  // the footprint's lowest corner tile
    int32_t Y = 0;
    int32_t Rotation = 0;  // 0, or 1 for a quarter turn
    int32_t Level = 0;  // from 1; level n uses the catalog's n-th level record
    std::optional<std::string> Status{};  // "active", "constructing", or the service's own
    bool Stashed = false;  // kept in the list but not on the grid
    bool Stalled = false;
    std::optional<std::string> Mode{};  // a key of the level's Modes
    bool WorkforcePriority = false;
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("instanceId", self.InstanceId);
        io("definitionId", self.DefinitionId);
        io("x", self.X);
        io("y", self.Y);
        io("rotation", self.Rotation);
        io("level", self.Level);
        io("status", self.Status);
        io("stashed", self.Stashed);
        io("stalled", self.Stalled);
        io("mode", self.Mode);
        io("workforcePriority", self.WorkforcePriority);
    }
};

// One running timed job.
struct Job {
    std::optional<std::string> Kind{};  // "construction", "upgrade", "research", "training", "clearing", ...
    std::optional<std::string> InstanceId{};
    int32_t ToLevel = 0;
    std::optional<std::string> TechId{};
    std::optional<std::string> ShipmentId{};
    std::optional<std::string> OfferId{};
    Amounts Goods{};
    std::optional<std::string> IndividualType{};
    int64_t StartedAt = 0;  // Unix ms
    int64_t EndsAt = 0;
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("kind", self.Kind);
        io("instanceId", self.InstanceId);
        io("toLevel", self.ToLevel);
        io("techId", self.TechId);
        io("shipmentId", self.ShipmentId);
        io("offerId", self.OfferId);
        io("goods", self.Goods);
        io("individualType", self.IndividualType);
        io("startedAt", self.StartedAt);
        io("endsAt", self.EndsAt);
    }
};

struct IndividualTrait {
    std::optional<std::string> Id{};
    std::optional<std::string> Stat{};
    int32_t Permille = 0;
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("id", self.Id);
        io("stat", self.Stat);
        io("permille", self.Permille);
    }
};

struct Individual {
    std::optional<std::string> Id{};
    std::optional<std::string> Type{};
    std::optional<std::string> Name{};
    std::vector<IndividualTrait> Traits{};
    std::optional<std::string> Slot{};  // the placement it works in, or none
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("id", self.Id);
        io("type", self.Type);
        io("name", self.Name);
        io("traits", self.Traits);
        io("slot", self.Slot);
    }
};

// Delivered goods waiting to be collected.
struct InboxEntry {
    std::optional<std::string> Id{};  // the delivery id ClaimShipment names
    std::optional<std::string> TradeId{};
    Amounts Goods{};
    int64_t ReceivedAt = 0;
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("id", self.Id);
        io("tradeId", self.TradeId);
        io("goods", self.Goods);
        io("receivedAt", self.ReceivedAt);
    }
};

struct SeasonInfo {
    std::optional<std::string> Id{};  // a season of the catalog's cycle
    int64_t EndsAt = 0;
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("id", self.Id);
        io("endsAt", self.EndsAt);
    }
};

struct PopulationInfo {
    int32_t Residents = 0;
    int32_t Capacity = 0;  // housing capacity
    int64_t FoodDemand = 0;
    bool Growing = false;
    int64_t IntervalMs = 0;  // time between two arrivals
    std::optional<int64_t> NextResidentAt{};
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("residents", self.Residents);
        io("capacity", self.Capacity);
        io("foodDemand", self.FoodDemand);
        io("growing", self.Growing);
        io("intervalMs", self.IntervalMs);
        io("nextResidentAt", self.NextResidentAt);
    }
};

struct BuildingWorkforceInfo {
    double Required = 0;
    double Assigned = 0;
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("required", self.Required);
        io("assigned", self.Assigned);
    }
};

struct WorkforceInfo {
    double Available = 0;
    double Assigned = 0;
    Engine::OrderedMap<std::string, BuildingWorkforceInfo> Buildings{};  // by placement instance id
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("available", self.Available);
        io("assigned", self.Assigned);
        io("buildings", self.Buildings);
    }
};

struct HappinessInfo {
    int32_t Value = 0;
    int32_t Baseline = 0;
    int32_t ProductivityPermille = 0;
    Engine::OrderedMap<std::string, int32_t> Buildings{};  // carried
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("value", self.Value);
        io("baseline", self.Baseline);
        io("productivityPermille", self.ProductivityPermille);
        io("buildings", self.Buildings);
    }
};

struct CitySnapshot {
    int64_t AsOf = 0;  // service time at which the stock values hold
    int32_t CatalogVersion = 0;
    int64_t LastCommandSeq = 0;  // the last command the service applied
    std::optional<std::string> Age{};
    Engine::OrderedMap<std::string, StockSnapshot> Stocks{};
    std::vector<Placement> Placements{};  // stashed ones and foliage included
    std::vector<Job> Jobs{};
    std::optional<SeasonInfo> Season{};
    std::optional<PopulationInfo> Population{};
    std::optional<WorkforceInfo> Workforce{};
    std::optional<HappinessInfo> Happiness{};
    int32_t ProductivityPermille = 0;
    std::vector<std::string> Researched{};  // Catalog::Techs keys
    std::vector<Individual> Individuals{};
    std::vector<InboxEntry> Inbox{};

    // The first placement with the instance id; null for no id or no match.
    const Placement* FindPlacement(std::optional<std::string_view> instanceId) const;
    // Every stock's amount as stored, as of AsOf (not integrated).
    Amounts StockAmounts() const;
    // The stock of a resource projected to a service time; (0, 0) for a resource without a stock.
    StockAmount StockAt(const std::string& resource, int64_t serviceTime) const;

    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("asOf", self.AsOf);
        io("catalogVersion", self.CatalogVersion);
        io("lastCommandSeq", self.LastCommandSeq);
        io("age", self.Age);
        io("stocks", self.Stocks);
        io("placements", self.Placements);
        io("jobs", self.Jobs);
        io("season", self.Season);
        io("population", self.Population);
        io("workforce", self.Workforce);
        io("happiness", self.Happiness);
        io("productivityPermille", self.ProductivityPermille);
        io("researched", self.Researched);
        io("individuals", self.Individuals);
        io("inbox", self.Inbox);
    }
};

}  // namespace Fernvale::Sdk
