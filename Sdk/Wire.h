#pragma once
// Conventions shared by the game service's records.
//
// Records are plain structs, each member bound to one fixed camel-case key by the record's
// JsonFields list and read and written through Engine/Json. A new record holds the values the
// service's records start with:
//   - members that start null (strings, and the lists, maps and records marked so) are
//     std::optional, or std::shared_ptr<const T> where callers keep the very object (snapshots
//     and terrain inside replies); an absent key and JSON null both leave them empty;
//   - lists, maps and records that start empty or new are plain values; JSON null reads as that
//     starting value, which every rule treats the same as an empty list;
//   - JSON null for a number or a flag that is not optional fails the read: null is no number,
//     and reading it as 0 would pass a broken reply off as a real one;
//   - lists and maps never hold null: a null element fails the read with its position.
// Maps keep the order in which the service lists them; lookups take the first match. Every
// member spells out its starting value, so records can be built with designated initializers.
#include <cstdint>
#include <string>

#include "Engine/Core/OrderedMap.h"

namespace Fernvale::Sdk {

// Resource id → milli-units (1000 = one unit), or milli-units per hour for rates.
using Amounts = Engine::OrderedMap<std::string, int64_t>;
// Resource id → permille (1000 = unchanged).
using Permilles = Engine::OrderedMap<std::string, int32_t>;

}  // namespace Fernvale::Sdk
