#pragma once
// Helpers shared by the rule sources; not part of the library's interface.
//
// Overflow: the rules compute in 64 bits in the service's order. Where a step could leave the
// 64-bit range it is computed in 128 bits and the result held at the nearest 64-bit bound, so an
// absurd figure from the wire gives an absurd but defined answer, never a wrapped one.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "Engine/Core/OrderedMap.h"

namespace Fernvale::Sdk::RuleSupport {

__extension__ typedef __int128 Int128;

inline constexpr int64_t MaxInt64 = std::numeric_limits<int64_t>::max();
inline constexpr int64_t MinInt64 = std::numeric_limits<int64_t>::min();

constexpr int64_t Saturate(Int128 value) {
    return value > MaxInt64 ? MaxInt64 : value < MinInt64 ? MinInt64 : static_cast<int64_t>(value);
}

constexpr int64_t SaturatingAdd(int64_t a, int64_t b) { return Saturate(Int128{a} + b); }
constexpr int64_t SaturatingSub(int64_t a, int64_t b) { return Saturate(Int128{a} - b); }

// value × factor / 1000, the division truncating toward zero.
constexpr int64_t ScalePermille(int64_t value, int64_t factor) { return Saturate(Int128{value} * factor / 1000); }

// An id that is present and equal to the wanted one; an absent id matches nothing.
inline bool IdIs(const std::optional<std::string>& id, std::optional<std::string_view> wanted) {
    return id && wanted && *id == *wanted;
}

// The first entry with the key, or null.
template <class V>
const V* Find(const Engine::OrderedMap<std::string, V>& map, std::string_view key) {
    for (const auto& [k, v] : map)
        if (k == key) return &v;
    return nullptr;
}

}  // namespace Fernvale::Sdk::RuleSupport
