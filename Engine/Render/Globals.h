#pragma once
// Global shader values, shared by every shader through one uniform block. Each camera sees the
// values as they stand when it renders (after its before-render hooks). Arrays keep the fixed
// length the shaders declare: shorter arrays fill the front, longer ones are cut.
#include <cstdint>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "Engine/Render/Properties.h"

namespace Engine::Render::Globals {

using Value = std::variant<float, int32_t, glm::vec4, Color, glm::mat4, std::vector<glm::vec4>>;

void SetFloat(PropertyId id, float value);
void SetInt(PropertyId id, int32_t value);
void SetVector(PropertyId id, const glm::vec4& value);
void SetColor(PropertyId id, const Color& value);
void SetMatrix(PropertyId id, const glm::mat4& value);
void SetVectorArray(PropertyId id, std::span<const glm::vec4> values);

inline void SetFloat(std::string_view name, float value) { SetFloat(PropertyToId(name), value); }
inline void SetInt(std::string_view name, int32_t value) { SetInt(PropertyToId(name), value); }
inline void SetVector(std::string_view name, const glm::vec4& value) { SetVector(PropertyToId(name), value); }
inline void SetColor(std::string_view name, const Color& value) { SetColor(PropertyToId(name), value); }

// Reads back what was set; 0 or zero for a value never set or of another kind.
float GetFloat(PropertyId id);
int32_t GetInt(PropertyId id);
glm::vec4 GetVector(PropertyId id);
Color GetColor(PropertyId id);
glm::mat4 GetMatrix(PropertyId id);
std::vector<glm::vec4> GetVectorArray(PropertyId id);
const Value* Find(PropertyId id);

// Counts changes, so the back end repacks the block only when something moved.
uint64_t Version();
// Forgets every value (tests).
void Clear();

}  // namespace Engine::Render::Globals
