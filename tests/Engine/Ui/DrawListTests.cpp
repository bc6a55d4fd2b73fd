// Painting a laid-out tree into a draw list: boxes, text, painted meshes, clipping, opacity and
// transforms, and the reuse of what did not change. No GPU involved.
#include <gtest/gtest.h>

#include <algorithm>

#include "Engine/Render/Texture.h"
#include "Engine/Ui/DrawList.h"
#include "Engine/Ui/GlyphAtlas.h"
#include "Engine/Ui/Label.h"
#include "Engine/Ui/PaintContext.h"
#include "UiTestSupport.h"

namespace {

using namespace Engine::Ui;
using UiTest::PanelTest;

class DrawListTest : public PanelTest {
protected:
    DrawListTest() {
        panel->SetPixelSize({400, 300});
        panel->SetScale(2);  // the panel is 200 x 150 points
    }

    const DrawList& Frame() {
        Tick();
        return panel->Paint();
    }

    // The pixel box around a draw list's vertices from first to last (exclusive).
    static std::array<float, 4> Bounds(const DrawList& list, size_t first, size_t last) {
        std::array<float, 4> b{1e9f, 1e9f, -1e9f, -1e9f};
        for (size_t i = first; i < last; ++i) {
            const Vec2 p = list.vertices[i].position;
            b = {std::min(b[0], p.x), std::min(b[1], p.y), std::max(b[2], p.x), std::max(b[3], p.y)};
        }
        return b;
    }

    Element& Box(Element& parent, std::string_view css) {
        Element& e = Child(parent, "box");
        Css(std::string("#box {") + std::string(css) + "}");
        return e;
    }
};

TEST_F(DrawListTest, StyledBoxIsOneInstanceInPixelsWithClampedRadiiAndFadedColours) {
    Css(".outer { opacity: 0.5; } .box { position: absolute; left: 10px; top: 20px; width: 40px; height: 20px;"
        " background-color: #ff0000; border-width: 1px 2px 3px 4px; border-color: #0000ff;"
        " border-radius: 999px 0 0 5px; opacity: 0.5; }");
    Element& outer = Child(Root(), "outer", {"outer"});
    Child(outer, "box", {"box"});
    const DrawList& list = Frame();

    ASSERT_EQ(list.boxes.size(), 1u);
    ASSERT_EQ(list.commands.size(), 1u);
    EXPECT_EQ(list.commands[0].kind, DrawCommand::Kind::Boxes);
    EXPECT_EQ(list.commands[0].clip, (ClipRect{0, 0, 400, 300}));
    const BoxInstance& b = list.boxes[0];
    EXPECT_FLOAT_EQ(b.rect[2], 40);
    EXPECT_FLOAT_EQ(b.rect[3], 20);
    EXPECT_FLOAT_EQ(b.transform[0], 2);
    EXPECT_FLOAT_EQ(b.transform[3], 2);
    EXPECT_FLOAT_EQ(b.translation[0], 20);
    EXPECT_FLOAT_EQ(b.translation[1], 40);
    // 999 + 5 on the left side must fit 20 points: both shrink by the same factor.
    EXPECT_NEAR(b.radii[0], 999 * 20.0f / 1004, 1e-3);
    EXPECT_NEAR(b.radii[3], 5 * 20.0f / 1004, 1e-3);
    EXPECT_FLOAT_EQ(b.borders[0], 4);
    EXPECT_FLOAT_EQ(b.borders[3], 3);
    EXPECT_EQ(b.fill, PackPremultiplied(Color::Rgba(1, 0, 0, 0.25f)));  // opacity multiplied down
    EXPECT_EQ(b.borderColors[1], PackPremultiplied(Color::Rgba(0, 0, 1, 0.25f)));
}

TEST_F(DrawListTest, NothingIsDrawnForHiddenOrInvisibleElements) {
    Css(".b { width: 10px; height: 10px; background-color: #00ff00; }"
        " .none { display: none; } .hidden { visibility: hidden; } .clear { opacity: 0; } .zero { scale: 0; }");
    for (const char* cls : {"none", "hidden", "clear", "zero"}) Child(Root(), cls, {"b", cls});
    Element& shown = Child(Child(Root(), "parent", {"hidden"}), "child", {"b"});
    shown.Style().Set(Prop::Visibility, Visibility::Visible);  // a visible child of a hidden parent shows
    const DrawList& list = Frame();
    EXPECT_EQ(list.boxes.size(), 1u);
}

TEST_F(DrawListTest, UnchangedTreesAreNotPaintedAgainAndMovesOnlyRegather) {
    Element& e = Box(Root(), "width: 50px; height: 50px; background-color: #123456;");
    int paints = 0;
    e.GenerateVisualContent().Subscribe([&](PaintContext& c) {
        ++paints;
        c.Painter().MoveTo({0, 0});
        c.Painter().LineTo({10, 0});
        c.Painter().LineTo({10, 10});
        c.Painter().Fill();
    });
    const uint64_t first = Frame().Version();
    const float left = Bounds(panel->Paint(), 0, panel->Paint().vertices.size())[0];
    EXPECT_EQ(paints, 1);
    EXPECT_EQ(Frame().Version(), first);  // nothing changed: the same list
    EXPECT_EQ(paints, 1);

    e.Style().Set(Prop::Translate, LengthPair{5.f, 0.f});  // moved: gathered again, not repainted
    const DrawList& moved = Frame();
    EXPECT_NE(moved.Version(), first);
    EXPECT_EQ(paints, 1);
    EXPECT_FLOAT_EQ(Bounds(moved, 0, moved.vertices.size())[0], left + 10);  // 5 points are 10 pixels
    e.MarkDirtyRepaint();
    Frame();
    EXPECT_EQ(paints, 2);
    panel->SetScale(4);  // seen at twice the resolution: painted again with a finer fringe
    Frame();
    EXPECT_EQ(paints, 3);
}

TEST_F(DrawListTest, OverflowHiddenClipsDescendantsToThePaddingBoxAndDropsWhatLiesOutside) {
    Css("#clip { position: absolute; left: 10px; top: 10px; width: 50px; height: 30px; border-width: 2px;"
        " overflow: hidden; background-color: #ffffff; }"
        " .item { position: absolute; width: 20px; height: 20px; background-color: #ff00ff; }");
    Element& clip = Child(Root(), "clip");
    Element& inside = Child(clip, "in", {"item"});
    inside.Style().Set(Prop::Left, 5.f);
    Element& outside = Child(clip, "out", {"item"});
    outside.Style().Set(Prop::Left, 100.f);
    const DrawList& list = Frame();
    ASSERT_EQ(list.boxes.size(), 2u);  // the clip's own box and the item inside
    ASSERT_EQ(list.commands.size(), 2u);
    EXPECT_EQ(list.commands[0].clip, (ClipRect{0, 0, 400, 300}));   // a box is not clipped by itself
    EXPECT_EQ(list.commands[1].clip, (ClipRect{24, 24, 92, 52}));   // inside the 2-point border
}

TEST_F(DrawListTest, ScaleAndRotationActAboutTheCentre) {
    Element& e = Box(Root(), "position: absolute; left: 20px; top: 20px; width: 40px; height: 20px;"
                              " background-color: #000000; scale: 2;");
    const DrawList& scaled = Frame();
    ASSERT_EQ(scaled.boxes.size(), 1u);
    // The centre (40, 30) points stays put: the corner moves to (0, 10) points, (0, 20) pixels.
    EXPECT_FLOAT_EQ(scaled.boxes[0].transform[0], 4);
    EXPECT_FLOAT_EQ(scaled.boxes[0].translation[0], 0);
    EXPECT_FLOAT_EQ(scaled.boxes[0].translation[1], 20);
    e.Style().Set(Prop::Rotate, 90.f);
    const BoxInstance& turned = Frame().boxes[0];
    EXPECT_NEAR(turned.transform[1], 4, 1e-5);  // x maps to +y on screen: clockwise
    EXPECT_NEAR(turned.transform[2], -4, 1e-5);
}

TEST_F(DrawListTest, LabelsDrawTheirGlyphsFromTheAtlasAtDevicePixelSize) {
    Css("Label { position: absolute; left: 10px; color: #102030; }");
    auto& small = Root().Add(std::make_shared<Label>("Hi"));
    small.Style().Set(Prop::FontSize, 10.f);
    auto& large = Root().Add(std::make_shared<Label>("Hi"));
    large.Style().Set(Prop::FontSize, 30.f);
    large.Style().Set(Prop::Top, 50.f);
    const DrawList& list = Frame();
    ASSERT_EQ(list.vertices.size(), 16u);  // two glyphs per label
    ASSERT_EQ(list.commands.size(), 1u);    // one run over the atlas
    EXPECT_EQ(list.atlas, GlyphAtlas::Shared().Texture());
    const auto a = Bounds(list, 0, 8), b = Bounds(list, 8, 16);
    EXPECT_GE(a[0], 20);  // starts at the label, in pixels
    EXPECT_NEAR((b[3] - b[1]) / (a[3] - a[1]), 3, 0.3);  // three times the font size, three times as tall
    EXPECT_GE(b[1], 100);
    for (const auto& v : list.vertices) {
        EXPECT_EQ(v.color, PackPremultiplied(Color::Rgba(0x10 / 255.0f, 0x20 / 255.0f, 0x30 / 255.0f, 1)));
        EXPECT_EQ(v.position.x, std::round(v.position.x));  // upright text sits on whole pixels
    }
}

TEST_F(DrawListTest, PaintedMeshesAndTextKeepTheOrderTheyWereDrawnIn) {
    Element& e = Box(Root(), "width: 100px; height: 40px;");
    e.GenerateVisualContent().Subscribe([](PaintContext& c) {
        auto& p = c.Painter();
        p.MoveTo({0, 0});
        p.LineTo({20, 0});
        p.LineTo({20, 20});
        p.Fill();
        c.DrawText(LayoutText("A", {}, {}), {0, 0}, 100, TextAlign::Left, Color::Rgba(0, 0, 0, 1));
        p.BeginPath();
        p.Arc({50, 20}, 10, 0, 360);
        p.Fill();
    });
    const DrawList& list = Frame();
    // One run: the triangle, the glyph quad and the circle, in that order in the index stream.
    ASSERT_EQ(list.commands.size(), 1u);
    const DrawCommand& run = list.commands[0];
    const auto& first = list.vertices[list.indices[run.first]];
    const auto& glyph = list.vertices[list.indices[run.first + 21]];  // after the triangle's fan and fringe
    const auto& last = list.vertices[list.indices[run.first + run.count - 1]];
    EXPECT_EQ(first.uv, GlyphAtlas::Shared().WhiteUv());
    EXPECT_NE(glyph.uv, GlyphAtlas::Shared().WhiteUv());
    EXPECT_GT(last.position.x, 60);  // the circle, last
}

TEST_F(DrawListTest, BackgroundImagesTravelWithTheirBoxes) {
    auto image = Engine::Render::Texture::Create(2, 2, Engine::Render::TextureFormat::RGBA8);
    Element& e = Box(Root(), "width: 20px; height: 20px;");
    e.Style().Set(Prop::BackgroundImage, image);
    const DrawList& list = Frame();
    ASSERT_EQ(list.boxes.size(), 1u);
    EXPECT_EQ(list.boxes[0].image, 1);
    EXPECT_EQ(list.boxes[0].imageOpacity, 1);
    EXPECT_EQ(list.commands[0].image, image.get());
    EXPECT_EQ(list.images, std::vector<std::shared_ptr<Engine::Render::Texture>>{image});
    Root().Style().Set(Prop::Opacity, 0.5f);
    e.Style().Set(Prop::Opacity, 0.5f);
    EXPECT_FLOAT_EQ(Frame().boxes[0].imageOpacity, 0.25f) << "multiplied down, as the colours are";
}

TEST_F(DrawListTest, AFullGlyphAtlasStartsAgainAndTheListIsRebuilt) {
    Root().Add(std::make_shared<Label>("Atlas"));
    const uint64_t before = Frame().Version();
    GlyphAtlas::Shared().Reset(false);  // as another panel's overflow would
    const DrawList& after = panel->Paint();
    EXPECT_NE(after.Version(), before);
    EXPECT_EQ(after.atlas, GlyphAtlas::Shared().Texture());
    EXPECT_EQ(after.vertices.size(), 20u);
}

}  // namespace
