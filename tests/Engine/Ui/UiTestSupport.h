#pragma once
// A panel on a fake clock, and helpers to build small trees.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "Engine/Ui/Element.h"
#include "Engine/Ui/Panel.h"
#include "Engine/Ui/StyleSheet.h"
#include "Engine/Ui/Text.h"

namespace Engine::Ui {
inline void PrintTo(const Rect& r, std::ostream* os) {
    *os << "{" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << "}";
}
}  // namespace Engine::Ui

namespace UiTest {

using namespace Engine::Ui;

// An element that sizes itself to its text, as a label does.
class TextBox : public Element {
public:
    explicit TextBox(std::string name, std::string text) : Element(std::move(name)), text_(std::move(text)) {}
    std::string_view TypeName() const override { return "TextBox"; }
    void SetText(std::string text) {
        text_ = std::move(text);
        MarkLayoutDirty();
    }

protected:
    bool MeasuresContent() const override { return true; }
    Vec2 MeasureContent(float width, MeasureMode widthMode, float, MeasureMode) override {
        const float limit = widthMode == MeasureMode::Undefined ? NaN : width;
        return MeasureText(text_, FontOf(Resolved()), TextOptionsOf(Resolved(), limit, NaN));
    }

private:
    std::string text_;
};

class PanelTest : public ::testing::Test {
protected:
    PanelTest() { panel->SetPixelSize({800, 600}); }

    Element& Root() { return panel->Root(); }

    // Adds a sheet to the root.
    void Css(std::string_view text) { Root().AddStyleSheet(StyleSheet::Parse(text, "test.css")); }

    static std::shared_ptr<Element> Make(std::string name, std::initializer_list<std::string_view> classes = {}) {
        auto e = std::make_shared<Element>(std::move(name));
        for (auto c : classes) e->AddClass(c);
        return e;
    }

    // Adds a new element under parent and returns it.
    static Element& Child(Element& parent, std::string name, std::initializer_list<std::string_view> classes = {}) {
        return parent.Add(Make(std::move(name), classes));
    }

    // Runs ticks, moving the clock by step before each.
    void Tick(int count = 1, int64_t stepMs = 0) {
        for (int i = 0; i < count; ++i) {
            now += stepMs;
            panel->Update();
        }
    }

    int64_t now = 0;
    std::unique_ptr<Panel> panel = std::make_unique<Panel>([this] { return now; });
};

}  // namespace UiTest
