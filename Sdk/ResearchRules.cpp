/*
 * Answers questions about research from a catalog and a city snapshot, changing neither.
 * Requirements and costs are checked against the city's ages, techs, buildings and stocks; unlock
 * questions go the other way and search the effects of techs for a matching kind, id and level.
 * What ties the two together is the tech's catalog key, looked up in the city's researched list.
 * No state is kept between calls, so an answer holds just for the snapshot passed in.
 */
#include "Sdk/ResearchRules.h"

#include <algorithm>

#include "Sdk/RuleSupport.h"

namespace Fernvale::Sdk {

using RuleSupport::IdIs;

namespace {

bool IsResearched(const CitySnapshot& city, std::string_view techId) {
    return std::ranges::find(city.Researched, techId) != city.Researched.end();
}

// Without a level, an effect matches on kind and id whatever its own level; with one, the levels
// must be equal, so an effect for level 3 does not answer for 2 or 4.
bool Unlocks(const TechInfo& tech, std::string_view kind, std::optional<std::string_view> id,
             std::optional<int32_t> level = std::nullopt) {
    return std::ranges::any_of(tech.Effects, [&](const TechEffect& effect) {
        return effect.Kind == kind && IdIs(effect.Id, id) && (!level || effect.Level == *level);
    });
}

std::string NameOf(const std::string& key, const TechInfo& tech) { return tech.Name.value_or(key); }

// The position in the catalog's list serves as the age's rank. An absent or unlisted age gives no
// rank at all, so it cannot be mistaken for the first age.
std::optional<size_t> AgeIndex(const Catalog& catalog, const std::optional<std::string>& age) {
    if (!age) return std::nullopt;
    const auto found = std::ranges::find(catalog.Ages, *age);
    if (found == catalog.Ages.end()) return std::nullopt;
    return size_t(found - catalog.Ages.begin());
}

}  // namespace

bool ResearchRules::MeetsRequirement(const Catalog* catalog, const CitySnapshot* city,
                                     const TechRequirement* requirement) {
    if (!catalog || !city || !requirement) return false;
    const TechRequirement& r = *requirement;
    if (r.Kind == "age") {
        const auto cityAge = AgeIndex(*catalog, city->Age), requiredAge = AgeIndex(*catalog, r.AtLeast);
        return cityAge && requiredAge && *cityAge >= *requiredAge;
    }
    if (r.Kind == "tech") return r.Id && IsResearched(*city, *r.Id);
    if (r.Kind == "any") {
        return std::ranges::any_of(r.Requirements, [&](const TechRequirement& alternative) {
            // An alternative may itself be of kind "any", so the recursion goes as deep as the
            // catalog nests them.
            return MeetsRequirement(catalog, city, &alternative);
        });
    }
    if (r.Kind == "building") {
        if (!r.Id) return false;
        const auto count = std::ranges::count_if(city->Placements, [&](const Placement& p) {
            return IdIs(p.DefinitionId, r.Id) && p.Status == "active" && !p.Stashed;
        });
        // Only an absent count becomes 1; an explicit 0 is met without a building.
        return count >= r.Count.value_or(1);
    }
    return false;
}

bool ResearchRules::MeetsRequirements(const Catalog* catalog, const CitySnapshot* city, const TechInfo* tech) {
    // Needed before the loop: all_of over an empty list is true, so a tech without requirements
    // would otherwise pass with no catalog or city.
    if (!tech || !catalog || !city) return false;
    return std::ranges::all_of(tech->Requires, [&](const TechRequirement& requirement) {
        return MeetsRequirement(catalog, city, &requirement);
    });
}

bool ResearchRules::CanAfford(const CitySnapshot* city, const TechInfo* tech, int64_t now) {
    if (!city || !tech) return false;
    // Each cost is compared directly with the projected amount in milli-units, and the stock's
    // remainder does not count. A resource the city does not stock reads as 0, which fails a
    // positive cost.
    return std::ranges::all_of(tech->Cost, [&](const auto& cost) {
        return city->StockAt(cost.first, now).Amount >= cost.second;
    });
}

bool ResearchRules::IsBuildingUnlocked(const Catalog* catalog, const CitySnapshot* city,
                                       std::optional<std::string_view> buildingId) {
    if (!catalog || !city) return true;
    bool gated = false;
    for (const auto& [key, tech] : catalog->Techs) {
        if (!Unlocks(tech, "unlockBuilding", buildingId)) continue;
        if (IsResearched(*city, key)) return true;
        // The search goes on, because a later tech may still open the building: if A and B both
        // unlock it and only B is researched, A sets the flag and B returns true.
        gated = true;
    }
    // An absent id, or one no tech names, never sets the flag and so counts as open.
    return !gated;
}

std::vector<std::string> ResearchRules::BuildingResearchNames(const Catalog* catalog,
                                                              std::optional<std::string_view> buildingId) {
    std::vector<std::string> names;
    if (!catalog) return names;
    for (const auto& [key, tech] : catalog->Techs)
        if (Unlocks(tech, "unlockBuilding", buildingId)) names.push_back(NameOf(key, tech));
    return names;
}

bool ResearchRules::IsBuildingLevelUnlocked(const Catalog* catalog, const CitySnapshot* city,
                                            std::optional<std::string_view> buildingId, int32_t level) {
    // Tested before the null checks, so a level below 1 stays closed even without a catalog or
    // city.
    if (level < 1) return false;
    if (level == 1) return IsBuildingUnlocked(catalog, city, buildingId);
    if (!catalog || !city) return true;
    // Unlike level 1, a level that no tech unlocks stays closed. Levels are independent here: a
    // researched unlock for level 3 does not open level 2.
    return std::ranges::any_of(catalog->Techs, [&](const auto& entry) {
        return IsResearched(*city, entry.first) && Unlocks(entry.second, "unlockBuildingLevel", buildingId, level);
    });
}

std::vector<std::string> ResearchRules::BuildingLevelResearchNames(const Catalog* catalog,
                                                                   std::optional<std::string_view> buildingId,
                                                                   int32_t level) {
    std::vector<std::string> names;
    if (!catalog || level <= 1) return names;
    for (const auto& [key, tech] : catalog->Techs)
        if (Unlocks(tech, "unlockBuildingLevel", buildingId, level)) names.push_back(NameOf(key, tech));
    return names;
}

bool ResearchRules::HasCapability(const Catalog* catalog, const CitySnapshot* city,
                                  std::optional<std::string_view> capability) {
    if (!catalog || !city || !capability || capability->empty()) return false;
    if (std::ranges::find(catalog->City.StartingCapabilities, *capability) != catalog->City.StartingCapabilities.end())
        return true;
    return std::ranges::any_of(city->Researched, [&](const std::string& techId) {
        // A researched id that the catalog does not list is skipped.
        const TechInfo* tech = catalog->Techs.Find(techId);
        return tech && Unlocks(*tech, "unlockCapability", capability);
    });
}

const Job* ResearchRules::Current(const CitySnapshot* city) {
    if (!city) return nullptr;
    const auto found = std::ranges::find_if(city->Jobs, [](const Job& job) { return job.Kind == "research"; });
    // The pointer refers into the snapshot's own job list, so it must not outlive the snapshot or
    // a change to that list.
    return found != city->Jobs.end() ? &*found : nullptr;
}

}  // namespace Fernvale::Sdk
