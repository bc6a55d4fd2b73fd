/*
 * Walks an element tree from the root down and refreshes stale styles. Visit keeps the sheets in
 * scope as a stack and, for a stale element, runs Match when its rule list must be rebuilt, then
 * Compute, which folds inherited values, matched rules and inline declarations into one style.
 * Parents go before children because Compute reads the parent's finished style.
 */
#include "Engine/Ui/StyleResolver.h"

#include <algorithm>
#include <tuple>

#include "Engine/Ui/Element.h"
#include "Engine/Ui/Panel.h"

namespace Engine::Ui {

struct StyleResolver::Context {
    std::vector<const StyleSheet*> scope;  // outermost first
    std::vector<std::shared_ptr<Element>>& restyled;

    struct Match {
        uint32_t specificity;
        uint32_t sheet;
        uint32_t rule;
        const StyleRule* rulePtr;
    };
    std::vector<StyleSheet::IndexEntry> candidates;  // scratch
    std::vector<Match> matches;                      // scratch
};

void StyleResolver::Resolve(Element& root, std::vector<std::shared_ptr<Element>>& restyled) {
    Context context{{}, restyled, {}, {}};
    Visit(root, context, false, false);
}

void StyleResolver::Visit(Element& e, Context& context, bool forceMatch, bool parentChanged) {
    for (const auto& s : e.sheets_) context.scope.push_back(s.get());
    // Passed on to the children, so once set it rematches the whole subtree.
    forceMatch = forceMatch || e.subtreeNeedsMatch_;

    bool changed = false;
    if (e.needsStyle_ || e.needsMatch_ || forceMatch || parentChanged) {
        if (e.needsMatch_ || forceMatch) Match(e, context);
        // Compute replaces resolved_, so the old value is kept to decide how much the change
        // invalidates.
        const ResolvedStyle before = e.resolved_;
        Compute(e);
        changed = e.resolved_.InheritedDiffers(before);
        if (e.resolved_.LayoutDiffers(before)) e.MarkLayoutDirty();
        if (e.resolved_.DrawingDiffers(before)) e.MarkDirtyRepaint();
        else if (e.panel_ && !(e.resolved_ == before)) e.panel_->paintDirty_ = true;  // moved or faded only
        e.needsMatch_ = false;
        e.needsStyle_ = false;
        if (e.handlers_) context.restyled.push_back(e.shared_from_this());
    }
    // changed covers inherited values only, so other differences do not by themselves send the
    // walk into the children.
    if (changed || forceMatch || e.descendantNeedsStyle_) {
        for (const auto& c : e.children_) Visit(*c, context, forceMatch, changed);
    }
    e.subtreeNeedsMatch_ = false;
    e.descendantNeedsStyle_ = false;
    // Pops this element's own sheets so that its siblings do not see them.
    context.scope.resize(context.scope.size() - e.sheets_.size());
}

void StyleResolver::Match(Element& e, Context& ctx) {
    auto& matches = ctx.matches;
    matches.clear();
    for (uint32_t s = 0; s < ctx.scope.size(); ++s) {
        ctx.candidates.clear();
        ctx.scope[s]->Candidates(e, ctx.candidates);
        for (const auto& entry : ctx.candidates)
            if (entry.selector->Matches(e))
                matches.push_back({entry.selector->specificity, s, entry.rule, &ctx.scope[s]->Rules()[entry.rule]});
    }
    // A rule that matches through several of its selectors counts once, with the most specific.
    std::sort(matches.begin(), matches.end(), [](const auto& a, const auto& b) {
        // Specificity is compared with the sides swapped, so it sorts descending and unique keeps
        // the highest. If an element matches both parts of ".a, T", the entry with 1024 stays and
        // the one with 1 goes.
        return std::tie(a.sheet, a.rule, b.specificity) < std::tie(b.sheet, b.rule, a.specificity);
    });
    matches.erase(std::unique(matches.begin(), matches.end(),
                              [](const auto& a, const auto& b) { return a.sheet == b.sheet && a.rule == b.rule; }),
                  matches.end());
    // Must be stable: at equal specificity, inner sheets and later rules stay last, and Compute
    // applies them last.
    std::stable_sort(matches.begin(), matches.end(),
                     [](const auto& a, const auto& b) { return a.specificity < b.specificity; });
    e.matched_.clear();
    for (const auto& m : matches) e.matched_.push_back(m.rulePtr);
}

void StyleResolver::Compute(Element& e) {
    static const auto noCustom = std::make_shared<const CustomProperties>();
    ResolvedStyle s;
    if (e.parent_) s.InheritFrom(e.parent_->resolved_);
    if (!s.custom) s.custom = noCustom;

    std::shared_ptr<CustomProperties> custom;
    for (const StyleRule* rule : e.matched_) {
        for (const auto& d : rule->declarations) s.Apply(d);
        if (rule->customProperties.empty()) continue;
        // The map in s.custom may be shared, so it is copied once, before the first write.
        if (!custom) custom = std::make_shared<CustomProperties>(*s.custom);
        for (const auto& [name, value] : rule->customProperties) custom->SetRaw(name, value);
    }
    // Inline declarations are applied after the rules, whatever the specificity of those.
    for (const auto& d : e.inline_.Declarations()) s.Apply(d);
    if (custom) s.custom = std::move(custom);
    e.resolved_ = std::move(s);
}

}  // namespace Engine::Ui
