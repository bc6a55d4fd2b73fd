/*
 * Estimates what one building would yield per harvest at a given spot, before it is built or
 * moved. ForPlacement takes the base amounts of the chosen level and mode and scales each by
 * terrain, productivity, modifiers and season in turn, all in thousandths where 1000 changes
 * nothing. OutputModifiers supplies the modifier step by summing bonuses from research, buildings
 * and individuals. Missing terrain or city data counts as neutral, while an unusable building,
 * level or rotation gives an empty list.
 */
#include "Sdk/ProductionPreview.h"

#include <algorithm>
#include <unordered_set>

#include "Sdk/GridRules.h"
#include "Sdk/RuleSupport.h"

namespace Fernvale::Sdk {

using RuleSupport::Find;
using RuleSupport::IdIs;
using RuleSupport::ScalePermille;

namespace {

// A level with modes ignores its own Produces. An absent or unknown mode falls back to the first
// entry, and a chosen mode that produces nothing gives null rather than the level's amounts. The
// pointer refers into the catalog, so it must not outlive it.
const Amounts* ProductionOf(const BuildingLevelInfo& level, std::optional<std::string_view> mode) {
    if (!level.Modes || level.Modes->empty()) return level.Produces ? &*level.Produces : nullptr;
    const BuildingModeInfo* chosen = mode ? Find(*level.Modes, *mode) : nullptr;
    if (!chosen) chosen = &level.Modes->begin()->second;
    return chosen->Produces ? &*chosen->Produces : nullptr;
}

const SeasonDefinition* CurrentSeason(const Catalog& catalog, const CitySnapshot* city) {
    if (!city || !city->Season) return nullptr;
    for (const SeasonDefinition& season : catalog.Seasons.Cycle)
        if (IdIs(season.Id, city->Season->Id)) return &season;
    return nullptr;
}

}  // namespace

std::vector<HarvestOutput> ProductionPreview::ForPlacement(const Catalog* catalog, const CitySnapshot* city,
                                                           const TerrainReply* terrain,
                                                           std::optional<std::string_view> definitionId, int32_t x,
                                                           int32_t y, int32_t rotation, int32_t level,
                                                           std::optional<std::string_view> mode) {
    if (!catalog || !definitionId || definitionId->empty()) return {};
    const BuildingInfo* building = Find(catalog->Buildings, *definitionId);
    // Levels count from 1 while the list counts from 0: with three levels, level 3 reads index 2
    // and level 4 returns nothing. These tests must stay ahead of the indexing below.
    if (!building || level < 1 || rotation < 0 || rotation > GridRules::MaxRotation ||
        std::ssize(building->Levels) < level)
        return {};
    const Amounts* production = ProductionOf(building->Levels[size_t(level - 1)], mode);
    if (!production || production->empty()) return {};

    // Modifiers, season and productivity belong to the city, so they are worked out once; only the
    // terrain yield, the modifier looked up and the seasonal factor vary by resource.
    const ModifierSums modifiers = OutputModifiers(catalog, city);
    const SeasonDefinition* season = CurrentSeason(*catalog, city);
    const TileSize footprint = GridRules::Footprint({building->Size.W, building->Size.H}, rotation);
    const int64_t productivity = city ? std::max(city->ProductivityPermille, 0) : 1000;

    std::vector<HarvestOutput> outputs;
    outputs.reserve(production->size());
    for (const auto& [resource, base] : *production) {
        const int32_t terrainPermille =
            terrain ? terrain->FootprintYield(resource, x, y, footprint.W, footprint.H, catalog->Map.YieldFloorPermille)
                    : 1000;
        // Modifiers are offsets from 1000 and add up before they scale: +150 and -50 give 1100. A
        // sum of -1200 would give -200, so it is held at 0 and output never turns negative through
        // it.
        const int64_t modifier = std::max<int64_t>(RuleSupport::SaturatingAdd(1000, modifiers.GetOr(resource, 0)), 0);
        const int32_t* seasonal = season ? season->OutputPermille.Find(resource) : nullptr;
        const int64_t seasonPermille = seasonal ? *seasonal : 1000;
        // Each factor applies to the previous result. A base of 200 with terrain 800, productivity
        // 1100, modifier 1500 and season 1000 goes 160, 176, 264, 264.
        int64_t effective = ScalePermille(base, terrainPermille);
        effective = ScalePermille(effective, productivity);
        effective = ScalePermille(effective, modifier);
        effective = ScalePermille(effective, seasonPermille);
        outputs.emplace_back(resource, base, effective, terrainPermille);
    }
    return outputs;
}

ModifierSums ProductionPreview::OutputModifiers(const Catalog* catalog, const CitySnapshot* city) {
    ModifierSums totals;
    if (!city) return totals;

    // Without a catalog, research and building bonuses drop out, but the traits of individuals
    // below still count.
    if (catalog) {
        for (const std::string& techId : city->Researched) {
            const TechInfo* tech = catalog->Techs.Find(techId);
            if (!tech) continue;
            for (const TechEffect& effect : tech->Effects) {
                if (effect.Kind == "modifier" && effect.Modifier)
                    Add(totals, effect.Modifier->Stat, effect.Modifier->Permille);
            }
        }
    }

    // An individual without a slot works nowhere, and a placement without an instance id holds
    // nobody.
    std::unordered_set<std::string_view> slotted;
    // Has to be complete before the placements are read, since whether a building is staffed
    // depends on it. The views point into the city's own strings, which stay unchanged during the
    // call.
    for (const Individual& individual : city->Individuals)
        if (individual.Slot) slotted.insert(*individual.Slot);

    std::unordered_set<std::string_view> active;
    for (const Placement& placement : city->Placements) {
        if (placement.Status != "active" || placement.Stashed) continue;
        // Recorded before the catalog checks, so individuals working in a building of unknown type
        // or level still bring their traits.
        if (placement.InstanceId) active.insert(*placement.InstanceId);
        const BuildingInfo* building =
            catalog && placement.DefinitionId ? catalog->Buildings.Find(*placement.DefinitionId) : nullptr;
        if (!building || placement.Level < 1 || std::ssize(building->Levels) < placement.Level) continue;
        // A building that houses individuals emits only while at least one is slotted there; one
        // that houses none needs no staff.
        const bool staffed = !building->Houses || (placement.InstanceId && slotted.contains(*placement.InstanceId));
        const BuildingLevelInfo& level = building->Levels[size_t(placement.Level - 1)];
        if (!staffed || !level.Emits) continue;
        for (const ResearchModifier& modifier : *level.Emits) Add(totals, modifier.Stat, modifier.Permille);
    }

    // Runs last because active is filled by the loop above. A slot naming a stashed, inactive or
    // absent building contributes nothing.
    for (const Individual& individual : city->Individuals) {
        if (!individual.Slot || !active.contains(*individual.Slot)) continue;
        for (const IndividualTrait& trait : individual.Traits) Add(totals, trait.Stat, trait.Permille);
    }
    return totals;
}

// Stats outside the "output:" family are dropped. "output:wood" with 50 adds 50 under "wood", the
// key ForPlacement looks up by resource; repeated stats accumulate and saturate instead of
// wrapping.
void ProductionPreview::Add(ModifierSums& totals, std::optional<std::string_view> stat, int32_t permille) {
    constexpr std::string_view prefix = "output:";
    if (!stat || !stat->starts_with(prefix)) return;
    const std::string resource(stat->substr(prefix.size()));
    if (int64_t* total = totals.Find(resource))
        *total = RuleSupport::SaturatingAdd(*total, permille);
    else
        totals.Add(resource, permille);
}

int64_t ProductionPreview::Scale(int64_t amount, int64_t permille) { return ScalePermille(amount, permille); }

}  // namespace Fernvale::Sdk
