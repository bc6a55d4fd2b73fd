#pragma once
// A shader with values for its properties, enabled keywords, switched-off passes and the
// instancing switch. Materials are plain data; the back end reads them at each draw. Every live
// material can be enumerated (to re-apply a look to all materials of a shader).
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Engine/Render/Properties.h"
#include "Engine/Render/Shader.h"

namespace Engine::Render {

class Material : public std::enable_shared_from_this<Material> {
public:
    // A material without a shader is valid and draws nothing.
    static std::shared_ptr<Material> Create(std::shared_ptr<const Shader> shader, std::string name = {});
    // An independent copy: shader, values, keywords, pass switches and instancing.
    std::shared_ptr<Material> Copy(std::string name) const;
    // Live materials in order of creation.
    static std::vector<std::shared_ptr<Material>> Loaded();

    Material(const Material&) = delete;
    Material& operator=(const Material&) = delete;

    uint64_t InstanceId() const { return id_; }
    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::shared_ptr<const Shader>& GetShader() const { return shader_; }

    // Whether the shader declares the property.
    bool HasProperty(PropertyId id) const;
    bool HasProperty(std::string_view name) const { return HasProperty(PropertyToId(name)); }

    template <typename Key>
    void SetFloat(Key key, float value) { values_.SetFloat(key, value); }
    template <typename Key>
    void SetInt(Key key, int32_t value) { values_.SetInt(key, value); }
    template <typename Key>
    void SetVector(Key key, const glm::vec4& value) { values_.SetVector(key, value); }
    template <typename Key>
    void SetColor(Key key, const Color& value) { values_.SetColor(key, value); }
    template <typename Key>
    void SetTexture(Key key, std::shared_ptr<Texture> value) { values_.SetTexture(key, std::move(value)); }

    // The value set on the material, else the shader's default, else none.
    const PropertyValue* Find(PropertyId id) const;
    float GetFloat(PropertyId id) const;
    int32_t GetInt(PropertyId id) const;
    glm::vec4 GetVector(PropertyId id) const;
    Color GetColor(PropertyId id) const;
    std::shared_ptr<Texture> GetTexture(PropertyId id) const;
    const PropertySheet& Values() const { return values_; }

    void EnableKeyword(std::string_view keyword);
    void DisableKeyword(std::string_view keyword);
    bool IsKeywordEnabled(std::string_view keyword) const;
    // Bits of the enabled keywords that the shader declares.
    uint32_t KeywordMask() const { return keywordMask_; }

    // Switches one pass, named by its "LightMode" tag, on or off for this material.
    void SetShaderPassEnabled(std::string_view lightMode, bool enabled);
    bool GetShaderPassEnabled(std::string_view lightMode) const;

    bool InstancingEnabled() const { return instancing_; }
    void SetInstancingEnabled(bool enabled) { instancing_ = enabled; }

private:
    Material() = default;
    static std::shared_ptr<Material> Register(std::shared_ptr<Material> material);
    void UpdateKeywordMask();

    uint64_t id_ = NextInstanceId();
    std::string name_;
    std::shared_ptr<const Shader> shader_;
    PropertySheet values_;
    std::set<std::string, std::less<>> keywords_;
    uint32_t keywordMask_ = 0;
    std::set<std::string, std::less<>> disabledPasses_;
    bool instancing_ = false;
};

}  // namespace Engine::Render
