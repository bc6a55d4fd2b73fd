/*
 * Checks how shader text becomes a Shader, how materials lay their own values over the shader's
 * defaults, and how property values and globals are stored. The shaders are parsed with the stub
 * includes and never compiled, so no GL context is needed. Log captures are opened before the call
 * whose message they count. Globals and the list of loaded materials are reached through static
 * functions, so the tests use names of their own there.
 */
#include <gtest/gtest.h>

#include "Engine/Core/Exceptions.h"
#include "Engine/Core/Log.h"
#include "Engine/Render/Globals.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/Texture.h"
#include "TestShaders.h"

namespace {

using namespace Engine;
using namespace Engine::Render;

TEST(Shader, ParsesPassesTagsStatePropertiesAndKeywords) {
    const std::string text =
        "// a comment before the first directive\n"
        "#shader Test/Parse\n"
        "#queue Transparent\n"
        "#property _Amount Float 0.5\n"
        "#property _Tint Color 1 0 0 1\n"
        "#property _Offset Vector 1 2 3 4\n"
        "#property _Count Int 3\n"
        "#property _Mask Texture black\n"
        "#keyword _A _B\n"
        "#common\n"
        "#include \"Lib/A\"\n"
        "#pass Main\n"
        "#tags LightMode=Forward Kind=Body\n"
        "#state Cull=Off ZWrite=Off ZTest=Always Blend=Alpha\n"
        "#vertex\n"
        "#include \"Lib/B\"\n"
        "void main() { gl_Position = vec4(a()); }\n"
        "#fragment\n"
        "out vec4 color;\n"
        "void main() { color = _Tint; }\n";
    // The name passed in has to equal the one on the #shader line. The pass is called Main while
    // its LightMode tag says Forward, which keeps the two apart in the checks.
    const auto shader = Shader::Parse("Test/Parse", text, Testing::StubIncludes);
    EXPECT_EQ(shader->Queue(), Shader::TransparentQueue);
    ASSERT_EQ(shader->Passes().size(), 1u);
    const ShaderPass& pass = shader->Passes()[0];
    EXPECT_EQ(pass.LightMode(), "Forward");
    EXPECT_EQ(pass.Tag("Kind"), "Body");
    EXPECT_EQ(pass.state, (RenderState{CullMode::Off, false, CompareFunction::Always, BlendMode::Alpha}));
    // Indices follow the order on the #keyword line, so _A is 0 and _B is 1, with -1 for a keyword
    // that isn't declared.
    EXPECT_EQ(shader->KeywordIndex("_B"), 1);
    EXPECT_EQ(shader->KeywordIndex("_C"), -1);
    ASSERT_EQ(shader->Properties().size(), 5u);
    EXPECT_EQ(std::get<float>(shader->FindProperty(PropertyToId("_Amount"))->defaultValue), 0.5f);
    EXPECT_EQ(std::get<int32_t>(shader->FindProperty(PropertyToId("_Count"))->defaultValue), 3);
    // The default word black resolves to the one shared texture, so comparing pointers is enough.
    EXPECT_EQ(std::get<std::shared_ptr<Texture>>(shader->FindProperty(PropertyToId("_Mask"))->defaultValue), Texture::Black());
    // The prelude comes first, then the property uniforms, then the code; "Lib/B" arrives once.
    const std::string& vs = pass.vertexSource;
    // The text never includes Engine/Core itself; the parser asks the include function for it and
    // puts it in front.
    EXPECT_EQ(vs.find("// prelude"), 0u);
    EXPECT_NE(vs.find("uniform vec4 _Tint;"), std::string::npos);
    EXPECT_NE(vs.find("uniform sampler2D _Mask;"), std::string::npos);
    // Finding the same position from both ends means a single copy, although Lib/A and the vertex
    // section both include Lib/B. A second copy would define b() twice and break compilation.
    EXPECT_EQ(vs.find("float b()"), vs.rfind("float b()"));
    EXPECT_LT(vs.find("float b()"), vs.find("float a()"));
    EXPECT_NE(pass.fragmentSource.find("color = _Tint"), std::string::npos);
    EXPECT_EQ(pass.fragmentSource.find("gl_Position"), std::string::npos);
}

TEST(Shader, MalformedTextFailsNamingTheLine) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"#shader Other/Name\n", "line 1: declares the name 'Other/Name'"},
        {"#property _X\n", "line 1: #property needs a name, a type and a default"},
        {"#property _X Float\n", "line 1: #property _X needs one number"},
        {"#property _X Float abc\n", "line 1: 'abc' is not a number"},
        {"#property _X Colour 1 1 1 1\n", "unknown property type 'Colour'"},
        {"\n#tags LightMode=X\n", "line 2: #tags outside a pass"},
        {"#pass P\n#state Cull=Sideways\n", "line 2: unknown Cull 'Sideways'"},
        {"void main() {}\n", "line 1: code outside a section"},
        {"#pass P\n#vertex\nvoid main() {}\n", "pass P: needs vertex and fragment code"},
        {"#pass P\n#vertex\n#include \"Missing\"\n#fragment\nx\n", "missing include 'Missing'"},
        {"#property _X Float 1\n", "has no pass"},
    };
    for (const auto& c : cases) {
        try {
            Shader::Parse("Test/Bad", c.text, Testing::StubIncludes);
            // Records the failure and goes on, so one text that parses by mistake doesn't hide the
            // cases after it.
            ADD_FAILURE() << "no failure for: " << c.text;
        } catch (const FormatException& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
}

TEST(Shader, FindReadsTheResourceOnceAndAnswersNoneForAMissingOne) {
    ScopedLogCapture log;
    EXPECT_EQ(Shader::Find("Test/DoesNotExist"), nullptr);
    EXPECT_EQ(Shader::Find("Test/DoesNotExist"), nullptr);
    // The failed lookup is remembered, so the second call returns null without another warning.
    // The name must not be looked up earlier in the process, or the capture would see none.
    EXPECT_EQ(log.Count(LogLevel::Warning, "Shader 'Test/DoesNotExist' not found."), 1u);
}

TEST(Material, ValuesFallBackToTheShaderAndCopiesAreIndependent) {
    const auto shader = Testing::ThreePassShader();
    auto material = Material::Create(shader, "Body");
    const PropertyId base = PropertyToId("_BaseColor");
    EXPECT_EQ(material->GetColor(base), (Color{1, 0.5f, 0.25f, 1}));
    EXPECT_TRUE(material->HasProperty("_OutlineScale"));
    EXPECT_FALSE(material->HasProperty("_Nothing"));
    // Reading a property that neither the material nor the shader has gives zero and doesn't
    // throw.
    EXPECT_EQ(material->GetFloat(PropertyToId("_Nothing")), 0.0f);
    material->SetFloat("_OutlineScale", 0.0f);
    material->EnableKeyword("_OTHER");
    material->EnableKeyword("_UNDECLARED");
    material->SetShaderPassEnabled("Outline", false);

    // The copy starts with the original's values, keywords and disabled passes. The changes that
    // follow go the opposite way, so shared storage would show up in the original.
    auto copy = material->Copy("Copy");
    copy->SetFloat("_OutlineScale", 0.65f);
    copy->SetShaderPassEnabled("Outline", true);
    copy->DisableKeyword("_OTHER");
    EXPECT_EQ(material->GetFloat(PropertyToId("_OutlineScale")), 0.0f);
    EXPECT_FALSE(material->GetShaderPassEnabled("Outline"));
    EXPECT_TRUE(copy->GetShaderPassEnabled("Outline"));
    // Each declared keyword owns the bit at its index. _OTHER is second in the list, so its bit is
    // 1 << 1 = 2, and _UNDECLARED has no bit at all.
    EXPECT_EQ(material->KeywordMask(), 2u);  // undeclared keywords select no variant
    EXPECT_EQ(copy->KeywordMask(), 0u);
    EXPECT_EQ(copy->GetShader(), shader);
}

TEST(Material, LoadedListsOnlyLiveMaterials) {
    const auto shader = Testing::ThreePassShader();
    auto kept = Material::Create(shader, "Kept");
    // The returned pointer is dropped at the end of the statement, which destroys the material. It
    // would remain in the list if the list owned what it holds.
    Material::Create(shader, "Dropped");
    int kepts = 0, dropped = 0;
    for (const auto& m : Material::Loaded()) {
        kepts += m->Name() == "Kept";
        dropped += m->Name() == "Dropped";
    }
    EXPECT_EQ(kepts, 1);
    EXPECT_EQ(dropped, 0);
}

TEST(Properties, ColoursLineariseForShadersAndVectorsPassAsGiven) {
    // The colour channels go from sRGB to linear, so 0.5 becomes 0.214, while alpha passes
    // unchanged. A plain vector is not converted, so a colour sent as a vector would come out
    // brighter.
    EXPECT_NEAR(ToShaderVector(Color{0.5f, 1, 0, 0.5f}).x, 0.2140411f, 1e-6f);
    EXPECT_EQ(ToShaderVector(Color{0.5f, 1, 0, 0.5f}).w, 0.5f);
    EXPECT_EQ(ToShaderVector(glm::vec4(0.5f)).x, 0.5f);
    EXPECT_EQ(ToFloat(int32_t{3}), 3.0f);
    EXPECT_EQ(PropertyToId("_Same"), PropertyToId("_Same"));
    EXPECT_EQ(PropertyName(PropertyToId("_Same")), "_Same");
}

TEST(Globals, KeepEachKindAndCountChanges) {
    // Only growth is checked, not an exact number, because other tests may already have raised the
    // version.
    const uint64_t before = Globals::Version();
    Globals::SetFloat("_TestDim", 0.25f);
    Globals::SetInt("_TestCount", 7);
    const glm::vec4 values[2] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    Globals::SetVectorArray(PropertyToId("_TestArray"), values);
    EXPECT_GT(Globals::Version(), before);
    EXPECT_EQ(Globals::GetFloat(PropertyToId("_TestDim")), 0.25f);
    EXPECT_EQ(Globals::GetInt(PropertyToId("_TestCount")), 7);
    // The kind is part of the lookup: the stored integer 7 is not converted when read as a float.
    EXPECT_EQ(Globals::GetFloat(PropertyToId("_TestCount")), 0.0f);  // another kind reads as zero
    EXPECT_EQ(Globals::GetVectorArray(PropertyToId("_TestArray"))[1], glm::vec4(5, 6, 7, 8));
    EXPECT_EQ(Globals::GetFloat(PropertyToId("_NeverSet")), 0.0f);
}

}  // namespace
