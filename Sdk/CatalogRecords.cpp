/*
 * Derives a level's full price, recognises plain roads and finds resources by id, computing each
 * answer afresh from the records.
 */
#include "Sdk/CatalogRecords.h"

#include "Sdk/RuleSupport.h"

namespace Fernvale::Sdk {
namespace {

using RuleSupport::SaturatingAdd;

// Zero housing and empty maps count as nothing, but a recipe, transport or foreign trade counts by
// presence alone.
bool DoesMoreThanPave(const BuildingLevelInfo& level) {
    return level.Housing.value_or(0) > 0 || (level.Storage && !level.Storage->empty()) ||
           (level.Produces && !level.Produces->empty()) || level.Recipe || level.Transport || level.ForeignTrade ||
           (level.Modes && !level.Modes->empty());
}

}  // namespace

Amounts BuildingLevelInfo::TotalCost() const {
    Amounts total = Cost;
    if (InstallationCost) {
        for (const auto& [resource, amount] : *InstallationCost) {
            // Cost wood 100 with installation wood 50 and stone 20 totals wood 150, stone 20.
            if (int64_t* existing = total.Find(resource))
                *existing = SaturatingAdd(*existing, amount);
            else
                total.Add(resource, amount);
        }
    }
    return total;
}

bool BuildingInfo::IsRoad() const {
    const bool named = Id == "road" || (Model && Model->starts_with("road"));
    if (!named) return false;
    // With no levels, the name alone decides.
    for (const BuildingLevelInfo& level : Levels)
        if (DoesMoreThanPave(level)) return false;
    return true;
}

const ResourceInfo* Catalog::FindResource(std::string_view id) const {
    // A resource without an id never matches, even an empty id.
    for (const ResourceInfo& resource : Resources)
        if (resource.Id == id) return &resource;
    return nullptr;
}

}  // namespace Fernvale::Sdk
