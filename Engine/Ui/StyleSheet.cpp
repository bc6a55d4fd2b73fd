/*
 * Turns style sheet text into rules and finds the selectors that may apply to an element. Parse
 * blanks out comments, cuts the text into preludes and blocks, gives each prelude to
 * SelectorParser and each block to SplitDeclarations, and records errors by line while it goes on
 * with the next rule or declaration. Index then files the selectors by their last compound, so
 * that Candidates returns a short list which the caller narrows with Matches.
 */
#include "Engine/Ui/StyleSheet.h"

#include <algorithm>

#include "Engine/Core/Log.h"
#include "Engine/Core/Resources.h"
#include "Engine/Ui/Element.h"

namespace Engine::Ui {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Bytes from 0x80 up are accepted so that UTF-8 names pass whole. The cast is needed because char
// may be signed, and such bytes would then be negative. A name may also begin with a digit.
bool IsIdentChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           u >= 0x80;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

int LinesIn(std::string_view s) { return int(std::count(s.begin(), s.end(), '\n')); }

constexpr struct {
    std::string_view name;
    PseudoState state;
} pseudoNames[] = {{"hover", Hover}, {"active", Active}, {"focus", Focus}, {"checked", Checked}, {"disabled", Disabled}};

// Reads one selector list by recursive descent: List splits on commas, Complex on combinators, and
// Compound reads the parts that touch each other. They share the cursor i_. Complex and Compound
// return an error message, where an empty one means success. The text is held as a view and must
// outlive the parser.
class SelectorParser {
public:
    explicit SelectorParser(std::string_view text) : s_(text) {}

    // A comma-separated list; an error message instead when the text is not a selector list.
    std::variant<std::vector<ComplexSelector>, std::string> List() {
        std::vector<ComplexSelector> list;
        while (true) {
            SkipSpace();
            ComplexSelector sel;
            if (auto error = Complex(sel); !error.empty()) return error;
            list.push_back(std::move(sel));
            SkipSpace();
            if (i_ >= s_.size()) return list;
            if (s_[i_] != ',') return "unexpected '" + std::string(1, s_[i_]) + "' in selector";
            // A comma demands another selector: for "a," the next Complex call meets the end and
            // reports "selector expected".
            ++i_;
        }
    }

private:
    std::string Complex(ComplexSelector& sel) {
        uint32_t names = 0, classes = 0, types = 0;
        while (true) {
            CompoundSelector c;
            if (auto error = Compound(c); !error.empty()) return error;
            names += c.name.empty() ? 0 : 1;
            // Pseudo-classes count once per distinct bit, so ":hover:hover" adds 1, while ".a.a"
            // adds 2.
            classes += uint32_t(c.classes.size()) + uint32_t(__builtin_popcount(c.pseudo));
            types += c.type.empty() ? 0 : 1;
            sel.compounds.push_back(std::move(c));

            // Comparing with this position tells a descendant combinator from parts that merely
            // touch: in "a b" the spaces move the cursor, in "a*" nothing does and the '*' is an
            // error.
            const size_t before = i_;
            SkipSpace();
            if (i_ >= s_.size() || s_[i_] == ',') break;
            if (s_[i_] == '>') {
                ++i_;
                SkipSpace();
                sel.combinators.push_back(Combinator::Child);
            } else if (i_ > before) {
                sel.combinators.push_back(Combinator::Descendant);
            } else {
                return "unexpected '" + std::string(1, s_[i_]) + "' in selector";
            }
        }
        // Each count gets ten bits and is capped at 1023 so that it cannot spill into the field
        // above. Plain integer comparison then ranks names first, classes next and types last. "#a
        // .b:hover T" gives 1 << 20 | 2 << 10 | 1 = 1050625.
        sel.specificity = std::min(names, 1023u) << 20 | std::min(classes, 1023u) << 10 | std::min(types, 1023u);
        return {};
    }

    std::string Compound(CompoundSelector& c) {
        bool any = false;
        if (i_ < s_.size() && s_[i_] == '*') {
            // '*' fills no field of the compound, so only the flag tells it from an empty one.
            ++i_;
            any = true;
        } else if (i_ < s_.size() && IsIdentChar(s_[i_])) {
            c.type = Ident();
            any = true;
        }
        while (i_ < s_.size()) {
            const char k = s_[i_];
            if (k != '.' && k != '#' && k != ':') break;
            ++i_;
            std::string id = Ident();
            if (id.empty()) return "expected a name after '" + std::string(1, k) + "' in selector";
            if (k == '.') {
                c.classes.push_back(std::move(id));
            } else if (k == '#') {
                // Repeating the same name is accepted and counts once; two different names could
                // never match one element.
                if (!c.name.empty() && c.name != id) return "two different names in one selector";
                c.name = std::move(id);
            } else {
                auto p = std::find_if(std::begin(pseudoNames), std::end(pseudoNames),
                                      [&](const auto& n) { return n.name == id; });
                if (p == std::end(pseudoNames)) return "unsupported pseudo-class ':" + id + "'";
                c.pseudo |= p->state;
            }
            any = true;
        }
        if (!any) {
            if (i_ >= s_.size()) return "selector expected";
            return "unexpected '" + std::string(1, s_[i_]) + "' in selector";
        }
        return {};
    }

    std::string Ident() {
        const size_t start = i_;
        while (i_ < s_.size() && IsIdentChar(s_[i_])) ++i_;
        return std::string(s_.substr(start, i_ - start));
    }

    void SkipSpace() {
        while (i_ < s_.size() && IsSpace(s_[i_])) ++i_;
    }

    std::string_view s_;
    size_t i_ = 0;
};

// Replaces comments by spaces (keeping their line breaks); reports an unterminated one.
std::string StripComments(std::string_view text, std::vector<StyleError>& errors) {
    std::string out(text);
    char quote = 0;
    int line = 1;
    for (size_t i = 0; i < out.size(); ++i) {
        const char c = out[i];
        if (c == '\n') ++line;
        if (quote) {
            // A line break also ends a quote, so a stray quote mark hides comment openers only up
            // to the end of its line.
            if (c == quote || c == '\n') quote = 0;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
            continue;
        }
        if (c != '/' || i + 1 >= out.size() || out[i + 1] != '*') continue;
        const size_t end = out.find("*/", i + 2);
        if (end == std::string::npos) {
            errors.push_back({line, "unterminated comment"});
            out.resize(i);
            break;
        }
        for (size_t j = i; j < end + 2; ++j) {
            if (out[j] == '\n') ++line;
            else out[j] = ' ';
        }
        i = end + 1;
    }
    return out;
}

// Splits a declaration block on ';' outside quotes and parentheses; each part with its line.
std::vector<std::pair<std::string_view, int>> SplitDeclarations(std::string_view block, int firstLine) {
    std::vector<std::pair<std::string_view, int>> parts;
    int line = firstLine, partLine = firstLine;
    size_t start = 0;
    int depth = 0;
    char quote = 0;
    bool started = false;
    for (size_t i = 0; i <= block.size(); ++i) {
        // A ';' is assumed one step past the end, so the last declaration needs none of its own.
        const char c = i < block.size() ? block[i] : ';';
        if (!started && !IsSpace(c)) {
            started = true;
            partLine = line;
        }
        if (c == '\n') ++line;
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            // Clamped because a stray ')' would otherwise leave the depth at -1, and the ';' after
            // it would no longer split.
            depth = std::max(0, depth - 1);
        } else if (c == ';' && depth == 0) {
            auto part = Trim(block.substr(start, i - start));
            if (!part.empty()) parts.emplace_back(part, partLine);
            start = i + 1;
            started = false;
        }
    }
    return parts;
}

}  // namespace

bool CompoundSelector::Matches(const Element& e) const {
    if (!type.empty() && type != e.TypeName()) return false;
    if (!name.empty() && name != e.Name()) return false;
    // All requested bits must be set. For ":hover:checked" the mask is 1 | 8 = 9; an element that
    // is only hovered gives 9 & 1 = 1, which is no match.
    if (pseudo && (e.PseudoStates() & pseudo) != pseudo) return false;
    for (const auto& c : classes)
        if (!e.HasClass(c)) return false;
    return true;
}

namespace {

// Matches right to left, from the element up through its ancestors, and backtracks at descendant
// combinators. For "A > B C" on a C whose nearest B ancestor has no A parent, the inner call fails
// and the loop goes on to the next B further up. Stopping at the first B would miss that match.
bool MatchFrom(const ComplexSelector& sel, size_t index, const Element& e) {
    if (!sel.compounds[index].Matches(e)) return false;
    if (index == 0) return true;
    if (sel.combinators[index - 1] == Combinator::Child) {
        const Element* p = e.Parent();
        return p && MatchFrom(sel, index - 1, *p);
    }
    for (const Element* p = e.Parent(); p; p = p->Parent())
        if (MatchFrom(sel, index - 1, *p)) return true;
    return false;
}

}  // namespace

// Needs at least one compound, or the index would wrap around. Selectors accepted by
// SelectorParser have one.
bool ComplexSelector::Matches(const Element& e) const { return MatchFrom(*this, compounds.size() - 1, e); }

std::shared_ptr<const StyleSheet> StyleSheet::Parse(std::string_view source, std::string name) {
    std::shared_ptr<StyleSheet> sheet(new StyleSheet());
    sheet->name_ = std::move(name);
    auto& errors = sheet->errors_;
    const std::string text = StripComments(source, errors);
    const std::string_view s = text;

    size_t i = 0;
    int line = 1;
    // The cursor moves only through here, which keeps line in step with i. The target must not lie
    // before i.
    auto advanceTo = [&](size_t to) {
        line += LinesIn(s.substr(i, to - i));
        i = to;
    };
    // The index of the '}' closing a block opened before from, or npos.
    auto closing = [&](size_t from) {
        // Nested braces are counted so that a rejected block is skipped as a whole and parsing
        // does not resume in its middle.
        int depth = 1;
        for (size_t j = from; j < s.size(); ++j) {
            if (s[j] == '{') ++depth;
            else if (s[j] == '}' && --depth == 0) return j;
        }
        return std::string_view::npos;
    };

    while (true) {
        while (i < s.size() && IsSpace(s[i])) advanceTo(i + 1);
        if (i >= s.size()) break;
        const int ruleLine = line;
        if (s[i] == '}') {
            errors.push_back({ruleLine, "unexpected '}'"});
            advanceTo(i + 1);
            continue;
        }
        // If ';' or '}' comes before any '{', there is no block here. Parsing resumes behind that
        // character, so "@import x;" costs only itself.
        const size_t open = s.find_first_of("{;}", i);
        if (open == std::string_view::npos || s[open] != '{') {
            errors.push_back({ruleLine, s[i] == '@' ? "at-rules are not supported" : "expected '{' after selector"});
            if (open == std::string_view::npos) break;
            advanceTo(open + 1);
            continue;
        }
        const std::string_view prelude = Trim(s.substr(i, open - i));
        const size_t close = closing(open + 1);
        const size_t end = close == std::string_view::npos ? s.size() : close;
        const std::string_view block = s.substr(open + 1, end - open - 1);
        // Has to be worked out before the cursor moves, since i still marks the start of the rule
        // here.
        const int blockLine = ruleLine + LinesIn(s.substr(i, open + 1 - i));
        // Moving past the block before the checks lets each continue below resume at the next
        // rule.
        advanceTo(close == std::string_view::npos ? s.size() : close + 1);

        if (close == std::string_view::npos) {
            errors.push_back({ruleLine, "unterminated block"});
            break;
        }
        if (prelude.starts_with('@')) {
            errors.push_back({ruleLine, "at-rules are not supported"});
            continue;
        }
        if (block.find('{') != std::string_view::npos) {
            errors.push_back({ruleLine, "nested blocks are not supported"});
            continue;
        }
        // One bad selector drops the whole rule, along with the valid selectors beside it. A bad
        // declaration further down drops only itself.
        auto selectors = SelectorParser(prelude).List();
        if (auto* message = std::get_if<std::string>(&selectors)) {
            errors.push_back({ruleLine, *message});
            continue;
        }
        StyleRule rule;
        rule.line = ruleLine;
        rule.selectors = std::move(std::get<0>(selectors));
        for (auto [decl, declLine] : SplitDeclarations(block, blockLine)) {
            const size_t colon = decl.find(':');
            if (colon == std::string_view::npos) {
                errors.push_back({declLine, "expected ':' in '" + std::string(decl) + "'"});
                continue;
            }
            const std::string_view prop = Trim(decl.substr(0, colon));
            const std::string_view value = Trim(decl.substr(colon + 1));
            if (value.find("!important") != std::string_view::npos) {
                errors.push_back({declLine, "!important is not supported"});
                continue;
            }
            // Custom properties are kept as raw text without a check of the value. A bare "--"
            // does not count as one and goes on to ParseDeclaration.
            if (prop.starts_with("--") && prop.size() > 2) {
                rule.customProperties.emplace_back(std::string(prop), std::string(value));
                continue;
            }
            auto parsed = StyleParse::ParseDeclaration(prop, value);
            if (auto* message = std::get_if<std::string>(&parsed)) {
                errors.push_back({declLine, *message});
                continue;
            }
            for (auto& d : std::get<0>(parsed)) rule.declarations.push_back(std::move(d));
        }
        sheet->rules_.push_back(std::move(rule));
    }

    for (const auto& e : errors)
        Log::Warning((sheet->name_.empty() ? std::string("style sheet") : sheet->name_) + ":" +
                     std::to_string(e.line) + ": " + e.message);
    // Runs once, after the last rule is stored: the index holds pointers to the selectors inside
    // rules_, so the rules must not change afterwards. A second run would file every selector
    // twice.
    sheet->Index();
    return sheet;
}

std::vector<std::shared_ptr<const StyleSheet>> StyleSheet::LoadFolder(std::string_view folder) {
    std::vector<std::shared_ptr<const StyleSheet>> sheets;
    for (const auto& path : Resources::List(folder, ".css")) {
        // An unreadable sheet is logged and left out, so the result can be shorter than the
        // listing. The path becomes the sheet's name and so prefixes its logged errors.
        if (auto text = Resources::LoadText(path)) {
            sheets.push_back(Parse(*text, path));
        } else {
            Log::Warning("Could not read the style sheet " + path + ".");
        }
    }
    return sheets;
}

// Files each selector in exactly one bucket, by the last compound's name, else its first class,
// else its type, else as universal. ".a.b" is found under "a" only, which is enough because a
// matching element must have both classes. The loop over the compounds collects the features that
// the change queries in the header report.
void StyleSheet::Index() {
    for (uint32_t r = 0; r < rules_.size(); ++r) {
        for (const auto& sel : rules_[r].selectors) {
            const IndexEntry entry{&sel, r};
            const auto& last = sel.compounds.back();
            if (!last.name.empty()) byName_[last.name].push_back(entry);
            else if (!last.classes.empty()) byClass_[last.classes.front()].push_back(entry);
            else if (!last.type.empty()) byType_[last.type].push_back(entry);
            else universal_.push_back(entry);
            for (size_t c = 0; c < sel.compounds.size(); ++c) {
                const auto& compound = sel.compounds[c];
                anyPseudo_ |= compound.pseudo;
                // The last compound describes the element itself, so it counts for anyPseudo_ but
                // not for the ancestor sets. ".a:hover B" puts Hover in both masks, "B:hover" only
                // in anyPseudo_.
                if (c + 1 == sel.compounds.size()) continue;
                ancestorPseudo_ |= compound.pseudo;
                ancestorClasses_.insert(compound.classes.begin(), compound.classes.end());
                if (!compound.name.empty()) ancestorNames_.insert(compound.name);
            }
        }
    }
}

// Gives a superset: the key of a selector fits the element, but its other parts and its ancestors
// are untested, so the caller still has to run Matches. Entries are appended bucket by bucket, not
// in rule order, and a rule with several selectors can appear more than once. The caller clears
// out, sorts and removes duplicates.
void StyleSheet::Candidates(const Element& e, std::vector<IndexEntry>& out) const {
    auto add = [&](const Bucket& bucket, std::string_view key) {
        if (auto it = bucket.find(key); it != bucket.end()) out.insert(out.end(), it->second.begin(), it->second.end());
    };
    if (!e.Name().empty()) add(byName_, e.Name());
    for (const auto& c : e.Classes()) add(byClass_, c);
    add(byType_, e.TypeName());
    out.insert(out.end(), universal_.begin(), universal_.end());
}

}  // namespace Engine::Ui
