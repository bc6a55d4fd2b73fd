#pragma once
// Internal to the toolkit: the cascade pass that Panel::Update runs.
#include <memory>
#include <vector>

namespace Engine::Ui {

class Element;
class StyleSheet;

class StyleResolver {
public:
    // Resolves every element of the tree under root whose style may have changed. Elements that
    // were recomputed and have handlers are appended to restyled, for CustomStyleResolvedEvent.
    static void Resolve(Element& root, std::vector<std::shared_ptr<Element>>& restyled);

private:
    struct Context;
    static void Visit(Element& e, Context& context, bool forceMatch, bool parentChanged);
    static void Match(Element& e, Context& context);
    static void Compute(Element& e);
};

}  // namespace Engine::Ui
