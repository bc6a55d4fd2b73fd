// Panels drawn by the OpenGL ES back end into a hidden window, probed pixel by pixel.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "Engine/App/Window.h"
#include "Engine/Render/Renderer.h"
#include "Engine/Render/RenderTexture.h"
#include "Engine/Render/Texture.h"
#include "Engine/Ui/DrawList.h"
#include "Engine/Ui/Gl/PanelRenderer.h"
#include "Engine/Ui/Label.h"
#include "Engine/Ui/PaintContext.h"
#include "Engine/Ui/ScrollView.h"
#include "Engine/Ui/Toggle.h"
#include "Engine/Ui/Panel.h"
#include "Engine/Ui/StyleSheet.h"

namespace {

using namespace Engine;
using namespace Engine::Ui;

using Rgb = std::array<int, 3>;

// Lays out a panel, draws it into a hidden 160 x 120 window and reads the pixels back, so that
// tests can compare single pixels with expected colours. The window and its GL context are shared
// by the whole suite, while each test gets a fresh panel with a white root. A test adds styles and
// elements, calls Draw, which updates, draws and reads in that order, and probes the image with
// Near. Probe coordinates count from the top left, like the style sheets' lengths.
class RenderTest : public ::testing::Test {
protected:
    static constexpr int Width = 160, Height = 120;

    static void SetUpTestSuite() {
        WindowOptions options;
        options.headless = true;
        options.width = Width;
        options.height = Height;
        window = std::make_unique<Window>(options);
        // GL calls act on the thread's current context, so this has to precede any drawing or
        // texture creation.
        window->MakeCurrent();
    }
    static void TearDownTestSuite() {
        // The GPU objects go first, because deleting them needs the context that dies with the
        // window.
        Render::Renderer::ReleaseGpuResources();
        window.reset();
    }

    RenderTest() {
        panel.SetPixelSize({float(Width), float(Height)});
        // An opaque white base gives uncovered pixels a known colour: a probe that reads white
        // found nothing drawn there.
        panel.Root().Style().Set(Prop::BackgroundColor, Color::Rgba(1, 1, 1));
    }

    void Css(std::string_view text) { panel.Root().AddStyleSheet(StyleSheet::Parse(text, "test.css")); }
    Element& Add(std::string name) { return panel.Root().Add(std::make_shared<Element>(std::move(name))); }

    // Draws the panel into the window and reads it back.
    RgbaImage Draw() {
        // Update has to come before drawing, so that styles or values changed since the last draw
        // reach the picture.
        panel.Update();
        Gl::DrawPanel(panel);
        return window->ReadPixels();
    }

    static Rgb At(const RgbaImage& image, int x, int y) {
        const auto p = image.Pixel(x, y);
        return {p[0], p[1], p[2]};
    }

    // Compares channel by channel and stops at the first one off by more than the tolerance. The
    // message carries the position and both colours, as a bare false would not show what was read.
    // The default of 3 absorbs rounding in blending.
    static ::testing::AssertionResult Near(const RgbaImage& image, int x, int y, Rgb expected, int tolerance = 3) {
        const Rgb actual = At(image, x, y);
        for (size_t c = 0; c < 3; ++c)
            if (std::abs(actual[c] - expected[c]) > tolerance)
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is (" << actual[0] << ", "
                                                     << actual[1] << ", " << actual[2] << "), not within " << tolerance
                                                     << " of (" << expected[0] << ", " << expected[1] << ", "
                                                     << expected[2] << ")";
        return ::testing::AssertionSuccess();
    }

    static constexpr Rgb white{255, 255, 255}, red{255, 0, 0}, blue{0, 0, 255}, black{0, 0, 0};

    static inline std::unique_ptr<Window> window;
    // The clock stands still at 0, so no time passes for the panel between two draws of a test.
    Panel panel{[] { return int64_t(0); }};
};

TEST_F(RenderTest, RoundedBorderedBoxHasItsFillBorderCornersAndSoftEdges) {
    // Width and height include the border: the box spans x 10 to 110 and y 10 to 90, with the
    // bottom border at 86 to 90. The outer radius of 20 leaves an inner one of 16.
    Css("#box { position: absolute; left: 10px; top: 10px; width: 100px; height: 80px;"
        " background-color: #ff0000; border-width: 4px; border-color: #0000ff; border-radius: 20px; }");
    Add("box");
    const RgbaImage image = Draw();
    EXPECT_TRUE(Near(image, 60, 50, red));    // inside
    EXPECT_TRUE(Near(image, 11, 50, blue));   // left border
    EXPECT_TRUE(Near(image, 60, 88, blue));   // bottom border
    EXPECT_TRUE(Near(image, 5, 50, white));   // outside
    // About 25 pixels from the corner's centre at (30, 30), beyond the outer radius of 20.
    EXPECT_TRUE(Near(image, 12, 12, white));  // cut off by the corner's curve
    EXPECT_TRUE(Near(image, 17, 17, blue));   // the corner's border, 18 pixels from its centre at (30, 30)
    // About 8 pixels from the same centre, well within the inner radius of 16.
    EXPECT_TRUE(Near(image, 24, 24, red));    // inside the inner curve
    // The outer edge at x = 10 is anti-aliased: the pixel across it half blue over white.
    EXPECT_TRUE(Near(image, 9, 50, white, 6));
    const Rgb edge = At(image, 10, 50);
    EXPECT_TRUE(edge[0] < 250 || edge[2] > 250) << edge[0];
}

TEST_F(RenderTest, BordersOfDifferentSidesMeetAlongTheCornerDiagonal) {
    // With equal widths the two borders share the square from (20, 20) to (30, 30), split at 45
    // degrees. A pixel there takes the colour of the side it is nearer to: (22, 26) is 2 from the
    // left edge and 6 from the top, so it is red.
    Css("#box { position: absolute; left: 20px; top: 20px; width: 60px; height: 60px;"
        " border-left-width: 10px; border-top-width: 10px; border-left-color: #ff0000; border-top-color: #0000ff; }");
    Add("box");
    const RgbaImage image = Draw();
    EXPECT_TRUE(Near(image, 22, 26, red));   // below the diagonal from (20, 20) to (30, 30)
    EXPECT_TRUE(Near(image, 26, 22, blue));  // above it
    EXPECT_TRUE(Near(image, 50, 50, white)); // no fill
}

TEST_F(RenderTest, TextDrawsInTwoSizesInItsColour) {
    Css("Label { position: absolute; left: 4px; color: #c00000; white-space: nowrap; }");
    auto& small = panel.Root().Add(std::make_shared<Label>("Hamlet"));
    small.Style().Set(Prop::FontSize, 12.f);
    small.Style().Set(Prop::Top, 4.f);
    auto& large = panel.Root().Add(std::make_shared<Label>("Hamlet"));
    large.Style().Set(Prop::FontSize, 36.f);
    large.Style().Set(Prop::Top, 40.f);
    const RgbaImage image = Draw();

    // The rows that hold ink within each label's band, and the strongest ink.
    auto ink = [&](int top, int bottom) {
        int first = -1, last = -1, darkest = 255 * 3;
        Rgb strongest{};
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < Width; ++x) {
                const Rgb p = At(image, x, y);
                const int sum = p[0] + p[1] + p[2];
                // White sums to 765, so a pixel counts as ink below 705. Fainter anti-aliased
                // fringes would otherwise stretch the measured height.
                if (sum < 3 * 255 - 60) {
                    if (first < 0) first = y;
                    last = y;
                }
                if (sum < darkest) {
                    darkest = sum;
                    strongest = p;
                }
            }
        return std::tuple{first, last, strongest};
    };
    // Row 38 parts the bands: the small label starts at 4 and the large one at 40.
    const auto [smallTop, smallBottom, smallInk] = ink(0, 38);
    const auto [largeTop, largeBottom, largeInk] = ink(38, Height);
    ASSERT_GE(smallTop, 4);
    ASSERT_GE(largeTop, 40);
    // Both rows are inclusive, hence the + 1: ink from row 5 to row 13 is 9 rows high.
    const float ratio = float(largeBottom - largeTop + 1) / float(smallBottom - smallTop + 1);
    EXPECT_NEAR(ratio, 3, 0.5);  // "H" and "l" stand as tall as the cap height: three times the size
    EXPECT_TRUE(Near(image, 0, 0, white));
    // 192 is the 0xc0 of the style. Large glyphs have strokes wide enough for some pixel to be
    // fully covered, so the text colour must show nearly unmixed.
    for (const Rgb& p : {largeInk})
        EXPECT_TRUE(std::abs(p[0] - 192) <= 8 && p[1] <= 8 && p[2] <= 8) << p[0] << " " << p[1] << " " << p[2];
    EXPECT_GE(smallInk[0], 150);  // small glyphs still reach the text colour's red
}

TEST_F(RenderTest, PaintedStarStrokesWithMiterOrRoundJoinsAndFillsItsCentre) {
    // Two stars side by side; tip 0 points straight up.
    Css("Element.star { position: absolute; top: 0px; width: 80px; height: 120px; }");
    auto star = [&](float left, LineJoin join) {
        Element& e = Add(join == LineJoin::Miter ? "miter" : "round");
        e.AddClass("star");
        e.Style().Set(Prop::Left, left);
        // The callback runs during a later update, after this lambda has returned, so the join is
        // captured by value.
        e.GenerateVisualContent().Subscribe([join](PaintContext& c) {
            Painter2D& p = c.Painter();
            p.BeginPath();
            for (int i = 0; i < 10; ++i) {
                // Angles start at -90 degrees, which is up because y grows downwards: point 0 is
                // (40, 60 - 30) = (40, 30). Steps of 36 degrees alternate between radius 30 for
                // tips and 12 for notches.
                const float a = (-90.0f + 36.0f * float(i)) * 3.14159265f / 180.0f;
                const float r = i % 2 == 0 ? 30.0f : 12.0f;
                const Vec2 point{40 + r * std::cos(a), 60 + r * std::sin(a)};
                if (i == 0) p.MoveTo(point);
                else p.LineTo(point);
            }
            // Closing the path gives tip 0 a real join. Left open, the outline would start and end
            // there with two loose ends, and the probes at that tip would not test the join.
            p.ClosePath();
            p.fillColor = Color::Rgba(1, 0, 0);
            // The fill comes before the stroke, whose inner 3 pixels would otherwise be painted
            // over in red.
            p.Fill();
            p.strokeColor = Color::Rgba(0, 0, 1);
            p.lineWidth = 6;
            p.lineJoin = join;
            // These tips need a miter of about 3 line widths, so a limit of 10 keeps them pointed.
            // A limit below that would cut them off.
            p.miterLimit = 10;
            p.Stroke();
        });
    };
    star(0, LineJoin::Miter);
    star(80, LineJoin::Round);
    const RgbaImage image = Draw();
    // The top tip is at (40, 30): its miter reaches 3 / sin(18°) = 9.7 pixels above, a round join 3.
    EXPECT_TRUE(Near(image, 40, 30 - 6, blue, 40));
    // The round join ends around y 27, so the same height above the second star is still
    // background.
    EXPECT_TRUE(Near(image, 120, 30 - 6, white, 10));
    EXPECT_TRUE(Near(image, 120, 30 - 2, blue, 60));
    for (int x : {40, 120}) {
        EXPECT_TRUE(Near(image, x, 60, red)) << x;       // the filled centre
        EXPECT_TRUE(Near(image, x, 33, blue, 30)) << x;  // on the stroke just inside the tip
        EXPECT_TRUE(Near(image, x - 30, 30, white)) << x;
    }
}

TEST_F(RenderTest, OpacityBlendsAndScaleGrowsAboutTheCentre) {
    Css("#faded { position: absolute; left: 10px; top: 10px; width: 40px; height: 40px; background-color: #000000;"
        " opacity: 0.5; }"
        " #grown { position: absolute; left: 90px; top: 30px; width: 20px; height: 20px; background-color: #0000ff;"
        " scale: 2; }");
    Add("faded");
    Add("grown");
    const RgbaImage image = Draw();
    // Half of black over white is 127.5, and the tolerance accepts either rounding.
    EXPECT_TRUE(Near(image, 30, 30, {128, 128, 128}, 3));
    // The 20-point square centred on (100, 40) covers 80..120 by 20..60 once doubled.
    EXPECT_TRUE(Near(image, 82, 22, blue));
    EXPECT_TRUE(Near(image, 118, 58, blue));
    EXPECT_TRUE(Near(image, 78, 40, white));
    EXPECT_TRUE(Near(image, 100, 62, white));
}

TEST_F(RenderTest, OverflowHiddenClipsChildrenToTheParent) {
    // In the window the parent covers 20 to 60 both ways, and the child x 0 to 100 and y 30 to 50.
    // The probes at x 15 and 65 lie in the child but outside the parent, so they are red if
    // clipping fails.
    Css("#clip { position: absolute; left: 20px; top: 20px; width: 40px; height: 40px; overflow: hidden; }"
        " #wide { position: absolute; left: -20px; top: 10px; width: 100px; height: 20px; background-color: #ff0000; }");
    Element& clip = Add("clip");
    clip.Add(std::make_shared<Element>("wide"));
    const RgbaImage image = Draw();
    EXPECT_TRUE(Near(image, 40, 40, red));
    EXPECT_TRUE(Near(image, 15, 40, white));
    EXPECT_TRUE(Near(image, 65, 40, white));
}

TEST_F(RenderTest, AScrolledViewShowsOnlyWhatLiesInItsViewport) {
    // Without flex-shrink: 0 the three rows could be squeezed into the 40-point view, leaving
    // nothing to scroll.
    Css(".sv { position: absolute; left: 20px; top: 20px; width: 60px; height: 40px; }"
        " .row { height: 30px; flex-shrink: 0; } #a { background-color: #ff0000; } #b { background-color: #0000ff; }"
        " #c { background-color: #000000; }");
    auto& view = panel.Root().Add(std::make_shared<ScrollView>());
    view.AddClass("sv");
    // A hidden scroller keeps the probes clear of its own drawing.
    view.SetVerticalScrollerVisibility(ScrollerVisibility::Hidden);
    for (const char* name : {"a", "b", "c"}) view.Add(std::make_shared<Element>(name)).AddClass("row");
    // The layout must exist before scrolling: 90 points of rows in a view of 40 leave 50 to
    // scroll, so an offset of 35 is within range.
    panel.Update();
    view.SetScrollOffset({0, 35});  // b from -5 to 25 in the view, c from 25 to 55
    const RgbaImage image = Draw();
    // Window y 22 is 2 into the view and 37 into the content, which is row b (30 to 60). Window y
    // 50 is content 65, in row c.
    EXPECT_TRUE(Near(image, 50, 22, blue));
    EXPECT_TRUE(Near(image, 50, 50, black));
    EXPECT_TRUE(Near(image, 50, 57, black));
    EXPECT_TRUE(Near(image, 50, 17, white)) << "b above the viewport is cut";
    EXPECT_TRUE(Near(image, 50, 63, white)) << "c below the viewport is cut";
    EXPECT_TRUE(Near(image, 85, 50, white));
}

TEST_F(RenderTest, AToggleShowsItsCheckmarkOnlyWhileChecked) {
    Css(".ui-toggle { position: absolute; left: 10px; top: 10px; }");
    auto& toggle = panel.Root().Add(std::make_shared<Toggle>());
    // These colours come from the toggle's default styles, as the sheet above only positions it. A
    // change to those defaults has to be matched here.
    const Rgb grey{0x8c, 0x8c, 0x8c}, checkmark{0x3a, 0x78, 0xe0};
    RgbaImage image = Draw();
    EXPECT_TRUE(Near(image, 18, 18, white)) << "off";
    EXPECT_TRUE(Near(image, 10, 18, grey)) << "the box's border";
    toggle.SetValue(true);
    // The same panel is drawn again, so this also checks that a new value makes the toggle
    // repaint.
    image = Draw();
    EXPECT_TRUE(Near(image, 18, 18, checkmark)) << "on";
    EXPECT_TRUE(Near(image, 15, 15, checkmark));
    EXPECT_TRUE(Near(image, 12, 18, white)) << "inside the box's padding";
    EXPECT_TRUE(Near(image, 10, 18, grey));
    toggle.SetValue(false);
    image = Draw();
    EXPECT_TRUE(Near(image, 18, 18, white)) << "off again";
}

TEST_F(RenderTest, BackgroundImagesStretchOverTheBoxInsideItsBorders) {
    auto image = Render::Texture::Create(2, 2, Render::TextureFormat::RGBA8);
    // Point filtering keeps each texel a flat quarter of the box. Smooth filtering would blend
    // neighbouring colours across the stretched image.
    image->SetFilter(Render::FilterMode::Point);
    const uint8_t texels[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 0, 0, 0, 0};  // top row first
    image->SetPixelData(texels);
    image->Apply();
    // Inside the 2-pixel border the image fills x 22 to 98 and y 22 to 78, so its quarters meet at
    // (60, 50) and each of the first four probes lies well within one.
    Css("#pic { position: absolute; left: 20px; top: 20px; width: 80px; height: 60px; border-width: 2px;"
        " border-color: #000000; background-color: #ffff00; }");
    Element& pic = Add("pic");
    pic.Style().Set(Prop::BackgroundImage, image);
    const RgbaImage picture = Draw();
    EXPECT_TRUE(Near(picture, 30, 30, red));
    EXPECT_TRUE(Near(picture, 90, 30, {0, 255, 0}));
    EXPECT_TRUE(Near(picture, 30, 70, blue));
    EXPECT_TRUE(Near(picture, 90, 70, {255, 255, 0}));  // a clear texel shows the background colour
    EXPECT_TRUE(Near(picture, 21, 50, black));          // the border stays

    pic.Style().Set(Prop::Opacity, 0.5f);  // the picture fades with its box, over the white root
    const RgbaImage faded = Draw();
    // The box fades as one picture: red at half over white gives (255, 128, 128). If image and
    // background faded separately, the yellow would shine through and the blue channel would drop
    // to about 64.
    EXPECT_TRUE(Near(faded, 30, 30, {255, 128, 128}));
    EXPECT_TRUE(Near(faded, 90, 70, {255, 255, 128}));
    EXPECT_TRUE(Near(faded, 21, 50, {128, 128, 128}));
}

TEST_F(RenderTest, PanelsRenderIntoTexturesWithATransparentBackground) {
    // Without the white root, pixels beside the box keep the target's clear alpha of 0.
    panel.Root().Style().Clear(Prop::BackgroundColor);
    Css("#box { position: absolute; left: 8px; top: 8px; width: 16px; height: 8px; background-color: #3080ff; }");
    Add("box");
    auto target = Render::RenderTexture::Create(32, 24);
    // No Update is called here: RenderToTexture takes on the target's 32 x 24 in place of the
    // fixture's size and lays the panel out itself.
    Gl::RenderToTexture(panel, *target);
    EXPECT_EQ(panel.PixelSize(), (Vec2{32, 24}));
    const RgbaImage image = Render::Renderer::Capture(*target);
    ASSERT_EQ(image.width, 32);
    EXPECT_TRUE(Near(image, 12, 10, {0x30, 0x80, 0xff}));
    // Alpha is checked apart because Near compares only red, green and blue.
    EXPECT_EQ(image.Pixel(12, 10)[3], 255);
    EXPECT_EQ(image.Pixel(2, 2)[3], 0);
}

TEST_F(RenderTest, AnUnchangedPanelDrawsTheSameAgain) {
    Css("#box { position: absolute; left: 10px; top: 10px; width: 30px; height: 30px; background-color: #0000ff; }");
    Add("box");
    Draw();
    const uint64_t version = panel.Paint().Version();
    const RgbaImage again = Draw();  // drawn from the buffers already on the GPU
    // The second draw also went through Update, so an equal version shows that nothing was painted
    // anew. The probes below make sure the picture is still complete.
    EXPECT_EQ(panel.Paint().Version(), version);
    EXPECT_TRUE(Near(again, 20, 20, blue));
    EXPECT_TRUE(Near(again, 50, 20, white));
}

}  // namespace
