// The painter's hardest frame: 5,000 small circles tessellated and gathered into a draw list, then
// drawn by the GL back end; and the draw list of 200 labels, rebuilt after a move or a repaint.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

#include "Engine/App/Window.h"
#include "Engine/Render/Renderer.h"
#include "Engine/Ui/DrawList.h"
#include "Engine/Ui/Gl/PanelRenderer.h"
#include "Engine/Ui/Label.h"
#include "Engine/Ui/PaintContext.h"
#include "Engine/Ui/Painter2D.h"
#include "Engine/Ui/Panel.h"
#include "Engine/Ui/StyleSheet.h"

namespace {

using namespace Engine::Ui;

constexpr int circleCount = 5000;

// Circles scattered over a 852 x 393 point screen: small ones of 2 to 5 points, or the puffs of a
// cloud overlay, 38 to 105 points.
float smallest = 2, largest = 5;

void PaintCircles(Painter2D& p, int frame) {
    for (int i = 0; i < circleCount; ++i) {
        const float a = float(i) * 2.399963f + float(frame) * 0.01f;
        const float r = 180 * std::sqrt(float(i) / circleCount);
        const float radius = smallest + (largest - smallest) * float(i % 8) / 7;
        p.BeginPath();
        p.Arc({426 + 2.2f * r * std::cos(a), 196 + r * std::sin(a)}, radius, 0, 360);
        p.fillColor = Color::Rgba(1, 1, 1, 0.5f + 0.1f * float(i % 5));
        p.Fill();
    }
}

// Argument 0: small circles; 1: cloud puffs.
void SetSizes(const benchmark::State& state) {
    smallest = state.range(0) == 0 ? 2 : 38;
    largest = state.range(0) == 0 ? 5 : 105;
}

void BM_TessellateCircles(benchmark::State& state) {
    SetSizes(state);
    Mesh2D mesh;
    int frame = 0;
    for (auto _ : state) {
        mesh.Clear();
        Painter2D painter(mesh, 3);
        PaintCircles(painter, frame++);
        benchmark::DoNotOptimize(mesh.indices.data());
    }
    state.counters["triangles"] = double(mesh.indices.size() / 3);
    state.SetItemsProcessed(state.iterations() * circleCount);
}
BENCHMARK(BM_TessellateCircles)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A phone-sized panel at 3 pixels a point whose one element paints the circles.
struct CirclePanel {
    CirclePanel() {
        panel.SetPixelSize({2556, 1179});
        panel.SetScale(3);
        panel.Root().AddStyleSheet(StyleSheet::Parse("#clouds { flex-grow: 1; }"));
        clouds = &panel.Root().Add(std::make_shared<Element>("clouds"));
        clouds->GenerateVisualContent().Subscribe([this](PaintContext& c) { PaintCircles(c.Painter(), frame); });
    }
    // Moves the circles and paints them again.
    const DrawList& Frame() {
        ++frame;
        clouds->MarkDirtyRepaint();
        panel.Update();
        return panel.Paint();
    }
    Panel panel{[] { return int64_t(0); }};
    Element* clouds;
    int frame = 0;
};

void BM_PaintCirclesFrame(benchmark::State& state) {
    SetSizes(state);
    CirclePanel scene;
    for (auto _ : state) benchmark::DoNotOptimize(scene.Frame().indices.size());
    state.SetItemsProcessed(state.iterations() * circleCount);
}
BENCHMARK(BM_PaintCirclesFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same frame drawn by the back end on the software renderer of a hidden window; reading a
// pixel back waits for the drawing to finish.
void BM_DrawCirclesFrameGl(benchmark::State& state) {
    SetSizes(state);
    Engine::WindowOptions options;
    options.headless = true;
    options.width = 2556;
    options.height = 1179;
    std::unique_ptr<Engine::Window> window;
    try {
        window = std::make_unique<Engine::Window>(options);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    window->MakeCurrent();
    {
        CirclePanel scene;
        for (auto _ : state) {
            scene.Frame();
            Gl::DrawPanel(scene.panel);
            benchmark::DoNotOptimize(window->ReadPixels().pixels.data());
        }
    }
    Engine::Render::Renderer::ReleaseGpuResources();
    state.SetItemsProcessed(state.iterations() * circleCount);
}
BENCHMARK(BM_DrawCirclesFrameGl)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// 200 labels of a few words in two sizes, in rows.
struct LabelPanel {
    LabelPanel() {
        panel.SetPixelSize({2556, 1179});
        panel.SetScale(3);
        panel.Root().AddStyleSheet(StyleSheet::Parse(
            ".list { flex-direction: row; flex-wrap: wrap; } Label { width: 160px; font-size: 12px; }"
            " .big { font-size: 18px; }"));
        list = &panel.Root().Add(std::make_shared<Element>());
        list->AddClass("list");
        for (int i = 0; i < 200; ++i) {
            auto& label = list->Add(std::make_shared<Label>("Harbour " + std::to_string(i) + " · 12,400 coins"));
            if (i % 3 == 0) label.AddClass("big");
            labels.push_back(&label);
        }
        panel.Update();
        panel.Paint();
    }
    Panel panel{[] { return int64_t(0); }};
    Element* list;
    std::vector<Label*> labels;
};

// Moved: every label's kept drawing is gathered again, none repainted.
void BM_DrawListOf200LabelsMoved(benchmark::State& state) {
    LabelPanel scene;
    float x = 0;
    for (auto _ : state) {
        x = x == 0 ? 1 : 0;
        scene.list->Style().Set(Prop::Translate, LengthPair{x, 0.f});
        scene.panel.Update();
        benchmark::DoNotOptimize(scene.panel.Paint().vertices.size());
    }
}
BENCHMARK(BM_DrawListOf200LabelsMoved)->Unit(benchmark::kMicrosecond);

// Repainted: every label lays its text out again (from the shaping cache) and places its glyphs.
void BM_DrawListOf200LabelsRepainted(benchmark::State& state) {
    LabelPanel scene;
    for (auto _ : state) {
        for (Label* label : scene.labels) label->MarkDirtyRepaint();
        scene.panel.Update();
        benchmark::DoNotOptimize(scene.panel.Paint().vertices.size());
    }
}
BENCHMARK(BM_DrawListOf200LabelsRepainted)->Unit(benchmark::kMicrosecond);

}  // namespace
