#pragma once
// Which building types are clearable foliage (trees, bushes, rocks): the catalog tells by a
// foliage record; for ids the catalog does not know, four fixed ids count.
#include <string_view>

#include "Sdk/CatalogRecords.h"
#include "Sdk/CityRecords.h"

namespace Fernvale::Client::World::Foliage {

inline constexpr std::string_view Tree = "tree";
inline constexpr std::string_view Pine = "pine";
inline constexpr std::string_view Bush = "bush";
inline constexpr std::string_view Rock = "rock";

bool Is(const Sdk::BuildingInfo* info);
// An empty id counts as none; without a catalog, or for an id it lacks, the fixed ids decide.
bool Is(std::string_view definitionId, const Sdk::Catalog* catalog);
bool Is(const Sdk::Placement* placement, const Sdk::Catalog* catalog);

}  // namespace Fernvale::Client::World::Foliage
