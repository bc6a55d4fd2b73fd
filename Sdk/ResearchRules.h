#pragma once
// The research tree as the service judges it: whether a tech's requirements hold, whether the
// city can pay for it, what is researching, and which building types and levels research opens.
// Absent ids match nothing. Techs are visited in the catalog's order; a tech is known by its key
// in Catalog::Techs, which is what CitySnapshot::Researched holds.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Sdk/CatalogRecords.h"
#include "Sdk/CityRecords.h"

namespace Fernvale::Sdk::ResearchRules {

// By kind: "age" (the city's age at or after atLeast in the catalog's ages, both listed), "tech"
// (researched), "any" (one alternative holds; none is false), "building" (at least count, 1 when
// absent, active placements that are not stashed). Any other kind, or anything absent: false.
bool MeetsRequirement(const Catalog* catalog, const CitySnapshot* city, const TechRequirement* requirement);
// Every requirement of the tech holds; a tech without requirements is met once catalog and city
// are given.
bool MeetsRequirements(const Catalog* catalog, const CitySnapshot* city, const TechInfo* tech);
// The city's stocks at service time now cover every cost of the tech.
bool CanAfford(const CitySnapshot* city, const TechInfo* tech, int64_t now);

// Open unless some tech unlocks the type and none of those is researched; open without catalog
// or city (the service decides).
bool IsBuildingUnlocked(const Catalog* catalog, const CitySnapshot* city, std::optional<std::string_view> buildingId);
// The names (the key when a tech has no name) of the techs that unlock the type, each once.
std::vector<std::string> BuildingResearchNames(const Catalog* catalog, std::optional<std::string_view> buildingId);
// Level 1 is open with the type; a level from 2 up only once a researched tech unlocks exactly
// that level. Below 1: closed. Without catalog or city: open.
bool IsBuildingLevelUnlocked(const Catalog* catalog, const CitySnapshot* city,
                             std::optional<std::string_view> buildingId, int32_t level);
// The names of the techs that unlock that level of the type; empty for a level of 1 or less.
std::vector<std::string> BuildingLevelResearchNames(const Catalog* catalog, std::optional<std::string_view> buildingId,
                                                    int32_t level);
// A starting capability of the catalog, or one that a researched tech unlocks.
bool HasCapability(const Catalog* catalog, const CitySnapshot* city, std::optional<std::string_view> capability);

// The running research: the city's first job of kind "research", or null.
const Job* Current(const CitySnapshot* city);

}  // namespace Fernvale::Sdk::ResearchRules
