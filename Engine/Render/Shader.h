#pragma once
// Shader assets: GLSL ES 3.00 resources under "Shaders/", one file per shader, found by name
// ("Fernvale/Toon" is the resource "Shaders/Fernvale/Toon"). A file declares its properties with
// defaults, its keywords (compiled as #define variants) and its passes, each with tags (the
// "LightMode" tag names it for switching per material) and render state. Every stage starts
// with the engine prelude ("Shaders/Engine/Core": the global block, vertex inputs, per-draw
// values) and the property uniforms.
//
//   #shader Fernvale/Example
//   #queue Geometry                      Geometry (2000), Transparent (3000) or a number
//   #property _BaseColor Color 1 1 1 1   Float x | Int n | Vector x y z w | Color r g b a |
//   #property _BaseMap Texture white     Texture white|black|grey
//   #keyword _VERTEXCOLOR
//   #common                              GLSL shared by every stage of every pass
//   #pass Forward
//   #tags LightMode=Forward
//   #state Cull=Back ZWrite=On ZTest=LEqual Blend=Off
//   #vertex  ... #fragment ...           "#include "Path"" inserts "Shaders/Path" once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Engine/Render/GpuResource.h"
#include "Engine/Render/Properties.h"

namespace Engine::Render {

enum class CullMode { Off, Front, Back };
enum class CompareFunction { Never, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };
enum class BlendMode { Off, Alpha, Premultiplied, Additive };

struct RenderState {
    CullMode cull = CullMode::Back;
    bool zWrite = true;
    CompareFunction zTest = CompareFunction::LessEqual;
    BlendMode blend = BlendMode::Off;
    bool operator==(const RenderState&) const = default;
};

struct ShaderProperty {
    std::string name;
    PropertyId id = -1;
    PropertyType type = PropertyType::Float;
    PropertyValue defaultValue;
};

struct ShaderPass {
    std::string name;
    std::vector<std::pair<std::string, std::string>> tags;
    RenderState state;
    std::string vertexSource;    // prelude, property uniforms, common code and the stage, includes resolved
    std::string fragmentSource;

    std::string_view Tag(std::string_view key) const;
    // The pass's "LightMode" tag, or its name when it has none.
    std::string_view LightMode() const;
};

// The text of an included path ("Engine/Core"), none when missing.
using IncludeResolver = std::function<std::optional<std::string>(std::string_view path)>;

class Shader {
public:
    static constexpr int GeometryQueue = 2000;
    static constexpr int TransparentQueue = 3000;
    static constexpr std::string_view ShadowCasterPass = "ShadowCaster";
    static constexpr int MaxKeywords = 32;

    // Throws FormatException naming the line for malformed text or a missing include.
    static std::shared_ptr<Shader> Parse(std::string name, std::string_view text, const IncludeResolver& includes);
    // The shader of that name from the resources, parsed once; none (with a warning, once) when
    // it is missing or malformed.
    static std::shared_ptr<const Shader> Find(std::string_view name);
    // The resource include resolver: "Path" is the resource "Shaders/Path".
    static std::optional<std::string> ResourceInclude(std::string_view path);

    uint64_t InstanceId() const { return id_; }
    const std::string& Name() const { return name_; }
    int Queue() const { return queue_; }
    const std::vector<ShaderPass>& Passes() const { return passes_; }
    const std::vector<ShaderProperty>& Properties() const { return properties_; }
    const std::vector<std::string>& Keywords() const { return keywords_; }

    int PassIndex(std::string_view lightMode) const;
    const ShaderProperty* FindProperty(PropertyId id) const;
    // The keyword's bit in a variant mask, -1 when the shader does not declare it.
    int KeywordIndex(std::string_view keyword) const;

    // The compiled programs, kept by the back end.
    mutable GpuSlot gpu;

private:
    Shader() = default;

    uint64_t id_ = NextInstanceId();
    std::string name_;
    int queue_ = GeometryQueue;
    std::vector<ShaderPass> passes_;
    std::vector<ShaderProperty> properties_;
    std::vector<std::string> keywords_;
};

}  // namespace Engine::Render
