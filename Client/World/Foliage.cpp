/*
 * Decides whether a building is foliage: a placement is reduced to its id, and an id to its
 * catalog record.
 */
#include "Client/World/Foliage.h"

#include <string>

namespace Fernvale::Client::World::Foliage {

bool Is(const Sdk::BuildingInfo* info) { return info != nullptr && info->IsFoliage(); }

bool Is(std::string_view definitionId, const Sdk::Catalog* catalog) {
    if (definitionId.empty()) return false;
    // A record that is found settles it: "tree" with a record that is not foliage gives false.
    if (catalog != nullptr)
        if (const Sdk::BuildingInfo* info = catalog->Buildings.Find(std::string(definitionId))) return Is(info);
    return definitionId == Tree || definitionId == Pine || definitionId == Bush || definitionId == Rock;
}

bool Is(const Sdk::Placement* placement, const Sdk::Catalog* catalog) {
    return placement != nullptr && Is(placement->DefinitionId.value_or(std::string()), catalog);
}

}  // namespace Fernvale::Client::World::Foliage
