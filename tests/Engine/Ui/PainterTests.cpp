// The vector painter's tessellation, judged by the coverage its triangles give sample points.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "Engine/Ui/Painter2D.h"

namespace {

using namespace Engine::Ui;

// How much of a point the mesh covers: the alpha of every triangle holding it, composited.
float Coverage(const Mesh2D& mesh, Vec2 p) {
    float clear = 1;
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const auto& a = mesh.vertices[mesh.indices[t]];
        const auto& b = mesh.vertices[mesh.indices[t + 1]];
        const auto& c = mesh.vertices[mesh.indices[t + 2]];
        const float det = (b.position.y - c.position.y) * (a.position.x - c.position.x) +
                          (c.position.x - b.position.x) * (a.position.y - c.position.y);
        if (std::abs(det) < 1e-12f) continue;
        const float wa = ((b.position.y - c.position.y) * (p.x - c.position.x) +
                          (c.position.x - b.position.x) * (p.y - c.position.y)) / det;
        const float wb = ((c.position.y - a.position.y) * (p.x - c.position.x) +
                          (a.position.x - c.position.x) * (p.y - c.position.y)) / det;
        const float wc = 1 - wa - wb;
        if (wa < 0 || wb < 0 || wc < 0) continue;
        auto alpha = [](uint32_t color) { return float(color >> 24) / 255.0f; };
        clear *= 1 - (wa * alpha(a.color) + wb * alpha(b.color) + wc * alpha(c.color));
    }
    return 1 - clear;
}

class PainterTest : public ::testing::Test {
protected:
    // Paints with a fresh painter at one pixel per point and returns the mesh.
    const Mesh2D& Paint(const std::function<void(Painter2D&)>& draw) {
        mesh.Clear();
        Painter2D painter(mesh, 1);
        draw(painter);
        return mesh;
    }
    float At(float x, float y) const { return Coverage(mesh, {x, y}); }

    static void Square(Painter2D& p, float x0, float y0, float x1, float y1) {
        p.MoveTo({x0, y0});
        p.LineTo({x1, y0});
        p.LineTo({x1, y1});
        p.LineTo({x0, y1});
        p.ClosePath();
    }

    Mesh2D mesh;
};

TEST_F(PainterTest, ConvexFillIsSolidInsideHalfCoveredOnItsEdgeAndClearOutside) {
    Paint([](Painter2D& p) {
        Square(p, 10, 10, 90, 90);
        p.Fill();
    });
    EXPECT_FLOAT_EQ(At(50.3f, 50.6f), 1);
    EXPECT_NEAR(At(10, 50.4f), 0.5f, 0.02f);   // a pixel centred on the edge
    EXPECT_NEAR(At(90.25f, 50.4f), 0.25f, 0.02f);
    EXPECT_FLOAT_EQ(At(91.1f, 50.4f), 0);
    // Fanned directly: the outline's four corners twice (inside and outside the fringe).
    EXPECT_EQ(mesh.vertices.size(), 8u);
    EXPECT_EQ(mesh.indices.size(), 3u * (2 + 8));
}

TEST_F(PainterTest, NonZeroFillKeepsAHoleOfOppositeWindingAndFillsOneOfTheSameWinding) {
    struct Case {
        const char* name;
        bool reverseInner;
        float centre;
    };
    for (const Case& c : {Case{"opposite winding: hole", true, 0}, Case{"same winding: filled", false, 1}}) {
        SCOPED_TRACE(c.name);
        Paint([&](Painter2D& p) {
            Square(p, 10, 10, 90, 90);
            if (c.reverseInner) Square(p, 30, 70, 70, 30);
            else Square(p, 30, 30, 70, 70);
            p.Fill();
        });
        EXPECT_FLOAT_EQ(At(50.3f, 50.6f), c.centre);
        EXPECT_FLOAT_EQ(At(20.3f, 50.6f), 1);
        EXPECT_FLOAT_EQ(At(95.3f, 50.6f), 0);
        if (c.reverseInner) {
            EXPECT_NEAR(At(30, 50.4f), 0.5f, 0.02f);  // the hole's edge is anti-aliased too
        }
    }
}

TEST_F(PainterTest, SelfIntersectingStarFillsItsCentreWithoutSeamsInside) {
    // A pentagram drawn in one line: its centre is wound twice, so the non-zero rule fills it.
    Paint([](Painter2D& p) {
        for (int i = 0; i < 5; ++i) {
            const float a = (-90.0f + float(i) * 144.0f) * 3.14159265f / 180.0f;
            const Vec2 point{50 + 40 * std::cos(a), 50 + 40 * std::sin(a)};
            if (i == 0) p.MoveTo(point);
            else p.LineTo(point);
        }
        p.ClosePath();
        p.fillColor = Color::Rgba(1, 0, 0, 0.5f);
        p.Fill();
    });
    // Translucent, so a fringe left on an inner edge would show as a darker seam.
    EXPECT_NEAR(At(50.3f, 50.6f), 0.5f, 0.01f);
    EXPECT_NEAR(At(50.3f, 25.2f), 0.5f, 0.01f);  // inside the top point
    EXPECT_NEAR(At(50.3f, 38.2f), 0.5f, 0.01f);  // where two edges cross the middle line
    EXPECT_FLOAT_EQ(At(15.3f, 15.6f), 0);
}

TEST_F(PainterTest, ArcsTurnInTheirDirectionAndWrapLikeACanvas) {
    const float r = 40;
    auto on = [&](float degrees) {  // a point well inside the circle at that angle
        const float a = degrees * 3.14159265f / 180.0f;
        return At(50 + 0.9f * r * std::cos(a) + 0.01f, 50 + 0.9f * r * std::sin(a) + 0.02f);
    };
    struct Case {
        const char* name;
        float start, end;
        ArcDirection direction;
        float covered, uncovered;  // angles
    };
    const Case cases[] = {
        {"clockwise 0 to 90 passes down-right", 0, 90, ArcDirection::Clockwise, 45, 225},
        {"counter-clockwise 0 to 90 goes the long way", 0, 90, ArcDirection::CounterClockwise, 225, 45},
        {"counter-clockwise -90 to -270 is the left half", -90, -270, ArcDirection::CounterClockwise, 180, 0},
        {"clockwise 180 to 360 is the top half", 180, 360, ArcDirection::Clockwise, 270, 90},
        {"clockwise 0 to -90 wraps to three quarters", 0, -90, ArcDirection::Clockwise, 135, 315},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Paint([&](Painter2D& p) {
            p.Arc({50, 50}, r, c.start, c.end, c.direction);
            p.Fill();
        });
        EXPECT_FLOAT_EQ(on(c.covered), 1);
        EXPECT_FLOAT_EQ(on(c.uncovered), 0);
    }
    Paint([&](Painter2D& p) {
        p.Arc({50, 50}, r, 0, 360);
        p.Fill();
    });
    for (float a : {0.0f, 90.0f, 180.0f, 270.0f}) EXPECT_FLOAT_EQ(on(a), 1) << a;
    EXPECT_NEAR(At(50 + r, 50.3f), 0.5f, 0.05f);

    // A whole circle alone on its path takes a shortcut; its edge must match the general way's,
    // here the same outline with a line back to its start.
    for (float radius : {40.0f, 3.0f, 1.0f}) {
        SCOPED_TRACE(radius);
        std::vector<float> whole, general;
        auto probe = [&](std::vector<float>& out) {
            for (int i = 0; i < 16; ++i) {
                const float a = float(i) * 0.3927f + 0.05f;
                for (float d : {-1.0f, -0.4f, 0.0f, 0.4f, 1.0f})
                    out.push_back(At(50 + (radius + d) * std::cos(a), 50 + (radius + d) * std::sin(a)));
            }
        };
        Paint([&](Painter2D& p) {
            p.Arc({50, 50}, radius, 0, 360);
            p.Fill();
        });
        probe(whole);
        Paint([&](Painter2D& p) {
            p.Arc({50, 50}, radius, 0, 360);
            p.LineTo({50 + radius, 50});
            p.Fill();
        });
        probe(general);
        for (size_t i = 0; i < whole.size(); ++i) EXPECT_NEAR(whole[i], general[i], 0.002f) << i;
    }
}

TEST_F(PainterTest, StrokeCapsEndTheLineFlatOrRound) {
    for (LineCap cap : {LineCap::Butt, LineCap::Round}) {
        SCOPED_TRACE(cap == LineCap::Butt ? "butt" : "round");
        Paint([&](Painter2D& p) {
            p.lineWidth = 10;
            p.lineCap = cap;
            p.MoveTo({20, 50});
            p.LineTo({80, 50});
            p.Stroke();
        });
        EXPECT_FLOAT_EQ(At(50.3f, 53.6f), 1);
        EXPECT_FLOAT_EQ(At(50.3f, 56.6f), 0);
        EXPECT_FLOAT_EQ(At(78.3f, 50.6f), 1);
        EXPECT_FLOAT_EQ(At(83.3f, 50.6f), cap == LineCap::Round ? 1 : 0);
        EXPECT_FLOAT_EQ(At(16.7f, 50.6f), cap == LineCap::Round ? 1 : 0);
        EXPECT_FLOAT_EQ(At(84.1f, 54.2f), 0);  // beyond the cap's circle
    }
}

TEST_F(PainterTest, StrokeJoinsFollowTheJoinAndTheMiterLimit) {
    // A "^": the miter tip stands 11.18 above the vertex at (50, 20), the bevel 2.24, the round 5.
    struct Case {
        const char* name;
        LineJoin join;
        float miterLimit;
        float at11, at6, at4;  // coverage 11, 6 and 4 points above the vertex
    };
    const Case cases[] = {
        {"miter", LineJoin::Miter, 10, 1, 1, 1},
        {"miter over its limit bevels", LineJoin::Miter, 2, 0, 0, 0},
        {"bevel", LineJoin::Bevel, 10, 0, 0, 0},
        {"round", LineJoin::Round, 10, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Paint([&](Painter2D& p) {
            p.lineWidth = 10;
            p.lineJoin = c.join;
            p.miterLimit = c.miterLimit;
            p.MoveTo({20, 80});
            p.LineTo({50, 20});
            p.LineTo({80, 80});
            p.Stroke();
        });
        EXPECT_FLOAT_EQ(At(50.2f, 20 - 9.6f), c.at11);
        EXPECT_FLOAT_EQ(At(50.2f, 20 - 6), c.at6);
        EXPECT_FLOAT_EQ(At(50.2f, 20 - 4), c.at4);
        EXPECT_FLOAT_EQ(At(50.2f, 24.3f), 1);   // the inside of the corner
        EXPECT_FLOAT_EQ(At(50.2f, 40.3f), 0);   // below the corner, between the legs
    }
}

TEST_F(PainterTest, ClosedStrokeIsARingAndTranslucentJoinsDoNotOverlap) {
    Paint([](Painter2D& p) {
        p.lineWidth = 10;
        p.strokeColor = Color::Rgba(0, 0, 1, 0.5f);
        Square(p, 20, 20, 80, 80);
        p.Stroke();
    });
    EXPECT_FLOAT_EQ(At(50.3f, 50.6f), 0);            // the inside stays open
    EXPECT_NEAR(At(20.3f, 50.6f), 0.5f, 0.01f);      // on the side
    EXPECT_NEAR(At(18.3f, 18.6f), 0.5f, 0.01f);      // the mitred corner, covered once
    EXPECT_FLOAT_EQ(At(14.3f, 50.6f), 0);
}

TEST_F(PainterTest, LinesThinnerThanAPixelAreFainterInstead) {
    Paint([](Painter2D& p) {
        p.lineWidth = 0.5f;
        p.MoveTo({10, 50});
        p.LineTo({90, 50});
        p.Stroke();
    });
    // One pixel wide at half strength: a tent that peaks at 0.5 on the line.
    EXPECT_NEAR(At(50.3f, 50.05f), 0.475f, 0.02f);
    EXPECT_NEAR(At(50.3f, 50.55f), 0.225f, 0.02f);
    EXPECT_FLOAT_EQ(At(50.3f, 51.2f), 0);
}

TEST_F(PainterTest, CubicCurvesFollowTheCurve) {
    // A circle of radius 40 from four cubic quarters.
    Paint([](Painter2D& p) {
        const float k = 0.5522848f * 40;
        p.MoveTo({90, 50});
        p.BezierCurveTo({90, 50 + k}, {50 + k, 90}, {50, 90});
        p.BezierCurveTo({50 - k, 90}, {10, 50 + k}, {10, 50});
        p.BezierCurveTo({10, 50 - k}, {50 - k, 10}, {50, 10});
        p.BezierCurveTo({50 + k, 10}, {90, 50 - k}, {90, 50});
        p.Fill();
    });
    const float d = 40 / std::sqrt(2.0f);
    EXPECT_NEAR(At(50 + d + 0.3f, 50 + d - 0.3f), 0.5f, 0.1f);  // on the curve, off its vertices
    EXPECT_FLOAT_EQ(At(50 + d - 1.5f, 50 + d - 1.5f), 1);
}

TEST_F(PainterTest, DegenerateInputDrawsNothingAndNeverFails) {
    const float nan = std::nanf("");
    const std::pair<const char*, std::function<void(Painter2D&)>> cases[] = {
        {"empty path", [](Painter2D& p) { p.Fill(); p.Stroke(); }},
        {"a line has no area", [](Painter2D& p) { p.MoveTo({0, 0}); p.LineTo({50, 50}); p.Fill(); }},
        {"zero width", [](Painter2D& p) { p.lineWidth = 0; p.MoveTo({0, 0}); p.LineTo({50, 50}); p.Stroke(); }},
        {"NaN width", [&](Painter2D& p) { p.lineWidth = nan; p.MoveTo({0, 0}); p.LineTo({50, 50}); p.Stroke(); }},
        {"transparent", [](Painter2D& p) { p.fillColor = Color{}; Square(p, 0, 0, 9, 9); p.Fill(); }},
        {"NaN points", [&](Painter2D& p) { p.MoveTo({nan, 0}); p.LineTo({0, nan}); p.Arc({nan, 1}, 5, 0, 360); p.Fill(); p.Stroke(); }},
        {"negative radius", [](Painter2D& p) { p.Arc({50, 50}, -5, 0, 360); p.Fill(); }},
        {"zero radius", [](Painter2D& p) { p.Arc({50, 50}, 0, 0, 360); p.Fill(); p.Stroke(); }},
        {"a single point", [](Painter2D& p) { p.lineCap = LineCap::Round; p.MoveTo({5, 5}); p.LineTo({5, 5}); p.Stroke(); }},
    };
    for (const auto& [name, draw] : cases) {
        Paint(draw);
        EXPECT_TRUE(mesh.vertices.empty() && mesh.indices.empty()) << name;
    }
}

TEST_F(PainterTest, HugeShapesStayBoundedAndFinite) {
    Paint([](Painter2D& p) {
        p.Arc({0, 0}, 1e30f, 0, 360);
        p.Fill();
        p.lineWidth = 1e30f;
        p.lineJoin = LineJoin::Round;
        p.Stroke();
    });
    EXPECT_LT(mesh.vertices.size(), 20000u);
    for (const auto& v : mesh.vertices) ASSERT_TRUE(std::isfinite(v.position.x) && std::isfinite(v.position.y));
}

TEST(PackPremultipliedTest, ScalesColourByAlphaAndClampsOutOfRange) {
    EXPECT_EQ(PackPremultiplied(Color::Rgba(1, 0.5f, 0, 0.5f)), 0x80004080u);
    EXPECT_EQ(PackPremultiplied(Color::Rgba(2, -1, std::nanf(""), 1)), 0xFF0000FFu);
}

}  // namespace
