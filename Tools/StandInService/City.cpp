/*
 * Runs a city's economy forward from event to event. Between events the stocks move at fixed
 * hourly rates; Advance jumps to the next moment at which something changes, settles the stocks up
 * to it, applies what is due and has Refresh work out caps, staffing, flows and growth anew. The
 * stored rates, stalls and due times are what the next step is planned from, so a change to
 * placements or research needs a Refresh before the city is advanced again. The other functions
 * check and change stocks and pick the best transport.
 */
#include "Tools/StandInService/City.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "Sdk/ProductionPreview.h"
#include "Sdk/RuleSupport.h"
#include "Sdk/StockMath.h"

namespace Fernvale::StandIn {

using Sdk::RuleSupport::Int128;
using Sdk::RuleSupport::SaturatingAdd;
using Sdk::RuleSupport::ScalePermille;

namespace {

constexpr int64_t Never = std::numeric_limits<int64_t>::max();
// How often a stalled building looks at its inputs again.
constexpr int64_t StallCheckMs = 60'000;

// Hashes the terrain's JSON text, so equal content gets an equal tag. The quotes belong to the
// tag, as in an HTTP ETag; with 16 digits and the terminator it takes 19 chars.
std::string TagOf(const Sdk::TerrainReply& terrain) {
    uint64_t hash = 0xcbf29ce484222325ull;  // FNV-1a
    for (const char c : Engine::Json::WriteText(terrain)) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
    char tag[24];
    std::snprintf(tag, sizeof tag, "\"%016llx\"", static_cast<unsigned long long>(hash));
    return tag;
}

// The sum of the city-wide modifier of researched techs, such as "storage" or "productivity".
int64_t ResearchedModifier(const Sdk::Catalog& catalog, const Sdk::CitySnapshot& city, std::string_view stat) {
    int64_t sum = 0;
    for (const std::string& key : city.Researched)
        if (const Sdk::TechInfo* tech = catalog.Techs.Find(key))
            for (const Sdk::TechEffect& effect : tech->Effects)
                if (effect.Kind == "modifier" && effect.Modifier && effect.Modifier->Stat == stat)
                    sum += effect.Modifier->Permille;
    return sum;
}

// The recipe a working placement runs: its mode's (the named one, else the first) or its level's.
const Sdk::RecipeInfo* RecipeOf(const Sdk::BuildingLevelInfo& level, const Sdk::Placement& placement) {
    // A level with modes does not fall back to its own recipe: a mode without one runs nothing.
    if (level.Modes && !level.Modes->empty()) {
        const Sdk::BuildingModeInfo* mode = placement.Mode ? level.Modes->Find(*placement.Mode) : nullptr;
        if (!mode) mode = &level.Modes->begin()->second;
        return mode->Recipe ? &*mode->Recipe : nullptr;
    }
    return level.Recipe ? &*level.Recipe : nullptr;
}

struct Flow {
    int64_t Produced = 0;
    int64_t Consumed = 0;
    std::vector<Sdk::ResourceFlowSource> Sources;
};

class Flows {
public:
    void Add(const std::string& resource, Sdk::ResourceFlowSource source) {
        Flow* flow = flows_.Find(resource);
        if (!flow) flow = &flows_.Set(resource, {});
        flow->Produced = SaturatingAdd(flow->Produced, source.Produced);
        flow->Consumed = SaturatingAdd(flow->Consumed, source.Consumed);
        flow->Sources.push_back(std::move(source));
    }
    const Flow* Find(const std::string& resource) const { return flows_.Find(resource); }

private:
    Engine::OrderedMap<std::string, Flow> flows_;
};

Sdk::ResourceFlowSource BuildingSource(const Sdk::Placement& placement, int64_t produced, int64_t consumed) {
    return {.Kind = "building", .InstanceId = placement.InstanceId, .DefinitionId = placement.DefinitionId,
            .Produced = produced, .Consumed = consumed};
}

// The highest working age building picks the age, counted from 1. With 3 ages, level 5 stays at
// the third; without such a building the first age applies.
void RefreshAge(City& city, const GameData& data) {
    const auto& ages = data.Catalog.Ages;
    if (ages.empty()) return;
    int32_t level = 1;
    for (const Sdk::Placement& p : city.State.Placements)
        if (Economy::IsWorking(p) && p.DefinitionId == data.Service.AgeBuilding) level = std::max(level, p.Level);
    city.State.Age = ages[size_t(std::min<int64_t>(level, std::ssize(ages)) - 1)];
}

void RefreshSeason(City& city, const GameData& data) {
    const auto& seasons = data.Catalog.Seasons;
    if (seasons.Cycle.empty() || seasons.LengthMs <= 0) {
        city.State.Season.reset();
        return;
    }
    // Floor division and the double remainder keep the cycle even for times before 0. With a
    // length of 100 and 4 seasons, time 950 is turn 9, so entry 1 until 1000.
    const int64_t turn = Sdk::StockMath::FloorDiv(city.State.AsOf, seasons.LengthMs);
    const int64_t count = std::ssize(seasons.Cycle);
    const auto& season = seasons.Cycle[size_t(((turn % count) + count) % count)];
    city.State.Season = Sdk::SeasonInfo{.Id = season.Id, .EndsAt = (turn + 1) * seasons.LengthMs};
}

// Missing resources are added first because Caps answers only for stocks the city holds. Amounts
// above a lowered cap are cut, together with the fraction in Remainder.
void RefreshStocks(City& city, const GameData& data) {
    auto& stocks = city.State.Stocks;
    for (const Sdk::ResourceInfo& resource : data.Catalog.Resources)
        if (resource.Id && !stocks.Contains(*resource.Id)) stocks.Add(*resource.Id, {});
    const Amounts caps = Economy::Caps(data, city.State);
    for (auto& [resource, stock] : stocks) {
        stock.Cap = caps.GetOr(resource, data.Service.BaseStorage);
        if (stock.Amount > stock.Cap) {
            stock.Amount = stock.Cap;
            stock.Remainder = 0;
        }
    }
}

// Residents, workers and happiness, and from them the city's productivity.
void RefreshPeople(City& city, const GameData& data) {
    auto& state = city.State;
    // The copy carries Residents and NextResidentAt over from the last refresh; capacity, food
    // demand and interval are rebuilt below.
    Sdk::PopulationInfo population = state.Population.value_or(Sdk::PopulationInfo{});
    Sdk::WorkforceInfo workforce{.Available = static_cast<double>(population.Residents)};
    const auto& rules = data.Catalog.City;
    const int32_t baseline = rules.Happiness ? rules.Happiness->Baseline : 0;
    Sdk::HappinessInfo happiness{.Value = baseline, .Baseline = baseline};

    population.Capacity = 0;
    double required = 0;
    // Buildings that asked for workers first get them first; the rest in placement order.
    std::vector<const Sdk::Placement*> staffed;
    for (const Sdk::Placement& p : state.Placements) {
        const Sdk::BuildingLevelInfo* level = Economy::IsWorking(p) ? Economy::LevelOf(data, p) : nullptr;
        if (!level) continue;
        population.Capacity += std::max(level->Housing.value_or(0), 0);
        if (level->Happiness.value_or(0) != 0 && p.InstanceId) {
            happiness.Value += *level->Happiness;
            happiness.Buildings.Add(*p.InstanceId, *level->Happiness);
        }
        if (level->Workers.value_or(0) > 0) {
            required += *level->Workers;
            staffed.push_back(&p);
        }
    }
    std::ranges::stable_partition(staffed, [](const Sdk::Placement* p) { return p->WorkforcePriority; });
    double left = workforce.Available;
    for (const Sdk::Placement* p : staffed) {
        const double need = *Economy::LevelOf(data, *p)->Workers;
        // With 10 workers for needs of 6, 3 and 4, the buildings get 6, 3 and 1.
        const double assigned = std::min(need, left);
        left -= assigned;
        workforce.Assigned += assigned;
        if (p->InstanceId) workforce.Buildings.Add(*p->InstanceId, {.Required = need, .Assigned = assigned});
    }

    const int32_t perPoint = rules.Happiness ? rules.Happiness->ProductivityPermillePerPoint : 0;
    happiness.ProductivityPermille = (happiness.Value - happiness.Baseline) * perPoint;
    // Staffing is one share for the whole city, not per building: 10 of 13 workers give 769. A
    // city that needs no workers counts as fully staffed, which also avoids dividing by 0.
    const int64_t staffing = required > 0 ? static_cast<int64_t>(1000 * std::min(1.0, workforce.Assigned / required)) : 1000;
    // Staffing, happiness and research are added, not multiplied: 769 + 20 + 100 makes 889. The
    // floor of 0 keeps the rates scaled by it from turning negative.
    state.ProductivityPermille = static_cast<int32_t>(std::clamp<int64_t>(
        staffing + happiness.ProductivityPermille + ResearchedModifier(data.Catalog, state, "productivity"), 0,
        std::numeric_limits<int32_t>::max()));

    population.FoodDemand = int64_t{population.Residents} * data.Service.FoodPerResidentPerHour;
    population.IntervalMs = rules.Population.MsPerResident;
    state.Population = population;
    state.Workforce = std::move(workforce);
    state.Happiness = std::move(happiness);
}

void RefreshFlows(City& city, const GameData& data) {
    auto& state = city.State;
    const Sdk::Catalog& catalog = data.Catalog;
    const Sdk::ModifierSums modifiers = Sdk::ProductionPreview::OutputModifiers(&catalog, &state);
    Flows flows;
    for (Sdk::Placement& p : state.Placements) {
        // Cleared for idle buildings too; a leftover flag would make NextEvent keep scheduling
        // checks for them.
        p.Stalled = false;
        const Sdk::BuildingLevelInfo* level = Economy::IsWorking(p) ? Economy::LevelOf(data, p) : nullptr;
        if (!level) continue;
        // Harvest rates are added as ForPlacement returns them and before the stall test, so a
        // building's harvest goes on while its recipe stands still.
        for (const Sdk::HarvestOutput& output : Sdk::ProductionPreview::ForPlacement(
                 &catalog, &state, city.Terrain.get(), p.DefinitionId, p.X, p.Y, p.Rotation, p.Level, p.Mode))
            flows.Add(output.Resource(), BuildingSource(p, output.MilliPerHour(), 0));

        const Sdk::RecipeInfo* recipe = RecipeOf(*level, p);
        if (!recipe) continue;
        // A workshop whose inputs have run out stands still until they come back.
        p.Stalled = std::ranges::any_of(recipe->Inputs, [&](const auto& input) {
            const Sdk::StockSnapshot* stock = state.Stocks.Find(input.first);
            return !stock || stock->Amount <= 0;
        });
        if (p.Stalled) continue;
        // Inputs scale with productivity alone, outputs with the resource's modifier as well: at
        // productivity 800 an input rate of 2000 uses 1600, while an output rate of 2000 with a
        // modifier of +250 makes 2000.
        for (const auto& [resource, rate] : recipe->Inputs)
            flows.Add(resource, BuildingSource(p, 0, ScalePermille(rate, state.ProductivityPermille)));
        for (const auto& [resource, rate] : recipe->Outputs) {
            const int64_t modifier = std::max<int64_t>(SaturatingAdd(1000, modifiers.GetOr(resource, 0)), 0);
            flows.Add(resource, BuildingSource(p, ScalePermille(ScalePermille(rate, state.ProductivityPermille), modifier), 0));
        }
    }
    if (data.Service.FoodResource && state.Population->FoodDemand > 0)
        flows.Add(*data.Service.FoodResource, {.Kind = "residents", .Consumed = state.Population->FoodDemand});

    // Stocks without any flow are rewritten too, so one that lost its last source drops to a rate
    // of 0.
    for (auto& [resource, stock] : state.Stocks) {
        const Flow* flow = flows.Find(resource);
        stock.Produced = flow ? flow->Produced : 0;
        stock.Consumed = flow ? flow->Consumed : 0;
        stock.Rate = Sdk::RuleSupport::SaturatingSub(*stock.Produced, *stock.Consumed);
        stock.Sources = flow ? flow->Sources : std::vector<Sdk::ResourceFlowSource>{};
    }
}

// A resident arrives every interval while there is room and food.
void RefreshGrowth(City& city, const GameData& data) {
    auto& state = city.State;
    auto& population = *state.Population;
    const auto& food = data.Service.FoodResource;
    const Sdk::StockSnapshot* stock = food ? state.Stocks.Find(*food) : nullptr;
    // Capacity and interval come from RefreshPeople, which must have run and set Population.
    // Without a food resource in the service data, growth needs no food.
    population.Growing = population.Residents < population.Capacity && population.IntervalMs > 0 &&
                         (!food || (stock && stock->Amount > 0));
    // A pause discards the interval begun, while an arrival already set is kept, so frequent
    // refreshes do not push it back.
    if (!population.Growing)
        population.NextResidentAt.reset();
    else if (!population.NextResidentAt)
        population.NextResidentAt = state.AsOf + population.IntervalMs;
}

// When the first stock with a falling rate runs out, or never.
int64_t NextStockout(const Sdk::CitySnapshot& state) {
    int64_t next = Never;
    for (const auto& [resource, stock] : state.Stocks) {
        // An empty stock would run out at AsOf again and again, and Advance would not get past it.
        if (stock.Rate >= 0 || stock.Amount <= 0) continue;
        // Counted in milli-units times ms per hour, so each ms takes off the bare rate. An amount
        // of 1 at a rate of -7000 lasts 3600000 / 7000 = 514.3, so 515 ms; rounding down would
        // wake before the stock is used up.
        const Int128 held = Int128{stock.Amount} * Sdk::StockMath::MsPerHour + stock.Remainder;
        const Int128 ms = (held - stock.Rate - 1) / -Int128{stock.Rate};  // rounded up
        next = std::min(next, static_cast<int64_t>(std::min<Int128>(state.AsOf + ms, Never)));
    }
    return next;
}

int64_t NextEvent(const City& city) {
    const auto& state = city.State;
    int64_t next = NextStockout(state);
    for (const Sdk::Job& job : state.Jobs) next = std::min(next, job.EndsAt);
    if (state.Season) next = std::min(next, state.Season->EndsAt);
    if (state.Population && state.Population->NextResidentAt) next = std::min(next, *state.Population->NextResidentAt);
    // Nothing else marks the moment at which inputs return, so a stalled building is looked at
    // again on a timer.
    if (std::ranges::any_of(state.Placements, &Sdk::Placement::Stalled)) next = std::min(next, state.AsOf + StallCheckMs);
    return std::max(next, state.AsOf);
}

// Applies the stored rates over the whole span, so the span must hold no event that would change
// them. A span of 0 or less leaves the city as it is.
void Integrate(City& city, int64_t to) {
    auto& state = city.State;
    const int64_t dt = to - state.AsOf;
    if (dt <= 0) return;
    for (auto& [resource, stock] : state.Stocks) {
        const Sdk::StockAmount amount = stock.At(dt);
        stock.Amount = amount.Amount;
        stock.Remainder = amount.Remainder;
    }
    state.AsOf = to;
}

// Carries out one finished job. A building that is gone by then is skipped, and shipped goods go
// to the inbox, not into stock, dated by their due time rather than by AsOf.
void Complete(City& city, const Sdk::Job& job) {
    auto& state = city.State;
    const auto placement = std::ranges::find(state.Placements, job.InstanceId, &Sdk::Placement::InstanceId);
    if (job.Kind == "construction" || job.Kind == "upgrade") {
        if (placement == state.Placements.end()) return;
        placement->Status = "active";
        placement->Level = job.ToLevel;
    } else if (job.Kind == "clearing") {
        if (placement != state.Placements.end()) state.Placements.erase(placement);
    } else if (job.Kind == "research") {
        if (job.TechId) state.Researched.push_back(*job.TechId);
    } else if (job.Kind == "shipment") {
        state.Inbox.push_back({.Id = job.ShipmentId, .TradeId = "foreign:" + job.OfferId.value_or(""), .Goods = job.Goods,
                               .ReceivedAt = job.EndsAt});
    }
}

// Everything due at the city's AsOf.
void ApplyDue(City& city) {
    auto& state = city.State;
    std::vector<Sdk::Job> due;
    std::erase_if(state.Jobs, [&](const Sdk::Job& job) {
        if (job.EndsAt > state.AsOf) return false;
        due.push_back(job);
        return true;
    });
    std::ranges::stable_sort(due, {}, &Sdk::Job::EndsAt);
    for (const Sdk::Job& job : due) Complete(city, job);

    auto& population = state.Population;
    // Adds one resident per call; clearing the time lets the following Refresh start the next
    // interval.
    if (population && population->NextResidentAt && *population->NextResidentAt <= state.AsOf) {
        ++population->Residents;
        population->NextResidentAt.reset();
    }
}

// Sorting puts the arrived deliveries in front, so a single cut separates them; one due exactly at
// AsOf counts as arrived.
void DeliverDue(City& city) {
    auto& incoming = city.Incoming;
    std::ranges::stable_sort(incoming, {}, &Delivery::ArrivesAt);
    const auto arrived = std::ranges::find_if(incoming, [&](const Delivery& d) { return d.ArrivesAt > city.State.AsOf; });
    for (auto it = incoming.begin(); it != arrived; ++it)
        city.State.Inbox.push_back({.Id = it->Id, .TradeId = it->TradeId, .Goods = it->Goods, .ReceivedAt = it->ArrivesAt});
    incoming.erase(incoming.begin(), arrived);
}

}  // namespace

// Members are initialised in the order of their declaration, and TerrainTag and Ground read the
// Terrain member, so Terrain must stay declared ahead of both.
City::City(std::string id, std::string planetId, Sdk::PlanetPoint center, Sdk::TerrainReply terrain)
    : Id(std::move(id)),
      PlanetId(std::move(planetId)),
      Center(center),
      Terrain(std::make_shared<const Sdk::TerrainReply>(std::move(terrain))),
      TerrainTag(TagOf(*Terrain)),
      Ground(Sdk::GroundMap::FromTerrain(Terrain.get())) {}

bool Economy::IsWorking(const Sdk::Placement& placement) { return placement.Status == "active" && !placement.Stashed; }

// Levels count from 1; a placement at level 0, above the last level or without a known definition
// has none. The pointer refers into the catalog and lives no longer than it.
const Sdk::BuildingLevelInfo* Economy::LevelOf(const GameData& data, const Sdk::Placement& placement) {
    const Sdk::BuildingInfo* building =
        placement.DefinitionId ? data.Catalog.Buildings.Find(*placement.DefinitionId) : nullptr;
    if (!building || placement.Level < 1 || placement.Level > std::ssize(building->Levels)) return nullptr;
    return &building->Levels[size_t(placement.Level - 1)];
}

// With a job ending at 400 and a call for 1000, stocks run to 400 on the old rates, the job takes
// effect, and the rest runs on the new ones. A now before AsOf moves no stock but still delivers
// what is due at AsOf.
void Economy::Advance(City& city, const GameData& data, int64_t now) {
    for (int64_t next = NextEvent(city); next <= now; next = NextEvent(city)) {
        Integrate(city, next);
        ApplyDue(city);
        Refresh(city, data);
    }
    Integrate(city, now);
    DeliverDue(city);
}

// The order matters: stocks are completed and trimmed before the flows test them for stalls,
// RefreshPeople sets the productivity and food demand that RefreshFlows reads, and growth needs
// the new capacity.
void Economy::Refresh(City& city, const GameData& data) {
    city.State.CatalogVersion = data.Catalog.Version;
    RefreshAge(city, data);
    RefreshSeason(city, data);
    RefreshStocks(city, data);
    RefreshPeople(city, data);
    RefreshFlows(city, data);
    RefreshGrowth(city, data);
}

Amounts Economy::Caps(const GameData& data, const Sdk::CitySnapshot& state) {
    Amounts storage;
    for (const Sdk::Placement& p : state.Placements) {
        const Sdk::BuildingLevelInfo* level = IsWorking(p) ? LevelOf(data, p) : nullptr;
        if (!level || !level->Storage) continue;
        for (const auto& [resource, amount] : *level->Storage)
            storage.Set(resource, SaturatingAdd(storage.GetOr(resource, 0), amount));
    }
    const int64_t boost = std::max<int64_t>(1000 + ResearchedModifier(data.Catalog, state, "storage"), 0);
    Amounts caps;
    for (const auto& [resource, stock] : state.Stocks) {
        // Currencies have a flat cap that neither buildings nor research change. For the rest, a
        // base of 50000 and storage of 100000 at a boost of 1200 give 180000.
        caps.Add(resource, data.IsCurrency(resource)
                               ? data.Service.CurrencyCap
                               : ScalePermille(SaturatingAdd(data.Service.BaseStorage, storage.GetOr(resource, 0)), boost));
    }
    return caps;
}

// Works the caps out from the given state instead of trusting the stored ones, so it can be asked
// about a changed copy before any Refresh.
bool Economy::StocksFit(const GameData& data, const Sdk::CitySnapshot& state) {
    const Amounts caps = Caps(data, state);
    return std::ranges::all_of(state.Stocks, [&](const auto& entry) {
        return entry.second.Amount <= caps.GetOr(entry.first, entry.second.Cap);
    });
}

bool Economy::CanPay(const City& city, const Amounts& cost) {
    return std::ranges::all_of(cost, [&](const auto& entry) {
        const Sdk::StockSnapshot* stock = city.State.Stocks.Find(entry.first);
        return entry.second <= 0 || (stock && stock->Amount >= entry.second);
    });
}

// Checks nothing itself: without CanPay first, a stock can fall below 0. Negative costs are taken
// as 0, so paying does not add goods.
void Economy::Pay(City& city, const Amounts& cost) {
    for (const auto& [resource, amount] : cost)
        if (Sdk::StockSnapshot* stock = city.State.Stocks.Find(resource)) stock->Amount -= std::max<int64_t>(amount, 0);
}

// Goods over the cap are lost: 900 held under a cap of 1000 takes 100 of 300. Resources without a
// stock are dropped, and the cap is the stored one.
void Economy::Credit(City& city, const Amounts& goods) {
    for (const auto& [resource, amount] : goods) {
        Sdk::StockSnapshot* stock = city.State.Stocks.Find(resource);
        if (!stock) continue;
        stock->Amount = SaturatingAdd(stock->Amount, std::max<int64_t>(amount, 0));
        if (stock->Amount >= stock->Cap) {
            stock->Amount = stock->Cap;
            stock->Remainder = 0;
        }
    }
}

// The single transport with the greatest capacity counts, not the sum; on a tie the earlier
// placement wins.
std::optional<Sdk::ForeignTransport> Economy::ForeignTransportOf(const City& city, const GameData& data) {
    std::optional<Sdk::ForeignTransport> best;
    for (const Sdk::Placement& p : city.State.Placements) {
        const Sdk::BuildingLevelInfo* level = IsWorking(p) ? LevelOf(data, p) : nullptr;
        if (level && level->ForeignTrade && (!best || level->ForeignTrade->Capacity > best->Capacity))
            best = level->ForeignTrade;
    }
    return best;
}

std::optional<Sdk::TransportInfo> Economy::TransportOf(const City& city, const GameData& data) {
    std::optional<Sdk::TransportInfo> best;
    for (const Sdk::Placement& p : city.State.Placements) {
        const Sdk::BuildingLevelInfo* level = IsWorking(p) ? LevelOf(data, p) : nullptr;
        if (level && level->Transport && (!best || level->Transport->Capacity > best->Capacity)) best = level->Transport;
    }
    return best;
}

}  // namespace Fernvale::StandIn
