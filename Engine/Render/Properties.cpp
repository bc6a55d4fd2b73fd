/*
 * Gives property names small integer ids and stores typed values under them. One table, guarded by
 * a mutex, maps names to ids and back, and a PropertySheet keeps its entries sorted by id so that
 * lookups can use binary search. The conversion functions turn a stored value into what a shader
 * reads.
 */
#include "Engine/Render/Properties.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace Engine::Render {
namespace {

struct Names {
    std::mutex mutex;
    std::unordered_map<std::string, PropertyId> ids;
    std::deque<std::string> names;  // stable references
};

Names& Table() {
    static Names table;
    return table;
}

}  // namespace

PropertyId PropertyToId(std::string_view name) {
    Names& table = Table();
    std::lock_guard lock(table.mutex);
    const auto found = table.ids.find(std::string(name));
    if (found != table.ids.end()) return found->second;
    // Ids count up from 0 and are also positions in names, so names must never be removed or
    // reordered.
    const auto id = static_cast<PropertyId>(table.names.size());
    table.names.emplace_back(name);
    table.ids.emplace(table.names.back(), id);
    return id;
}

const std::string& PropertyName(PropertyId id) {
    static const std::string none;
    Names& table = Table();
    std::lock_guard lock(table.mutex);
    if (id < 0 || static_cast<size_t>(id) >= table.names.size()) return none;
    // The reference stays valid after the lock is released, because appending to a deque does not
    // move its elements.
    return table.names[static_cast<size_t>(id)];
}

// Relies on PropertyType listing its values in the same order as the variant's alternatives.
PropertyType TypeOf(const PropertyValue& value) { return static_cast<PropertyType>(value.index()); }

float ToFloat(const PropertyValue& value) {
    switch (TypeOf(value)) {
        case PropertyType::Float: return std::get<float>(value);
        case PropertyType::Int: return static_cast<float>(std::get<int32_t>(value));
        case PropertyType::Vector: return std::get<glm::vec4>(value).x;
        case PropertyType::Color: return std::get<Color>(value).Linear().r;
        case PropertyType::Texture: return 0.0f;
    }
    return 0.0f;
}

glm::vec4 ToShaderVector(const PropertyValue& value) {
    switch (TypeOf(value)) {
        case PropertyType::Vector: return std::get<glm::vec4>(value);
        case PropertyType::Color: return std::get<Color>(value).Linear().ToVector();
        default: return {ToFloat(value), 0.0f, 0.0f, 0.0f};
    }
}

void PropertySheet::Set(PropertyId id, PropertyValue value) {
    // Finds the first entry whose id is not below the key: either the match to overwrite, or the
    // place where inserting keeps the order.
    auto it = std::lower_bound(entries_.begin(), entries_.end(), id,
                               [](const auto& entry, PropertyId key) { return entry.first < key; });
    if (it != entries_.end() && it->first == id) {
        it->second = std::move(value);
    } else {
        entries_.emplace(it, id, std::move(value));
    }
}

const PropertyValue* PropertySheet::Find(PropertyId id) const {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), id,
                               [](const auto& entry, PropertyId key) { return entry.first < key; });
    return it != entries_.end() && it->first == id ? &it->second : nullptr;
}

}  // namespace Engine::Render
