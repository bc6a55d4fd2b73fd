/*
 * Judges one player command against a city and, when it holds, carries it out on the city's state.
 * Apply dispatches the command to the matching overload of Judge, which answers with a reason code
 * or with none for success. An overload tests ids, type, locks and running jobs first, then takes
 * the cost, and last changes placements, jobs or research. Work that takes time becomes a job
 * stamped with the city's AsOf, and work without a duration takes effect at once. After a success
 * Apply has the derived figures worked out again.
 */
#include "Tools/StandInService/Commands.h"

#include <algorithm>
#include <set>

#include "Sdk/GridRules.h"
#include "Sdk/ResearchRules.h"
#include "Sdk/RuleSupport.h"
#include "Tools/StandInService/Market.h"

namespace Fernvale::StandIn::Commands {
namespace {

using Reason = std::optional<std::string>;
using Sdk::Placement;

// Nothing is rolled back after a refusal, so an overload must finish its checks before its first
// change. Pay counts as such a change and therefore comes after the other tests.
class Judge {
public:
    Judge(City& city, const GameData& data, std::vector<Engine::Json::Value>& events)
        : city_(city), data_(data), state_(city.State), events_(events) {}

    Reason operator()(const Sdk::PlaceBuilding& c) {
        // This must come first: the next line dereferences both the definition id and the type
        // found for it without a test of its own.
        if (Reason placed = CanPlace(state_.Placements, c.DefinitionId, c.X, c.Y, c.Rotation, std::nullopt)) return placed;
        const Sdk::BuildingInfo& type = *data_.Catalog.Buildings.Find(*c.DefinitionId);
        if (type.IsFoliage()) return "not_buildable";
        if (!Sdk::ResearchRules::IsBuildingUnlocked(&data_.Catalog, &state_, c.DefinitionId)) return "locked";
        // The checks on loading refuse a building without levels, so front() has an element to
        // return.
        const Sdk::BuildingLevelInfo& first = type.Levels.front();
        if (Reason paid = Pay(first.TotalCost())) return paid;

        // The id is drawn only once the cost is paid, so a refused command does not use up a
        // number of the counter.
        const std::string id = city_.NewId("b");
        const bool timed = first.BuildTimeMs > 0;
        state_.Placements.push_back({.InstanceId = id, .DefinitionId = c.DefinitionId, .X = c.X, .Y = c.Y,
                                     .Rotation = c.Rotation, .Level = 1,
                                     .Status = timed ? "constructing" : "active"});
        if (timed) StartJob({.Kind = "construction", .InstanceId = id, .ToLevel = 1}, first.BuildTimeMs);
        events_.push_back({{"type", "BuildingPlaced"}, {"instanceId", id}, {"definitionId", *c.DefinitionId}});
        return std::nullopt;
    }

    Reason operator()(const Sdk::MoveBuilding& c) {
        Placement* p = Find(c.InstanceId);
        if (!p) return "unknown_instance";
        if (IsFoliage(*p)) return "not_movable";
        // The building's own id goes along as the one to ignore, so that a shift by one cell is
        // not blocked by the cells it stands on now.
        if (Reason placed = CanPlace(state_.Placements, p->DefinitionId, c.X, c.Y, c.Rotation, p->InstanceId))
            return placed;
        p->X = c.X;
        p->Y = c.Y;
        p->Rotation = c.Rotation;
        // A move also takes a stashed building back out, at the new spot.
        p->Stashed = false;
        return std::nullopt;
    }

    Reason operator()(const Sdk::StashBuilding& c) {
        Placement* p = Find(c.InstanceId);
        if (!p) return "unknown_instance";
        if (IsFoliage(*p)) return "not_movable";
        if (p->Stashed) return "already_stashed";
        if (Busy(*p->InstanceId)) return "busy";
        // The stash is tried on a copy, because a building that no longer works may lower the caps
        // below what is in stock.
        Sdk::CitySnapshot layout = state_;
        std::ranges::find(layout.Placements, p->InstanceId, &Placement::InstanceId)->Stashed = true;
        if (!Economy::StocksFit(data_, layout)) return "storage_in_use";
        p->Stashed = true;
        return std::nullopt;
    }

    Reason operator()(const Sdk::DeleteBuilding& c) {
        Placement* p = Find(c.InstanceId);
        if (!p) return "unknown_instance";
        if (IsFoliage(*p)) return "not_deletable";
        if (Sdk::BuildingRules::IsLastCoreBuilding(&data_.Catalog, &state_, p)) return "core_building";
        if (Busy(*p->InstanceId)) return "busy";
        Sdk::CitySnapshot layout = state_;
        std::erase_if(layout.Placements, [&](const Placement& q) { return q.InstanceId == p->InstanceId; });
        if (!Economy::StocksFit(data_, layout)) return "storage_in_use";

        // What comes back is a permille share of the cost of the placement's present level: at 500
        // permille, a cost of 200 returns 100. Without a level record nothing comes back.
        Amounts recovered;
        if (const Sdk::BuildingLevelInfo* level = Economy::LevelOf(data_, *p))
            for (const auto& [resource, amount] : level->TotalCost())
                recovered.Add(resource, Sdk::RuleSupport::ScalePermille(amount, data_.Service.RecoveredPermille));
        Engine::Json::Value recoveredJson;
        Engine::Json::Write(recoveredJson, recovered);
        events_.push_back({{"type", "BuildingDeleted"}, {"instanceId", *p->InstanceId},
                           {"definitionId", p->DefinitionId.value_or("")}, {"recovered", recoveredJson}});
        // The pointer p refers into the vector replaced here, so the event above had to be written
        // first and p must not be used from here on.
        state_.Placements = std::move(layout.Placements);
        Economy::Credit(city_, recovered);
        return std::nullopt;
    }

    // All changes or none: the layout after every change must hold.
    Reason operator()(const Sdk::ApplyLayout& c) {
        // Changes go to a copy that replaces the real placements only at the end, so a return
        // halfway leaves the city as it was.
        std::vector<Placement> placements = state_.Placements;
        std::set<std::string> changed, stashing;
        for (const Sdk::LayoutChange& change : c.Changes) {
            const auto p = std::ranges::find(placements, change.InstanceId, &Placement::InstanceId);
            if (!change.InstanceId || p == placements.end()) return "unknown_instance";
            if (IsFoliage(*p)) return "not_movable";
            p->X = change.X.value_or(p->X);
            p->Y = change.Y.value_or(p->Y);
            p->Rotation = change.Rotation.value_or(p->Rotation);
            // Notes only buildings that go from standing to stashed. One already in the stash that
            // is told to stay there is not tested for a running job.
            if (change.Stash && *change.Stash && !p->Stashed) stashing.insert(*change.InstanceId);
            p->Stashed = change.Stash.value_or(p->Stashed);
            changed.insert(*change.InstanceId);
        }
        // Placement is tested only after every change has been made, so two buildings can swap
        // places in one command: each is tested with the other already moved. Buildings the
        // command doesn't name are not tested themselves, but they still take part as obstacles.
        for (const Placement& p : placements) {
            if (!p.InstanceId || !changed.contains(*p.InstanceId)) continue;
            if (p.Stashed) {
                if (stashing.contains(*p.InstanceId) && Busy(*p.InstanceId)) return "busy";
            } else if (Reason placed = CanPlace(placements, p.DefinitionId, p.X, p.Y, p.Rotation, p.InstanceId)) {
                return placed;
            }
        }
        Sdk::CitySnapshot layout = state_;
        layout.Placements = placements;
        if (!Economy::StocksFit(data_, layout)) return "storage_in_use";
        state_.Placements = std::move(placements);
        return std::nullopt;
    }

    Reason operator()(const Sdk::UpgradeBuilding& c) {
        Placement* p = Find(c.InstanceId);
        if (!p) return "unknown_instance";
        const Sdk::BuildingInfo* type = TypeOf(*p);
        if (!type || !Economy::IsWorking(*p)) return "not_active";
        if (Busy(*p->InstanceId)) return "busy";
        // Levels count from 1: with three level records, a building at level 3 has nowhere to go.
        if (p->Level >= std::ssize(type->Levels)) return "max_level";
        const int32_t next = p->Level + 1;
        if (!Sdk::ResearchRules::IsBuildingLevelUnlocked(&data_.Catalog, &state_, p->DefinitionId, next)) return "locked";
        // The list counts from 0 and levels from 1, so the present level is the index of the next
        // one: at level 1, Levels[1] describes level 2.
        const Sdk::BuildingLevelInfo& level = type->Levels[size_t(p->Level)];
        if (Reason paid = Pay(level.TotalCost())) return paid;
        // With a build time the placement keeps its present level for now, and the job carries the
        // level to reach.
        if (level.BuildTimeMs > 0)
            StartJob({.Kind = "upgrade", .InstanceId = p->InstanceId, .ToLevel = next}, level.BuildTimeMs);
        else
            p->Level = next;
        return std::nullopt;
    }

    Reason operator()(const Sdk::StartResearch& c) {
        const Sdk::TechInfo* tech = c.TechId ? data_.Catalog.Techs.Find(*c.TechId) : nullptr;
        if (!tech) return "unknown_tech";
        if (std::ranges::find(state_.Researched, *c.TechId) != state_.Researched.end()) return "already_researched";
        // Only one research runs at a time, whichever tech it is for.
        if (Sdk::ResearchRules::Current(&state_)) return "research_in_progress";
        if (!Sdk::ResearchRules::MeetsRequirements(&data_.Catalog, &state_, tech)) return "requirements_not_met";
        if (!Sdk::ResearchRules::CanAfford(&state_, tech, state_.AsOf)) return "insufficient_resources";
        Economy::Pay(city_, tech->Cost);
        if (tech->ResearchTimeMs > 0)
            StartJob({.Kind = "research", .TechId = c.TechId}, tech->ResearchTimeMs);
        else
            state_.Researched.push_back(*c.TechId);
        return std::nullopt;
    }

    Reason operator()(const Sdk::SetWorkforcePriority& c) {
        Placement* p = Find(c.InstanceId);
        if (!p) return "unknown_instance";
        p->WorkforcePriority = c.Prioritized;
        return std::nullopt;
    }

    Reason operator()(const Sdk::ClaimShipment& c) {
        const auto entry = std::ranges::find(state_.Inbox, c.DeliveryId, &Sdk::InboxEntry::Id);
        if (!c.DeliveryId || entry == state_.Inbox.end()) return "unknown_delivery";
        // The goods are credited before the erase, which invalidates entry.
        Economy::Credit(city_, entry->Goods);
        state_.Inbox.erase(entry);
        return std::nullopt;
    }

    Reason operator()(const Sdk::AcceptForeignOffer& c) { return Market::Accept(city_, data_, c.OfferId, c.Lots, events_); }

    // Clears several pieces as one purchase: the costs are summed and paid once, so either the
    // whole list is cleared or none of it. Two pieces at 30 of a resource need 60 in stock.
    Reason operator()(const Sdk::ClearFoliage& c) {
        if (c.InstanceIds.empty()) return "nothing_to_clear";
        Amounts cost;
        std::set<std::string> clearing;
        for (const std::string& id : c.InstanceIds) {
            Placement* p = Find(id);
            if (!p) return "unknown_instance";
            if (!IsFoliage(*p)) return "not_foliage";
            // An id listed twice fails the insert and is refused as busy, so it is neither charged
            // twice nor looked up again after its removal below.
            if (Busy(id) || !clearing.insert(id).second) return "busy";
            for (const auto& [resource, amount] : TypeOf(*p)->Foliage->ClearCost)
                cost.Set(resource, Sdk::RuleSupport::SaturatingAdd(cost.GetOr(resource, 0), amount));
        }
        if (Reason paid = Pay(cost)) return paid;
        for (const std::string& id : c.InstanceIds) {
            // The placement is looked up anew for each id, since an erase in an earlier round
            // shifts the elements of the vector.
            const int64_t ms = TypeOf(*Find(id))->Foliage->ClearTimeMs;
            if (ms > 0)
                StartJob({.Kind = "clearing", .InstanceId = id}, ms);
            else
                std::erase_if(state_.Placements, [&](const Placement& p) { return p.InstanceId == id; });
        }
        return std::nullopt;
    }

    // Individuals are neither trained nor moved here, and modes are never chosen.
    Reason operator()(const Sdk::TrainIndividual&) { return "unsupported"; }
    Reason operator()(const Sdk::MoveIndividual&) { return "unsupported"; }
    // The visit in Apply compiles only if each command type has an overload, so unsupported ones
    // need theirs too.
    Reason operator()(const Sdk::ConfigureBuilding&) { return "unsupported"; }

private:
    // A missing id gives null even if some placement has no id either, as two empty optionals
    // compare equal. The pointer holds only until placements are added or removed.
    Placement* Find(const std::optional<std::string>& id) {
        const auto found = std::ranges::find(state_.Placements, id, &Placement::InstanceId);
        return id && found != state_.Placements.end() ? &*found : nullptr;
    }
    const Sdk::BuildingInfo* TypeOf(const Placement& p) const {
        return p.DefinitionId ? data_.Catalog.Buildings.Find(*p.DefinitionId) : nullptr;
    }
    bool IsFoliage(const Placement& p) const {
        const Sdk::BuildingInfo* type = TypeOf(p);
        return type && type->IsFoliage();
    }
    // Research jobs are started without an instance id, so they keep no building busy.
    bool Busy(const std::string& instanceId) const {
        return std::ranges::any_of(state_.Jobs, [&](const Sdk::Job& job) { return job.InstanceId == instanceId; });
    }
    Reason CanPlace(std::span<const Placement> placements, const std::optional<std::string>& definitionId, int32_t x,
                    int32_t y, int32_t rotation, const std::optional<std::string>& ignore) const {
        return Sdk::GridRules::CanPlace(placements, data_.Catalog.Shapes(), city_.Ground, definitionId, x, y, rotation,
                                        ignore)
            .Reason;
    }
    // Takes the whole cost or nothing, and answers none once it is paid.
    Reason Pay(const Amounts& cost) {
        if (!Economy::CanPay(city_, cost)) return "insufficient_resources";
        Economy::Pay(city_, cost);
        return std::nullopt;
    }
    // Times count from the city's AsOf, not from a clock: at AsOf 1000, a job of 5000 ms ends at
    // 6000.
    void StartJob(Sdk::Job job, int64_t durationMs) {
        job.StartedAt = state_.AsOf;
        job.EndsAt = state_.AsOf + durationMs;
        state_.Jobs.push_back(std::move(job));
    }

    City& city_;
    const GameData& data_;
    // Refers to the State inside city_, so what the Economy functions change through the city
    // shows here at once.
    Sdk::CitySnapshot& state_;
    std::vector<Engine::Json::Value>& events_;
};

}  // namespace

std::optional<std::string> Apply(City& city, const GameData& data, const Sdk::PlayerCommand& command,
                                 std::vector<Engine::Json::Value>& events) {
    Reason reason = std::visit(Judge(city, data, events), command);
    // A refusal left the state alone, so its caps and rates still hold and need no new pass.
    if (!reason) Economy::Refresh(city, data);
    return reason;
}

}  // namespace Fernvale::StandIn::Commands
