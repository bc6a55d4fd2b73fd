#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Client/Settings/CameraSettings.h"
#include "Client/Settings/CitySettings.h"
#include "Client/Settings/TerrainSettings.h"

namespace {

using namespace Fernvale::Client::Settings;
using Style = TerrainSettings::GroundStyle;

// Distinct values everywhere, so a swapped or misplaced component shows.
TerrainSettings Distinct(Style style) {
    TerrainSettings s;
    s.groundStyle = style;
    s.detailStrength = 0.7f;
    s.painted.tilesPerRepeat = 3.5f;
    s.tufts = {2.5f, 0.61f, 0.33f, 0.05f, 2, 0.44f};
    s.clover = {4.5f, 0.51f, 0.21f, 0.31f, 0.41f};
    s.lawn = {6.0f, 0.11f, 0.12f};
    s.brush = {2.2f, 4.4f, 0.66f, 0.14f, 0.19f};
    return s;
}

TEST(TerrainSettings, DetailVectorsCarryTheChosenStyle) {
    struct Case {
        Style style;
        glm::vec4 a, b, c;
    };
    const Case cases[] = {
        {Style::Flat, {0.7f, 1, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {Style::Painted, {0.7f, 1, 0, 0}, {0, 0, 0, 0}, {0, 0, 3.5f, 0}},
        {Style::Tufts, {0.7f, 2.5f, 0.61f, 0.33f}, {0.44f, 0, 0, 0}, {0.05f, 2, 0, 0}},
        {Style::Clover, {0.7f, 4.5f, 0.51f, 0.21f}, {0.41f, 0.31f, 0, 0}, {0, 0, 0, 0}},
        {Style::Lawn, {0.7f, 1, 0, 0}, {0.12f, 0.11f, 6.0f, 0}, {0, 0, 0, 0}},  // the lawn's size travels in b
        {Style::Brush, {0.7f, 2.2f, 0, 0}, {0.19f, 0.14f, 0, 4.4f}, {0, 0, 0, 0.66f}},
        {static_cast<Style>(9), {0.7f, 1, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},  // unknown: flat
    };
    for (const auto& c : cases) {
        glm::vec4 a(9), b(9), d(9);
        Distinct(c.style).DetailVectors(a, b, d);
        EXPECT_EQ(a, c.a) << static_cast<int>(c.style);
        EXPECT_EQ(b, c.b) << static_cast<int>(c.style);
        EXPECT_EQ(d, c.c) << static_cast<int>(c.style);
    }
    // No strength still fills the style's values; only a.x falls to 0.
    TerrainSettings faded = Distinct(Style::Clover);
    faded.detailStrength = 0;
    glm::vec4 a, b, c;
    faded.DetailVectors(a, b, c);
    EXPECT_EQ(a, glm::vec4(0, 4.5f, 0.51f, 0.21f));
    EXPECT_EQ(b, glm::vec4(0.41f, 0.31f, 0, 0));
}

TEST(TerrainSettings, EachStyleKeepsItsOwnValues) {
    TerrainSettings s;
    s.tufts.density = 0.1f;
    EXPECT_EQ(s.clover.density, 0.55f);
    EXPECT_EQ(s.tufts.cellsPerTile, 3.0f);
    EXPECT_EQ(s.painted.texture, nullptr);
    glm::vec4 a, b, c;
    s.DetailVectors(a, b, c);  // the default: flat at full strength
    EXPECT_EQ(a, glm::vec4(1, 1, 0, 0));
}

TEST(WorldSettings, FieldListsAreCompleteAndInEditorOrder) {
    struct Case {
        std::span<const SettingsField> fields;
        size_t count;
        std::string_view first, last;
        size_t headings;
    };
    const Case cases[] = {
        {CameraSettings::Fields(), 21, "yaw", "edgePanSpeed", 6},
        {CitySettings::Fields(), 38, "modelMargin", "smokeBalls", 10},
        {TerrainSettings::Fields(), 33, "groundSaturation", "pebbleMaxWater", 9},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(c.fields.size(), c.count) << c.first;
        EXPECT_EQ(c.fields.front().name, c.first);
        EXPECT_EQ(c.fields.back().name, c.last);
        size_t headings = 0;
        std::set<std::string_view> names;
        for (const auto& f : c.fields) {
            headings += !f.heading.empty();
            EXPECT_TRUE(names.insert(f.name).second) << f.name;
            if (f.min && f.max) {
                EXPECT_LT(*f.min, *f.max) << f.name;
            }
        }
        EXPECT_EQ(headings, c.headings) << c.first;
        EXPECT_FALSE(c.fields.front().heading.empty());
    }
    const auto& pitch = CameraSettings::Fields()[1];
    EXPECT_EQ(pitch.name, "pitch");
    EXPECT_EQ(pitch.min, 20.0f);
    EXPECT_EQ(pitch.max, 89.0f);
    EXPECT_EQ(pitch.tooltip, "Degrees down from the horizon.");
    const auto& full = CameraSettings::Fields()[11];
    EXPECT_EQ(full.name, "foliageCutawayFullZoom");
    EXPECT_EQ(full.min, 0.1f);
    EXPECT_FALSE(full.max.has_value());
}

TEST(WorldSettings, DefaultsTheInterfaceReadsToo) {
    const CameraSettings camera;
    EXPECT_EQ(camera.tapSlopPixels, 12.0f);
    EXPECT_EQ(camera.longPressSeconds, 0.35f);
    EXPECT_EQ(camera.edgePanMargin, 0.12f);
    EXPECT_EQ(camera.buildingFocusZoom, 5.5f);
    EXPECT_TRUE(camera.foliageCutaway);
    const CitySettings city;
    EXPECT_EQ(city.timerHeight, 2.4f);
    EXPECT_EQ(city.roadDrawing, CitySettings::RoadDrawing::Generated);
    EXPECT_EQ(city.cobbleBed, Engine::Render::Color::FromBytes(128, 110, 90));
    const TerrainSettings terrain;
    EXPECT_EQ(terrain.shoreDetail, 4);
    EXPECT_EQ(terrain.bushesPerBlock, glm::vec2(2, 3));
}

}  // namespace
