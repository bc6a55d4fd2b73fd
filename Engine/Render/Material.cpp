/*
 * Builds materials, resolves their property reads and keeps their keyword bits. Create and Copy
 * both end in Register, which lists the material weakly, so the list never keeps one alive. Reads
 * take the material's own value first and the shader's default second, and each keyword change
 * rebuilds the mask from the stored names.
 */
#include "Engine/Render/Material.h"

#include <algorithm>

namespace Engine::Render {
namespace {

std::vector<std::weak_ptr<Material>>& Live() {
    static std::vector<std::weak_ptr<Material>> live;
    return live;
}

// No conversion between kinds: a float value read as int32_t gives 0.
template <typename T>
T Read(const PropertyValue* value) {
    if (value == nullptr) return T{};
    if (const T* typed = std::get_if<T>(value)) return *typed;
    return T{};
}

}  // namespace

std::shared_ptr<Material> Material::Register(std::shared_ptr<Material> material) {
    auto& live = Live();
    // Drops dead entries at each registration so the list stays bounded by use; the order of the
    // rest is kept, which Loaded relies on.
    std::erase_if(live, [](const auto& weak) { return weak.expired(); });
    live.push_back(material);
    return material;
}

std::shared_ptr<Material> Material::Create(std::shared_ptr<const Shader> shader, std::string name) {
    // The constructor is private, so std::make_shared could not reach it.
    std::shared_ptr<Material> material(new Material());
    material->shader_ = std::move(shader);
    material->name_ = std::move(name);
    return Register(std::move(material));
}

// The copy shares the shader but gets its own id from the member initialiser. The mask can be
// taken over as it is because its bits refer to that same shader.
std::shared_ptr<Material> Material::Copy(std::string name) const {
    std::shared_ptr<Material> copy(new Material());
    copy->name_ = std::move(name);
    copy->shader_ = shader_;
    copy->values_ = values_;
    copy->keywords_ = keywords_;
    copy->keywordMask_ = keywordMask_;
    copy->disabledPasses_ = disabledPasses_;
    copy->instancing_ = instancing_;
    return Register(std::move(copy));
}

std::vector<std::shared_ptr<Material>> Material::Loaded() {
    std::vector<std::shared_ptr<Material>> result;
    for (const auto& weak : Live())
        if (auto material = weak.lock()) result.push_back(std::move(material));
    return result;
}

bool Material::HasProperty(PropertyId id) const { return shader_ && shader_->FindProperty(id) != nullptr; }

const PropertyValue* Material::Find(PropertyId id) const {
    if (const PropertyValue* value = values_.Find(id)) return value;
    if (!shader_) return nullptr;
    const ShaderProperty* property = shader_->FindProperty(id);
    return property ? &property->defaultValue : nullptr;
}

float Material::GetFloat(PropertyId id) const {
    const PropertyValue* value = Find(id);
    return value ? ToFloat(*value) : 0.0f;
}

int32_t Material::GetInt(PropertyId id) const { return Read<int32_t>(Find(id)); }

// Colours and vectors fill all four components; any other kind goes through ToFloat into x,
// leaving y, z and w at 0.
glm::vec4 Material::GetVector(PropertyId id) const {
    const PropertyValue* value = Find(id);
    if (value == nullptr) return glm::vec4(0.0f);
    if (const Color* c = std::get_if<Color>(value)) return c->ToVector();
    if (const glm::vec4* v = std::get_if<glm::vec4>(value)) return *v;
    return glm::vec4(ToFloat(*value), 0.0f, 0.0f, 0.0f);
}

// Going through GetVector means a missing property yields alpha 0, not Color's default of 1.
Color Material::GetColor(PropertyId id) const { return Color::FromVector(GetVector(id)); }

std::shared_ptr<Texture> Material::GetTexture(PropertyId id) const {
    return Read<std::shared_ptr<Texture>>(Find(id));
}

// The name is kept even when the shader does not declare it; it then just adds no bit to the mask.
void Material::EnableKeyword(std::string_view keyword) {
    keywords_.emplace(keyword);
    UpdateKeywordMask();
}

void Material::DisableKeyword(std::string_view keyword) {
    if (const auto found = keywords_.find(keyword); found != keywords_.end()) keywords_.erase(found);
    UpdateKeywordMask();
}

bool Material::IsKeywordEnabled(std::string_view keyword) const { return keywords_.contains(keyword); }

void Material::UpdateKeywordMask() {
    keywordMask_ = 0;
    if (!shader_) return;
    // A negative index marks an undeclared keyword. Keywords at indices 0 and 3 give 1 + 8 = 9.
    for (const auto& keyword : keywords_)
        if (const int bit = shader_->KeywordIndex(keyword); bit >= 0) keywordMask_ |= 1u << bit;
}

// Only switched-off passes are stored, so a new material has every pass on.
void Material::SetShaderPassEnabled(std::string_view lightMode, bool enabled) {
    if (enabled) {
        if (const auto found = disabledPasses_.find(lightMode); found != disabledPasses_.end()) disabledPasses_.erase(found);
    } else {
        disabledPasses_.emplace(lightMode);
    }
}

bool Material::GetShaderPassEnabled(std::string_view lightMode) const { return !disabledPasses_.contains(lightMode); }

}  // namespace Engine::Render
