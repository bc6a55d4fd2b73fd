/*
 * Reads a text format that describes a shader and turns it into properties, keywords and passes
 * with complete source for both stages. Parse walks the text line by line: directives fill in the
 * shader or choose a section, and other lines are added to the section that is open. Only when the
 * whole text is read does it join shared code, property declarations and stage code, resolving
 * includes on the way. Find loads shaders by name through Parse and caches the result, while the
 * remaining lookups search the parsed lists.
 */
#include "Engine/Render/Shader.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <set>
#include <sstream>

#include "Engine/Core/Exceptions.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Resources.h"
#include "Engine/Render/Texture.h"

namespace Engine::Render {
namespace {

constexpr std::string_view PreludePath = "Engine/Core";

// Returns a view into the caller's text, so that text must outlive the result. A string of nothing
// but blanks gives an empty view.
std::string_view TrimView(std::string_view s) {
    const auto begin = s.find_first_not_of(" \t\r");
    if (begin == std::string_view::npos) return {};
    const auto end = s.find_last_not_of(" \t\r");
    return s.substr(begin, end - begin + 1);
}

// Runs of blanks count as one separator, so "#state Cull=Off   ZWrite=On" gives three words. They
// are views into the argument, not copies.
std::vector<std::string_view> Words(std::string_view s) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r')) ++i;
        size_t j = i;
        while (j < s.size() && s[j] != ' ' && s[j] != '\t' && s[j] != '\r') ++j;
        if (j > i) words.push_back(s.substr(i, j - i));
        i = j;
    }
    return words;
}

// Quotes are removed only as a pair; a lone quote stays part of the text.
std::string Unquote(std::string_view s) {
    s = TrimView(s);
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
    return std::string(s);
}

// Keeps the shader's name and the current line number for error messages. The include resolver is
// held by reference, so it must outlive the parser.
class Parser {
public:
    Parser(std::string name, const IncludeResolver& includes) : name_(std::move(name)), includes_(includes) {}

    [[noreturn]] void Fail(const std::string& message) const {
        throw FormatException("Shader '" + name_ + "', line " + std::to_string(line_) + ": " + message);
    }

    float Number(std::string_view word) const {
        float value = 0;
        const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
        // The whole word has to be consumed: "1.5" passes, but "1.5x" stops at the x and fails.
        if (error != std::errc() || end != word.data() + word.size()) Fail("'" + std::string(word) + "' is not a number");
        return value;
    }

    template <typename Enum>
    Enum Choice(std::string_view key, std::string_view word, std::initializer_list<std::pair<std::string_view, Enum>> options) const {
        for (const auto& [text, value] : options)
            if (text == word) return value;
        // Matching is exact, including case. Fail never returns, which is why no value follows it.
        Fail("unknown " + std::string(key) + " '" + std::string(word) + "'");
    }

    void Property(const std::vector<std::string_view>& words, std::vector<ShaderProperty>& properties) const {
        if (words.size() < 3) Fail("#property needs a name, a type and a default");
        ShaderProperty p;
        p.name = std::string(words[1]);
        p.id = PropertyToId(p.name);
        const std::string_view type = words[2];
        // Words 0 to 2 are the directive, name and type. "#property Tint Color 1 0 0 1" has 7
        // words and so 4 values.
        const size_t values = words.size() - 3;
        auto vec = [&]() {
            // Checks the count first, since words[3] to words[6] are read without a further test.
            if (values != 4) Fail("#property " + p.name + " needs four numbers");
            return glm::vec4(Number(words[3]), Number(words[4]), Number(words[5]), Number(words[6]));
        };
        if (type == "Float") {
            if (values != 1) Fail("#property " + p.name + " needs one number");
            p.type = PropertyType::Float;
            p.defaultValue = Number(words[3]);
        } else if (type == "Int") {
            if (values != 1) Fail("#property " + p.name + " needs one number");
            p.type = PropertyType::Int;
            // The number is read as a float and its fraction dropped, so 2.9 becomes 2.
            p.defaultValue = static_cast<int32_t>(Number(words[3]));
        } else if (type == "Vector") {
            p.type = PropertyType::Vector;
            p.defaultValue = vec();
        } else if (type == "Color") {
            p.type = PropertyType::Color;
            p.defaultValue = Color::FromVector(vec());
        } else if (type == "Texture") {
            if (values != 1) Fail("#property " + p.name + " needs a default texture");
            p.type = PropertyType::Texture;
            p.defaultValue = Choice<std::shared_ptr<Texture>>(
                "texture", words[3], {{"white", Texture::White()}, {"black", Texture::Black()}, {"grey", Texture::Grey()}});
        } else {
            Fail("unknown property type '" + std::string(type) + "'");
        }
        // Comparing ids is the same as comparing names, because PropertyToId gives one id per
        // name. A second uniform of the same name would also not compile.
        if (std::any_of(properties.begin(), properties.end(), [&](const auto& q) { return q.id == p.id; }))
            Fail("property " + p.name + " is declared twice");
        properties.push_back(std::move(p));
    }

    // Keys that are not mentioned keep their present value, and when a key is repeated the last
    // one wins.
    void State(const std::vector<std::string_view>& words, RenderState& state) const {
        for (size_t i = 1; i < words.size(); ++i) {
            const auto eq = words[i].find('=');
            if (eq == std::string_view::npos) Fail("#state expects Key=Value");
            const auto key = words[i].substr(0, eq), value = words[i].substr(eq + 1);
            if (key == "Cull") {
                state.cull = Choice<CullMode>(key, value, {{"Back", CullMode::Back}, {"Front", CullMode::Front}, {"Off", CullMode::Off}});
            } else if (key == "ZWrite") {
                state.zWrite = Choice<bool>(key, value, {{"On", true}, {"Off", false}});
            } else if (key == "ZTest") {
                state.zTest = Choice<CompareFunction>(
                    key, value,
                    {{"Never", CompareFunction::Never}, {"Less", CompareFunction::Less}, {"Equal", CompareFunction::Equal},
                     {"LEqual", CompareFunction::LessEqual}, {"Greater", CompareFunction::Greater},
                     {"NotEqual", CompareFunction::NotEqual}, {"GEqual", CompareFunction::GreaterEqual},
                     {"Always", CompareFunction::Always}});
            } else if (key == "Blend") {
                state.blend = Choice<BlendMode>(key, value,
                                                {{"Off", BlendMode::Off}, {"Alpha", BlendMode::Alpha},
                                                 {"Premultiplied", BlendMode::Premultiplied}, {"Additive", BlendMode::Additive}});
            } else {
                Fail("unknown state '" + std::string(key) + "'");
            }
        }
    }

    // Replaces each #include line by the included text, each path at most once per stage.
    std::string Expand(std::string_view text, std::set<std::string>& included, int depth) const {
        // Includes are expanded after the last line has been read, when line_ no longer points at
        // the cause. These errors therefore name the shader without a line.
        if (depth > 16) throw FormatException("Shader '" + name_ + "': includes nest too deeply");
        std::string out;
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string_view::npos) end = text.size();
            const std::string_view line = text.substr(start, end - start);
            const std::string_view trimmed = TrimView(line);
            if (trimmed.starts_with("#include")) {
                const std::string path = Unquote(trimmed.substr(8));
                // The path is recorded before its text is expanded, so two files that include each
                // other end here: the second visit adds nothing.
                if (included.insert(path).second) {
                    const auto source = includes_(path);
                    if (!source) throw FormatException("Shader '" + name_ + "': missing include '" + path + "'");
                    out += Expand(*source, included, depth + 1);
                }
            } else {
                out.append(line);
                // The last line gets a newline too, so that the text appended next starts on a
                // line of its own.
                out += '\n';
            }
            start = end + 1;
        }
        return out;
    }

    std::string name_;
    const IncludeResolver& includes_;
    int line_ = 0;
};

// Writes one uniform per property, so shader code can use the names without declaring them.
// Colours and vectors are both vec4 in the shader.
std::string PropertyDeclarations(const std::vector<ShaderProperty>& properties) {
    std::string out;
    for (const auto& p : properties) {
        switch (p.type) {
            case PropertyType::Float: out += "uniform float " + p.name + ";\n"; break;
            case PropertyType::Int: out += "uniform int " + p.name + ";\n"; break;
            case PropertyType::Vector:
            case PropertyType::Color: out += "uniform vec4 " + p.name + ";\n"; break;
            case PropertyType::Texture: out += "uniform sampler2D " + p.name + ";\n"; break;
        }
    }
    return out;
}

}  // namespace

// The first tag with the key wins, and a missing one gives an empty view. The view points into the
// pass's own tags.
std::string_view ShaderPass::Tag(std::string_view key) const {
    for (const auto& [k, v] : tags)
        if (k == key) return v;
    return {};
}

// A pass without a LightMode tag, or with an empty one, goes by its own name.
std::string_view ShaderPass::LightMode() const {
    const auto mode = Tag("LightMode");
    return mode.empty() ? std::string_view(name) : mode;
}

// Works in two stages: the loop collects raw code per pass, then each pass is assembled. Any
// mistake in the text throws FormatException, so a caller never receives a half-read shader.
std::shared_ptr<Shader> Shader::Parse(std::string name, std::string_view text, const IncludeResolver& includes) {
    std::shared_ptr<Shader> shader(new Shader());
    shader->name_ = name;
    Parser parser(std::move(name), includes);

    enum class Section { None, Common, Vertex, Fragment };
    struct RawPass {
        ShaderPass pass;
        std::string vertex, fragment;
    };
    // Kept apart until the end, so a #common section applies to all passes, even those declared
    // before it.
    std::string common;
    std::vector<RawPass> passes;
    Section section = Section::None;

    size_t start = 0;
    // The <= also lets empty text through as one empty line. After the final line start is size +
    // 1, which ends the loop.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // Raised before the line is examined, so messages count from 1.
        ++parser.line_;
        const std::string_view trimmed = TrimView(line);
        const auto words = Words(trimmed);
        // Only a # joined to a word counts as a directive. Names not handled below, such as #if or
        // #include, fall through to the last branch and are kept as shader code.
        const std::string_view directive =
            !words.empty() && words[0].size() > 1 && words[0][0] == '#' ? words[0].substr(1) : std::string_view{};
        auto requirePass = [&]() -> RawPass& {
            if (passes.empty()) parser.Fail("#" + std::string(directive) + " outside a pass");
            return passes.back();
        };

        if (directive == "shader") {
            // The #shader line is optional, but when present it must agree with the name the
            // caller asked for.
            if (Unquote(trimmed.substr(7)) != shader->name_)
                parser.Fail("declares the name '" + Unquote(trimmed.substr(7)) + "'");
        } else if (directive == "queue") {
            // Takes a named queue or a number, whose fraction is dropped.
            if (words.size() != 2) parser.Fail("#queue needs one value");
            if (words[1] == "Geometry") shader->queue_ = GeometryQueue;
            else if (words[1] == "Transparent") shader->queue_ = TransparentQueue;
            else shader->queue_ = static_cast<int>(parser.Number(words[1]));
        } else if (directive == "property") {
            parser.Property(words, shader->properties_);
        } else if (directive == "keyword") {
            // Repeated keywords are skipped, so a keyword's index is its place among the distinct
            // names in order of first appearance.
            for (size_t i = 1; i < words.size(); ++i)
                if (shader->KeywordIndex(words[i]) < 0) shader->keywords_.emplace_back(words[i]);
            if (shader->keywords_.size() > MaxKeywords) parser.Fail("more than 32 keywords");
        } else if (directive == "common") {
            section = Section::Common;
        } else if (directive == "pass") {
            RawPass pass;
            pass.pass.name = Unquote(trimmed.substr(5));
            if (pass.pass.name.empty()) parser.Fail("#pass needs a name");
            passes.push_back(std::move(pass));
            // Closes the previous section, so code straight after #pass is an error until #vertex
            // or #fragment opens one.
            section = Section::None;
        } else if (directive == "tags") {
            auto& pass = requirePass();
            for (size_t i = 1; i < words.size(); ++i) {
                const auto eq = words[i].find('=');
                if (eq == std::string_view::npos) parser.Fail("#tags expects Key=Value");
                pass.pass.tags.emplace_back(words[i].substr(0, eq), words[i].substr(eq + 1));
            }
        } else if (directive == "state") {
            parser.State(words, requirePass().pass.state);
        } else if (directive == "vertex") {
            // Called only for its check. Once it has passed, passes.back() further down is sure to
            // exist.
            requirePass();
            section = Section::Vertex;
        } else if (directive == "fragment") {
            requirePass();
            section = Section::Fragment;
        } else {
            std::string* target = nullptr;
            switch (section) {
                case Section::None: break;
                case Section::Common: target = &common; break;
                case Section::Vertex: target = &passes.back().vertex; break;
                case Section::Fragment: target = &passes.back().fragment; break;
            }
            if (target == nullptr) {
                // Outside a section only blank lines and // comments are allowed.
                if (!trimmed.empty() && !trimmed.starts_with("//")) parser.Fail("code outside a section");
                continue;
            }
            target->append(line);
            *target += '\n';
        }
    }

    if (passes.empty()) throw FormatException("Shader '" + shader->name_ + "' has no pass");
    // Made after the loop, so a #property below a pass still reaches that pass.
    const std::string declarations = PropertyDeclarations(shader->properties_);
    for (auto& raw : passes) {
        if (TrimView(raw.vertex).empty() || TrimView(raw.fragment).empty())
            throw FormatException("Shader '" + shader->name_ + "', pass " + raw.pass.name + ": needs vertex and fragment code");
        // The order matters: the prelude, then the uniforms, then common code, then the stage,
        // because GLSL needs names declared before use. One set of included paths serves the whole
        // stage, so a file included by the common code is not repeated in the stage's own. Each
        // stage starts with a fresh set, since the two are separate sources.
        auto assemble = [&](const std::string& stage) {
            std::set<std::string> included;
            std::string source = parser.Expand("#include \"" + std::string(PreludePath) + "\"\n", included, 0);
            source += declarations;
            source += parser.Expand(common, included, 0);
            source += parser.Expand(stage, included, 0);
            return source;
        };
        raw.pass.vertexSource = assemble(raw.vertex);
        raw.pass.fragmentSource = assemble(raw.fragment);
        shader->passes_.push_back(std::move(raw.pass));
    }
    return shader;
}

std::optional<std::string> Shader::ResourceInclude(std::string_view path) {
    return Resources::LoadText("Shaders/" + std::string(path));
}

// Failures are cached as null as well, so a missing or faulty shader is logged once and later
// calls return null without loading it again. The cache has no lock, so calls must not overlap
// between threads.
std::shared_ptr<const Shader> Shader::Find(std::string_view name) {
    // std::less<> allows the lookup to use the string_view directly, without building a string.
    static std::map<std::string, std::shared_ptr<const Shader>, std::less<>> cache;
    if (const auto found = cache.find(name); found != cache.end()) return found->second;
    std::shared_ptr<const Shader> shader;
    if (const auto text = Resources::LoadText("Shaders/" + std::string(name))) {
        try {
            shader = Parse(std::string(name), *text, ResourceInclude);
        } catch (const FormatException& error) {
            Log::Warning(error.what());
        }
    } else {
        Log::Warning("Shader '" + std::string(name) + "' not found.");
    }
    cache.emplace(std::string(name), shader);
    return shader;
}

// Returns the first pass that matches, or -1. Since LightMode falls back to the pass name, an
// untagged pass is found by its name.
int Shader::PassIndex(std::string_view lightMode) const {
    for (size_t i = 0; i < passes_.size(); ++i)
        if (passes_[i].LightMode() == lightMode) return static_cast<int>(i);
    return -1;
}

// The pointer leads into the shader's own list and is valid as long as the shader lives; null
// means no such property.
const ShaderProperty* Shader::FindProperty(PropertyId id) const {
    for (const auto& p : properties_)
        if (p.id == id) return &p;
    return nullptr;
}

// Returns the keyword's position, or -1 when it is not declared. Parse relies on the -1 to add
// each keyword once.
int Shader::KeywordIndex(std::string_view keyword) const {
    for (size_t i = 0; i < keywords_.size(); ++i)
        if (keywords_[i] == keyword) return static_cast<int>(i);
    return -1;
}

}  // namespace Engine::Render
