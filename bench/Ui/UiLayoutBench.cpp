// Style resolution and flex layout of a screen-sized tree of 2,000 elements.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "Engine/Ui/Panel.h"
#include "Engine/Ui/StyleSheet.h"

namespace {

using namespace Engine::Ui;

// Measures a panel update in two situations: the first one on a newly built tree, and one after a
// single element's width has changed. Both use the same tree of cards and this sheet, whose rules
// mix class, child, descendant, name and hover selectors. The builder returns one cell from the
// middle of the tree, which the second benchmark alters before each update.
constexpr const char* sheet = R"(
.fv-page { flex-direction: row; flex-wrap: wrap; padding: 8px; }
.fv-card { width: 18%; margin: 4px; padding: 6px; border-width: 2px; border-radius: 10px; background-color: #f7f4ec; }
.fv-card__head { flex-direction: row; align-items: center; height: 24px; }
.fv-card__head > .fv-icon { width: 20px; height: 20px; }
.fv-card__title { flex-grow: 1; margin: 0 4px; font-size: 16px; }
.fv-badge { min-width: 18px; height: 18px; border-radius: 999px; }
.fv-card__body { flex-grow: 1; }
.fv-row { flex-direction: row; justify-content: space-between; padding: 2px 0; }
.fv-row:hover { background-color: #e8e0cf; }
.fv-cell { flex-basis: 30%; height: 12px; }
.fv-cell--wide { flex-grow: 1; }
.fv-card.is-selected .fv-row { padding: 3px 0; }
.fv-card__foot { flex-direction: row; justify-content: flex-end; height: 16px; }
.fv-card__foot .fv-btn { width: 40px; }
#card-7 .fv-cell { color: #2b2019; }
)";

std::shared_ptr<Element> Part(Element& parent, std::initializer_list<std::string_view> classes) {
    auto e = std::make_shared<Element>();
    for (auto c : classes) e->AddClass(c);
    // The parent shares ownership, so the element lives on after the caller drops the returned
    // pointer.
    parent.Add(e);
    return e;
}

// 1 page and 50 cards of 40 elements: 2,001 elements under the root.
Element& Build(Panel& panel) {
    // At 3 pixels a point this is a layout area of 852 by 393 points.
    panel.SetPixelSize({2556, 1179});
    panel.SetScale(3);
    panel.Root().AddStyleSheet(StyleSheet::Parse(sheet, "bench.css"));
    auto page = Part(panel.Root(), {"fv-page"});
    Element* cell = nullptr;
    for (int c = 0; c < 50; ++c) {
        auto card = Part(*page, {"fv-card"});
        card->SetName("card-" + std::to_string(c));
        // Ten of the 50 cards, so the sheet's .is-selected rule changes the padding of 80 rows.
        if (c % 5 == 0) card->AddClass("is-selected");
        auto head = Part(*card, {"fv-card__head"});
        Part(*head, {"fv-icon"});
        Part(*head, {"fv-card__title", "fv-display"});
        Part(*head, {"fv-badge"});
        auto body = Part(*card, {"fv-card__body"});
        for (int r = 0; r < 8; ++r) {
            auto row = Part(*body, {"fv-row"});
            for (int k = 0; k < 3; ++k) {
                auto e = Part(*row, {"fv-cell", k == 2 ? "fv-cell--wide" : "fv-cell--plain"});
                // Matches exactly once. If the loops were cut to 25 cards or 4 rows, cell would
                // stay null and the return below would dereference it.
                if (c == 25 && r == 4 && k == 0) cell = e.get();
            }
        }
        auto foot = Part(*card, {"fv-card__foot"});
        Part(*foot, {"fv-btn"});
    }
    return *cell;
}

void StyleAndLayoutFromScratch(benchmark::State& state) {
    for (auto _ : state) {
        // Building and destroying the panel happen with the clock paused, so the timing covers the
        // first update of a fresh tree.
        state.PauseTiming();
        auto panel = std::make_unique<Panel>([] { return int64_t(0); });
        Build(*panel);
        state.ResumeTiming();
        panel->Update();
        state.PauseTiming();
        panel.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(StyleAndLayoutFromScratch)->Unit(benchmark::kMicrosecond);

void RelayoutAfterOneInlineChange(benchmark::State& state) {
    Panel panel([] { return int64_t(0); });
    Element& cell = Build(panel);
    // Does the full first pass outside the loop, which leaves the effect of the one change to be
    // timed.
    panel.Update();
    bool wide = false;
    for (auto _ : state) {
        // Alternates between 30 and 20 so that each iteration really changes the width; setting
        // the same value again would not pose the same work.
        wide = !wide;
        cell.Style().Set(Prop::Width, wide ? 30.f : 20.f);
        panel.Update();
    }
    benchmark::DoNotOptimize(cell.Layout());
}
BENCHMARK(RelayoutAfterOneInlineChange)->Unit(benchmark::kMicrosecond);

}  // namespace
