#pragma once
// Style sheets in the dialect of README.md: parsed once, shared by every element they are
// attached to. A malformed rule or declaration is reported with its line and skipped.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Engine/Ui/Style.h"

namespace Engine::Ui {

class Element;

// The pseudo-classes an element can be in; a bit set.
enum PseudoState : uint8_t {
    Hover = 1 << 0,
    Active = 1 << 1,
    Focus = 1 << 2,
    Checked = 1 << 3,
    Disabled = 1 << 4,
};

struct StyleError {
    int line;
    std::string message;
};

// One compound selector: an optional type, then any number of #name, .class and :pseudo parts.
struct CompoundSelector {
    std::string type;  // empty: any type
    std::string name;  // empty: any name
    std::vector<std::string> classes;
    uint8_t pseudo = 0;

    bool Matches(const Element& e) const;
};

enum class Combinator : uint8_t { Descendant, Child };

struct ComplexSelector {
    std::vector<CompoundSelector> compounds;  // left to right
    std::vector<Combinator> combinators;      // combinators[i] joins compounds[i] and compounds[i + 1]
    uint32_t specificity = 0;                 // names, then classes and pseudo-classes, then types

    bool Matches(const Element& e) const;
};

struct StyleRule {
    std::vector<ComplexSelector> selectors;
    std::vector<Declaration> declarations;
    std::vector<std::pair<std::string, std::string>> customProperties;  // "--name", raw value
    int line = 0;
};

class StyleSheet {
public:
    // A selector of a rule, filed under the most selective key of its last compound.
    struct IndexEntry {
        const ComplexSelector* selector;
        uint32_t rule;
    };

    static std::shared_ptr<const StyleSheet> Parse(std::string_view text, std::string name = {});
    // Every ".css" sheet of a resource folder, in ordinal order of the file names.
    static std::vector<std::shared_ptr<const StyleSheet>> LoadFolder(std::string_view folder);

    const std::string& Name() const { return name_; }
    const std::vector<StyleError>& Errors() const { return errors_; }
    const std::vector<StyleRule>& Rules() const { return rules_; }

    // Appends to out the entries whose last compound may match the element.
    void Candidates(const Element& e, std::vector<IndexEntry>& out) const;

    // Whether a change of this feature on an element can change the style of its descendants
    // (the feature appears left of a combinator), or of the element at all.
    bool UsesClassOnAncestor(std::string_view cls) const { return ancestorClasses_.contains(cls); }
    bool UsesNameOnAncestor(std::string_view name) const { return ancestorNames_.contains(name); }
    uint8_t PseudoOnAncestor() const { return ancestorPseudo_; }
    uint8_t PseudoAnywhere() const { return anyPseudo_; }

private:
    StyleSheet() = default;
    void Index();

    std::string name_;
    std::vector<StyleRule> rules_;
    std::vector<StyleError> errors_;
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    using Bucket = std::unordered_map<std::string, std::vector<IndexEntry>, Hash, std::equal_to<>>;
    Bucket byName_, byClass_, byType_;
    std::vector<IndexEntry> universal_;
    std::set<std::string, std::less<>> ancestorClasses_, ancestorNames_;
    uint8_t ancestorPseudo_ = 0;
    uint8_t anyPseudo_ = 0;
};

}  // namespace Engine::Ui
