// Builds a panel of every control and a few painted shapes, draws it off screen and writes it to
// a PNG file.
//   ui-demo [FILE.png] [--scale S]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "Engine/App/Window.h"
#include "Engine/Render/Renderer.h"
#include "Engine/Render/RenderTexture.h"
#include "Engine/Ui/Button.h"
#include "Engine/Ui/Gl/PanelRenderer.h"
#include "Engine/Ui/Label.h"
#include "Engine/Ui/PaintContext.h"
#include "Engine/Ui/Panel.h"
#include "Engine/Ui/ScrollView.h"
#include "Engine/Ui/Slider.h"
#include "Engine/Ui/StyleSheet.h"
#include "Engine/Ui/TextField.h"
#include "Engine/Ui/Toggle.h"

namespace {

using namespace Engine::Ui;

// Draws a fixed sample panel into a texture and saves it as a PNG, with no visible window. Build
// creates the element tree, styles it through the class names in the sheet below and subscribes
// PaintShapes, which paints its shapes when the panel asks for that element's content. The main
// function checks the scale, sets up a graphics context, renders the panel, reads the pixels back
// and writes them. GPU objects are released in a set order before the window goes.
constexpr float pi = 3.14159265f;

// The widths add up to the 500 units that main gives the panel: 14 of padding, two columns of 220
// + 16, and 14 of padding again. Changing one of them means changing the size there too.
constexpr std::string_view sheet = R"css(
.demo { padding: 14; background-color: #f3f1ec; flex-direction: row; }
.column { width: 220; margin-right: 16; }
.title { font-size: 22; font-weight: bold; color: #2b2b2b; }
.subtitle { font-size: 10; color: #6b6b6b; margin-bottom: 10; }
.row { flex-direction: row; align-items: center; margin-bottom: 8; }
.row > * { margin-right: 8; }
.ui-text-field, .ui-integer-field { margin-bottom: 8; }
.ui-text-field__label { width: 60; }
.fv-pill { padding: 5 14; border-radius: 999; background-color: #e0a526; border-width: 2; border-color: #9c6d0a;
           color: #3a2600; font-weight: bold; }
.ui-toggle { margin-bottom: 6; }
.ui-slider { width: 200; margin-bottom: 10; }
.list { height: 96; border-width: 1; border-color: #b0aaa0; background-color: #ffffff; margin-bottom: 10; }
.list-row { padding: 4 6; border-bottom-width: 1; border-color: #e6e2da; }
.shapes { height: 120; }
.boxes { flex-direction: row; height: 70; align-items: center; }
.box { width: 44; height: 44; margin-right: 14; background-color: #3a78e0; border-radius: 8 0 8 0;
       border-width: 3; border-color: #17407f; }
.faded { opacity: 0.4; }
.turned { rotate: 30deg; }
.grown { scale: 1.3; }
)css";

// Makes an element from the remaining arguments and hands its shared pointer to the parent, so the
// returned reference is good only while the element lives. An empty class name is skipped, leaving
// the control with its own classes.
template <typename T, typename... Args>
T& Add(Element& parent, std::string_view cls, Args&&... args) {
    auto& e = parent.Add(std::make_shared<T>(std::forward<Args>(args)...));
    if (!cls.empty()) e.AddClass(cls);
    return e;
}

// Ten points, 36 degrees apart, alternate between the outer and inner radius to give five tips.
// For a centre of (40, 50) and radii 36 and 15, the first is (40, 14) and the second about (48.8,
// 37.9).
void Star(Painter2D& p, Vec2 centre, float outer, float inner, LineJoin join) {
    p.BeginPath();
    for (int i = 0; i < 10; ++i) {
        const float a = (-90.0f + 36.0f * float(i)) * pi / 180;
        const float r = i % 2 == 0 ? outer : inner;
        const Vec2 point{centre.x + r * std::cos(a), centre.y + r * std::sin(a)};
        if (i == 0) p.MoveTo(point);
        else p.LineTo(point);
    }
    p.ClosePath();
    p.fillColor = Color::Rgba(0.95f, 0.75f, 0.2f);
    p.Fill();
    // The stroke comes after the fill because it straddles the path; filled last, the shape would
    // cover the inner half of its outline.
    p.strokeColor = Color::Rgba(0.55f, 0.3f, 0.05f);
    p.lineWidth = 4;
    p.lineJoin = join;
    p.miterLimit = 4;
    p.Stroke();
}

void PaintShapes(PaintContext& c) {
    Painter2D& p = c.Painter();
    Star(p, {40, 50}, 36, 15, LineJoin::Miter);
    Star(p, {118, 50}, 36, 15, LineJoin::Round);
    // A cloud of small circles, as an overlay draws thousands.
    for (int i = 0; i < 60; ++i) {
        const float a = float(i) * 2.399f;
        // Growing the radius with the square root of the index spreads the circles evenly instead
        // of crowding the middle. It runs from 4 at the first circle to about 20.9 at the last.
        const float r = 4 + 2.2f * std::sqrt(float(i));
        p.BeginPath();
        p.Arc({180 + r * std::cos(a), 50 + r * std::sin(a)}, 3.5f, 0, 360);
        p.fillColor = Color::Rgba(0.35f, 0.55f, 0.85f, 0.6f);
        p.Fill();
    }
    // An open curve with round caps, and a half ring drawn counter-clockwise.
    p.BeginPath();
    p.MoveTo({10, 105});
    p.BezierCurveTo({50, 75}, {90, 125}, {130, 95});
    p.strokeColor = Color::Rgba(0.2f, 0.6f, 0.3f);
    p.lineWidth = 5;
    p.lineCap = LineCap::Round;
    p.Stroke();
    p.BeginPath();
    p.Arc({180, 105}, 14, 0, 180, ArcDirection::CounterClockwise);
    p.strokeColor = Color::Rgba(0.7f, 0.2f, 0.3f);
    // Painter settings carry over between paths: the width is still 5 from the curve, and the
    // round cap has to be set back here.
    p.lineCap = LineCap::Butt;
    p.Stroke();
}

void Build(Panel& panel) {
    panel.Root().AddStyleSheet(StyleSheet::Parse(sheet, "demo.css"));
    Element& demo = panel.Root();
    demo.AddClass("demo");

    Element& left = Add<Element>(demo, "column");
    Add<Label>(left, "title", "Fernvale UI");
    Add<Label>(left, "subtitle", "Controls, painting and text in two sizes");
    Element& buttons = Add<Element>(left, "row");
    Add<Button>(buttons, "", "Place");
    Add<Button>(buttons, "", "Upgrade").SetEnabled(false);
    Button& pill = Add<Button>(buttons, "fv-pill", "Gold");
    // Without the button's own class, sheet rules that match it no longer apply, and the pill
    // takes its look from fv-pill.
    pill.RemoveClass(Button::UssClass);

    auto& name = Add<TextField>(left, "", "Name");
    name.SetValueWithoutNotify("Ada Thornbury");
    auto& password = Add<TextField>(left, "", "Password");
    password.SetPasswordMode(true);
    password.SetValueWithoutNotify("hunter22");
    auto& coins = Add<IntegerField>(left, "", "Coins");
    // This is 2^53 + 1, the smallest positive whole number a double cannot hold. A field that went
    // through floating point would show a last digit of 2 instead of 3.
    coins.SetValueWithoutNotify(9007199254740993);

    Add<Toggle>(left, "", "Sound").SetValueWithoutNotify(true);
    Add<Toggle>(left, "", "Music");
    Add<Slider>(left, "", 0.0f, 100.0f).SetValueWithoutNotify(60);

    Element& right = Add<Element>(demo, "column");
    auto& list = Add<ScrollView>(right, "list");
    for (int i = 1; i <= 9; ++i) Add<Label>(list, "list-row", "Row " + std::to_string(i) + " of the scroll view");
    Element& shapes = Add<Element>(right, "shapes");
    shapes.GenerateVisualContent().Subscribe(PaintShapes);
    Element& boxes = Add<Element>(right, "boxes");
    for (const char* cls : {"", "faded", "turned", "grown"}) Add<Element>(boxes, "box").AddClass(cls);

    panel.Update();
    // Scrolling, focus and selection wait until the finished tree has had one update, since a
    // scroll range depends on the size of laid-out content.
    list.SetScrollOffset({0, 30});
    name.Focus();
    name.SelectRange(4, 13);  // "Thornbury" selected
}

}  // namespace

int main(int argc, char** argv) {
    std::string file = "ui-demo.png";
    float scale = 2;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--scale" && i + 1 < argc) scale = std::strtof(argv[++i], nullptr);
        else if (!arg.empty() && arg[0] != '-') file = arg;
        else {
            std::fprintf(stderr, "usage: ui-demo [FILE.png] [--scale S]\n");
            return 2;
        }
    }
    // Written as a negated range so that NaN fails too, as every comparison with it is false. Text
    // that is no number gives 0 from strtof and is also refused.
    if (!(scale > 0 && scale <= 8)) {
        std::fprintf(stderr, "The scale must be above 0 and at most 8.\n");
        return 2;
    }
    try {
        Engine::WindowOptions options;
        // The window is there for its graphics context. The picture goes to a separate texture, so
        // 64 x 64 does not limit it.
        options.headless = true;
        options.width = 64;
        options.height = 64;
        Engine::Window window(options);
        window.MakeCurrent();
        int code = 0;
        {
            // The inner block destroys the panel and the render texture before the renderer's
            // resources are released, while the window and its context still exist. At the default
            // scale of 2 the texture is 1000 x 720.
            Panel panel;
            panel.SetScale(scale);
            panel.SetPixelSize({500 * scale, 360 * scale});
            Build(panel);
            auto target = Engine::Render::RenderTexture::Create(int(500 * scale), int(360 * scale));
            Gl::RenderToTexture(panel, *target);
            const Engine::RgbaImage image = Engine::Render::Renderer::Capture(*target);
            if (image.WritePng(file)) {
                std::printf("Wrote %s (%d x %d)\n", file.c_str(), image.width, image.height);
            } else {
                std::fprintf(stderr, "Could not write %s.\n", file.c_str());
                code = 1;
            }
        }
        Engine::Render::Renderer::ReleaseGpuResources();
        return code;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ui-demo: %s\n", e.what());
        return 1;
    }
}
