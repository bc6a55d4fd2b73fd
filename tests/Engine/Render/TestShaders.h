/*
 * Supplies shader sources that parse without the engine's resource files. StubIncludes answers the
 * parser's include requests from a fixed table, and ThreePassShader builds a complete shader text
 * and parses it through that table.
 */
#pragma once
// Small shader texts for tests that need a shader without the real prelude.
#include <map>
#include <memory>
#include <string>

#include "Engine/Render/Shader.h"

namespace Engine::Render::Testing {

// An unknown path gives nullopt, which the parser turns into its missing include error. Lib/A
// includes Lib/B, so nested and repeated includes can be tested. The transparent comparator lets
// the map be searched by string_view without building a string.
inline std::optional<std::string> StubIncludes(std::string_view path) {
    static const std::map<std::string, std::string, std::less<>> files = {
        {"Engine/Core", "// prelude\n"},
        {"Lib/A", "#include \"Lib/B\"\nfloat a() { return b(); }\n"},
        {"Lib/B", "float b() { return 1.0; }\n"},
    };
    const auto found = files.find(path);
    if (found == files.end()) return std::nullopt;
    return found->second;
}

// Forward, Outline and ShadowCaster passes, like the toon shader.
inline std::shared_ptr<Shader> ThreePassShader(const std::string& name = "Test/ThreePass", int queue = Shader::GeometryQueue) {
    // The name goes into the #shader line and to Parse, which requires both to agree. Tests rely
    // on the defaults and on the keyword order here, since moving _OTHER would change its mask
    // bit.
    const std::string text = "#shader " + name + "\n#queue " + std::to_string(queue) +
                             "\n"
                             "#property _BaseColor Color 1 0.5 0.25 1\n"
                             "#property _OutlineScale Float 1\n"
                             "#property _BaseMap Texture white\n"
                             "#keyword _VERTEXCOLOR _OTHER\n"
                             "#pass Forward\n#tags LightMode=Forward\n#vertex\nvoid main() {}\n#fragment\nvoid main() {}\n"
                             "#pass Outline\n#tags LightMode=Outline\n#state Cull=Front\n#vertex\nvoid main() {}\n#fragment\nvoid main() {}\n"
                             "#pass ShadowCaster\n#tags LightMode=ShadowCaster\n#vertex\nvoid main() {}\n#fragment\nvoid main() {}\n";
    return Shader::Parse(name, text, StubIncludes);
}

}  // namespace Engine::Render::Testing
