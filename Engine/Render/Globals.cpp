/*
 * Keeps one process-wide table of global shader values and a counter that moves with each write.
 * Setters go through Put, getters through Find, and the counter tells a reader whether its packed
 * copy is stale.
 */
#include "Engine/Render/Globals.h"

#include <unordered_map>

namespace Engine::Render::Globals {
namespace {

struct Store {
    std::unordered_map<PropertyId, Value> values;
    // Starts at 1, so a reader that remembers 0 sees a change at once.
    uint64_t version = 1;
};

Store& Values() {
    static Store store;
    return store;
}

// Replaces a value of another type too, and counts the write even when nothing differs.
void Put(PropertyId id, Value value) {
    Store& store = Values();
    store.values[id] = std::move(value);
    ++store.version;
}

template <typename T>
T Get(PropertyId id) {
    const Value* value = Find(id);
    if (value == nullptr) return T{};
    if (const T* typed = std::get_if<T>(value)) return *typed;
    return T{};
}

}  // namespace

void SetFloat(PropertyId id, float value) { Put(id, value); }
void SetInt(PropertyId id, int32_t value) { Put(id, value); }
void SetVector(PropertyId id, const glm::vec4& value) { Put(id, value); }
void SetColor(PropertyId id, const Color& value) { Put(id, value); }
void SetMatrix(PropertyId id, const glm::mat4& value) { Put(id, value); }
void SetVectorArray(PropertyId id, std::span<const glm::vec4> values) {
    Put(id, std::vector<glm::vec4>(values.begin(), values.end()));
}

float GetFloat(PropertyId id) { return Get<float>(id); }
int32_t GetInt(PropertyId id) { return Get<int32_t>(id); }
glm::vec4 GetVector(PropertyId id) { return Get<glm::vec4>(id); }
// Written out because a default Color has alpha 1, while a miss must give 0 there as well.
Color GetColor(PropertyId id) {
    const Value* value = Find(id);
    if (value == nullptr) return Color{0, 0, 0, 0};
    if (const Color* c = std::get_if<Color>(value)) return *c;
    return Color{0, 0, 0, 0};
}
glm::mat4 GetMatrix(PropertyId id) { return Get<glm::mat4>(id); }
std::vector<glm::vec4> GetVectorArray(PropertyId id) { return Get<std::vector<glm::vec4>>(id); }

const Value* Find(PropertyId id) {
    const Store& store = Values();
    const auto found = store.values.find(id);
    return found == store.values.end() ? nullptr : &found->second;
}

uint64_t Version() { return Values().version; }

// The counter moves on rather than restarting, so an earlier remembered version cannot match
// again.
void Clear() {
    Store& store = Values();
    store.values.clear();
    ++store.version;
}

}  // namespace Engine::Render::Globals
