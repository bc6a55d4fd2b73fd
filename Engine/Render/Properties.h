#pragma once
// Shader property identifiers and typed values, and the small sheet of values a material or a
// per-draw property block holds.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "Engine/Render/Math.h"

namespace Engine::Render {

class Texture;

// The same name always gives the same id, process-wide.
using PropertyId = int32_t;
PropertyId PropertyToId(std::string_view name);
const std::string& PropertyName(PropertyId id);

enum class PropertyType { Float, Int, Vector, Color, Texture };
// Colours and vectors stay apart: colours are sRGB-authored and linearised for the shader,
// vectors reach it as given.
using PropertyValue = std::variant<float, int32_t, glm::vec4, Color, std::shared_ptr<Texture>>;

PropertyType TypeOf(const PropertyValue& value);
// The value as a shader of the given type reads it (numbers widen, colours linearise).
float ToFloat(const PropertyValue& value);
glm::vec4 ToShaderVector(const PropertyValue& value);

class PropertySheet {
public:
    void SetFloat(PropertyId id, float value) { Set(id, value); }
    void SetInt(PropertyId id, int32_t value) { Set(id, value); }
    void SetVector(PropertyId id, const glm::vec4& value) { Set(id, value); }
    void SetColor(PropertyId id, const Color& value) { Set(id, value); }
    void SetTexture(PropertyId id, std::shared_ptr<Texture> value) { Set(id, std::move(value)); }
    void SetFloat(std::string_view name, float value) { SetFloat(PropertyToId(name), value); }
    void SetInt(std::string_view name, int32_t value) { SetInt(PropertyToId(name), value); }
    void SetVector(std::string_view name, const glm::vec4& value) { SetVector(PropertyToId(name), value); }
    void SetColor(std::string_view name, const Color& value) { SetColor(PropertyToId(name), value); }
    void SetTexture(std::string_view name, std::shared_ptr<Texture> value) {
        SetTexture(PropertyToId(name), std::move(value));
    }

    void Set(PropertyId id, PropertyValue value);
    const PropertyValue* Find(PropertyId id) const;
    bool Has(PropertyId id) const { return Find(id) != nullptr; }
    bool Empty() const { return entries_.empty(); }
    size_t Size() const { return entries_.size(); }
    void Clear() { entries_.clear(); }
    const std::vector<std::pair<PropertyId, PropertyValue>>& Entries() const { return entries_; }

private:
    std::vector<std::pair<PropertyId, PropertyValue>> entries_;  // sorted by id
};

// Per-draw values that override a material's; copied when a draw is submitted.
using MaterialPropertyBlock = PropertySheet;

}  // namespace Engine::Render
