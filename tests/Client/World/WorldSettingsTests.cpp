/*
 * Checks the camera, city and terrain settings: their defaults, the field lists an editor walks,
 * and what happens when JSON files override them. Visitors passed to a type's JsonFields collect
 * either each field's metadata or its values as numbers, so whole assets can be compared. The
 * asset tests write files into an overlay folder and then call Active(), which loads on first use
 * and keeps the result. The loaded assets are shared by the whole process, hence DestroyActive()
 * between a change of resources and the next read.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Client/Settings/CameraSettings.h"
#include "Client/Settings/CitySettings.h"
#include "Client/Settings/TerrainSettings.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Resources.h"
#include "tests/Client/Support/TempFolder.h"

namespace {

using Engine::LogLevel;
using Engine::Render::Color;
using Fernvale::Client::SettingsFieldInfo;
using namespace Fernvale::Client::Settings;
using Style = TerrainSettings::GroundStyle;

// One level of a type's listing, as an editor walks it.
struct Listed {
    std::string key;
    SettingsFieldInfo info;
};
struct Lister {
    std::vector<Listed> fields;
    template <class T>
    void operator()(std::string_view key, const T&, const SettingsFieldInfo& info) {
        fields.push_back({std::string(key), info});
    }
};
template <class T>
std::vector<Listed> ListingOf() {
    Lister lister;
    // A const object without an initialiser compiles only if T gives its members defaults itself,
    // by a constructor or member initialisers.
    const T value;
    T::JsonFields(lister, value);
    return lister.fields;
}

// Every value of an asset, nested groups included, by its dotted path: a shipped asset that
// drifts from the constructor shows as a differing entry.
struct Dumper {
    // Kept in visiting order, so two dumps are equal only if paths, order and numbers all agree.
    std::vector<std::pair<std::string, std::vector<double>>> values;
    std::string prefix;

    template <class T>
    void operator()(std::string_view key, const T& field, const SettingsFieldInfo&) {
        const std::string path = prefix + std::string(key);
        // A field type with a JsonFields that accepts this visitor is a group and is walked in
        // turn; anything else is a leaf. tilesPerRepeat inside painted is thus stored as
        // painted.tilesPerRepeat.
        if constexpr (requires(Dumper& d) { T::JsonFields(d, field); }) {
            Dumper nested{{}, path + "."};
            T::JsonFields(nested, field);
            values.insert(values.end(), nested.values.begin(), nested.values.end());
        } else {
            values.emplace_back(path, Numbers(field));
        }
    }
    template <class T>
    static std::vector<double> Numbers(const T& v) {
        // Values become doubles so that one vector type can hold the different kinds of field. A
        // float widens to double exactly, so equal floats stay equal. A new field type that merely
        // converts to bool would land in the last branch and lose its value, so give it a branch
        // here.
        if constexpr (std::is_enum_v<T>)
            return {static_cast<double>(v)};
        else if constexpr (std::is_arithmetic_v<T>)
            return {static_cast<double>(v)};
        else if constexpr (std::is_same_v<T, Color>)
            return {v.r, v.g, v.b, v.a};
        else if constexpr (std::is_same_v<T, glm::vec2>)
            return {v.x, v.y};
        else
            return {v ? 1.0 : 0.0};  // a reference: set or not
    }
};
template <class T>
auto DumpOf(const T& settings) {
    Dumper dumper;
    T::JsonFields(dumper, settings);
    return dumper.values;
}
template <class T>
auto DefaultsOf() {
    const T fresh;
    return DumpOf(fresh);
}

// Distinct values everywhere, so a swapped or misplaced component shows.
TerrainSettings Distinct(Style style) {
    TerrainSettings s;
    s.groundStyle = style;
    s.detailStrength = 0.7f;
    s.painted.tilesPerRepeat = 3.5f;
    // The braces fill members in declaration order, so reordering a group's fields changes which
    // one gets which number.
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
    // In each case a.x is the strength 0.7. Tufts, for example, puts its first three values in the
    // rest of a, its last, 0.44, in b.x, and 0.05 and 2 in the first two places of c. Slots a
    // style leaves unused are expected as 0 or, for a.y, 1.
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
        // Filled with 9 first: DetailVectors has to write all twelve components, since one left
        // alone would keep its 9 and fail. d stands for the third vector because c is the case.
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
        std::vector<Listed> fields;
        size_t count;
        std::string_view first, last;
        size_t headings;
    };
    // A nested group takes one place in its owner's list, and its own fields are listed by a
    // separate call. Adding or moving a field means updating the counts and ends here, and the
    // fixed positions in the next test.
    const Case cases[] = {
        {ListingOf<CameraSettings>(), 21, "yaw", "edgePanSpeed", 6},
        {ListingOf<CitySettings>(), 38, "modelMargin", "smokeBalls", 10},
        {ListingOf<TerrainSettings>(), 33, "groundSaturation", "pebbleMaxWater", 9},
        {ListingOf<TerrainSettings::PaintedLook>(), 2, "texture", "tilesPerRepeat", 0},
        {ListingOf<TerrainSettings::TuftsLook>(), 6, "cellsPerTile", "shade", 0},
        {ListingOf<TerrainSettings::CloverLook>(), 5, "cellsPerTile", "dark", 0},
        {ListingOf<TerrainSettings::LawnLook>(), 3, "squareTiles", "dark", 0},
        {ListingOf<TerrainSettings::BrushLook>(), 5, "detail", "dark", 0},
    };
    for (const auto& c : cases) {
        // Stops the test on a wrong count, before front() and back() are called on a list that may
        // be empty.
        ASSERT_EQ(c.fields.size(), c.count) << c.first;
        EXPECT_EQ(c.fields.front().key, c.first);
        EXPECT_EQ(c.fields.back().key, c.last);
        size_t headings = 0;
        std::set<std::string> names;
        for (const auto& f : c.fields) {
            headings += !f.info.heading.empty();
            EXPECT_TRUE(names.insert(f.key).second) << f.key;
            // An open upper end is infinity, so it passes this as well.
            EXPECT_LT(f.info.min, f.info.max) << f.key;
        }
        EXPECT_EQ(headings, c.headings) << c.first;
        // The first field must open a heading whenever the list has some, or the fields before the
        // first heading would stand under none.
        EXPECT_EQ(c.fields.front().info.heading.empty(), c.headings == 0) << c.first;
    }
}

TEST(WorldSettings, ListingCarriesHeadingsRangesAndTooltips) {
    const auto camera = ListingOf<CameraSettings>();
    EXPECT_EQ(camera[0].info.heading, "Angle");
    EXPECT_EQ(camera[1].key, "pitch");
    EXPECT_EQ(camera[1].info.min, 20);
    EXPECT_EQ(camera[1].info.max, 89);
    EXPECT_EQ(camera[1].info.description, "Degrees down from the horizon.");
    EXPECT_EQ(camera[2].key, "minZoom");
    EXPECT_EQ(camera[2].info.heading, "Zoom (orthographic size: half the view's height, in world units)");
    EXPECT_TRUE(camera[2].info.description.empty());
    EXPECT_EQ(camera[11].key, "foliageCutawayFullZoom");
    // Compared with the double 0.1: a bound that had passed through a float would be about
    // 0.1000000015 and fail.
    EXPECT_EQ(camera[11].info.min, 0.1);
    EXPECT_TRUE(std::isinf(camera[11].info.max));

    const auto city = ListingOf<CitySettings>();
    EXPECT_EQ(city[26].key, "citizenOutdoorLimit");
    EXPECT_EQ(city[26].info.heading, "Citizens (live)");
    EXPECT_EQ(city[26].info.max, 80);
    EXPECT_EQ(city[32].info.heading, "Chimney smoke (live): puffs from working buildings with a chimney");

    const auto terrain = ListingOf<TerrainSettings>();
    EXPECT_EQ(terrain[4].key, "painted");
    EXPECT_EQ(terrain[8].key, "brush");
    EXPECT_EQ(terrain[9].info.heading, "Ground");
    EXPECT_EQ(terrain[27].info.heading,
              "Server foliage (trees, pines, bushes, rocks: one per 2\u00D72 block; applies at the next build)");
    const auto tufts = ListingOf<TerrainSettings::TuftsLook>();
    EXPECT_EQ(tufts[4].key, "blades");
    EXPECT_EQ(tufts[4].info.min, 1);
    EXPECT_EQ(tufts[4].info.max, 3);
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
    EXPECT_EQ(city.cobbleBed, Color::FromBytes(128, 110, 90));
    const TerrainSettings terrain;
    EXPECT_EQ(terrain.shoreDetail, 4);
    EXPECT_EQ(terrain.bushesPerBlock, glm::vec2(2, 3));
}

// So that the next reader of each world asset loads it afresh.
void DestroyActive() {
    // Active() is dereferenced unchecked, so it has to give an asset even when none is loaded yet
    // or no file exists.
    CameraSettings::Active()->Destroy();
    CitySettings::Active()->Destroy();
    TerrainSettings::Active()->Destroy();
}

class WorldSettingsAssetTest : public ::testing::Test {
protected:
    // Runs after the members are built, so the overlay is in place; assets an earlier test loaded
    // are dropped and the next Active() reads through the overlay.
    void SetUp() override { DestroyActive(); }
    void TearDown() override {
        DestroyActive();
        // Put back even for tests that never moved the root; otherwise later tests could look for
        // shipped assets in a removed folder.
        Engine::Resources::SetRoot(shipped);
    }
    void Ship(std::string_view type, std::string_view json) const {
        overlay.Write("Settings/" + std::string(type) + ".json", json);
    }

    // Read while the fixture is built, before a test body can move the root.
    const std::filesystem::path shipped = Engine::Resources::Root();
    Fernvale::Testing::OverlayFolder overlay;
    // Captures from before SetUp(), so a warning raised while the old assets are dropped would
    // also show in the tests that expect an empty log.
    Engine::ScopedLogCapture log;
};

TEST_F(WorldSettingsAssetTest, WithoutResourcesEveryReaderGetsTheDefaults) {
    Engine::Resources::SetRoot(overlay.Path());  // an empty folder: no shipped settings
    DestroyActive();
    EXPECT_EQ(DumpOf(*CameraSettings::Active()), DefaultsOf<CameraSettings>());
    EXPECT_EQ(DumpOf(*CitySettings::Active()), DefaultsOf<CitySettings>());
    EXPECT_EQ(DumpOf(*TerrainSettings::Active()), DefaultsOf<TerrainSettings>());
    EXPECT_EQ(CameraSettings::Or(nullptr), CameraSettings::Active());
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(WorldSettingsAssetTest, AFileOverridesTheValuesItNames) {
    // The files are written before the first Active(), since a loaded asset is kept and would not
    // notice them.
    Ship("CameraSettings", R"({"pitch": 60, "foliageCutaway": false, "edgePanSpeed": 1.5})");
    // Enums are written as their numbers: 1 is read as Pieces and 2 as Dirt.
    Ship("CitySettings", R"({"roadDrawing": 1, "roadSurface": 2, "cobbleBed": [0.5, 0.25, 0, 1], "smokeBalls": 5})");
    Ship("TerrainSettings", R"({"groundStyle": 2, "tufts": {"blades": 1, "density": 0.2}, "lawn": {"squareTiles": 8},
                                "bushesPerBlock": [1, 4], "waterHeight": -0.1})");

    const auto camera = CameraSettings::Active();
    EXPECT_EQ(camera->pitch, 60.0f);
    EXPECT_FALSE(camera->foliageCutaway);
    EXPECT_EQ(camera->edgePanSpeed, 1.5f);
    EXPECT_EQ(camera->yaw, 45.0f);

    const auto city = CitySettings::Active();
    EXPECT_EQ(city->roadDrawing, CitySettings::RoadDrawing::Pieces);
    EXPECT_EQ(city->roadSurface, CitySettings::RoadSurface::Dirt);
    EXPECT_EQ(city->cobbleBed, (Color{0.5f, 0.25f, 0, 1}));
    EXPECT_EQ(city->cobbleLight, Color::FromBytes(222, 214, 198));
    EXPECT_EQ(city->smokeBalls, 5);

    const auto terrain = TerrainSettings::Active();
    EXPECT_EQ(terrain->groundStyle, Style::Tufts);
    EXPECT_EQ(terrain->tufts.blades, 1);
    EXPECT_EQ(terrain->tufts.density, 0.2f);
    EXPECT_EQ(terrain->tufts.size, 0.3f);      // left out of the group: its default
    EXPECT_EQ(terrain->clover.density, 0.55f);  // another style's group is untouched
    EXPECT_EQ(terrain->lawn.squareTiles, 8.0f);
    EXPECT_EQ(terrain->bushesPerBlock, glm::vec2(1, 4));
    EXPECT_EQ(terrain->waterHeight, -0.1f);
    glm::vec4 a, b, c;
    terrain->DetailVectors(a, b, c);
    EXPECT_EQ(c, glm::vec4(0.045f, 1, 0, 0));
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(WorldSettingsAssetTest, OutOfRangeValuesAreClampedWithAWarning) {
    // Eight of the nine values in these files are outside their range, and each moves to the
    // nearest end: 95 to 89, 0.2 to 0.5.
    Ship("CameraSettings", R"({"pitch": 95, "scrollZoom": 0.2, "foliageCutawayPadding": -1, "maxZoom": 500})");
    Ship("CitySettings", R"({"citizenOutdoorLimit": -5, "smokeLife": 10})");
    Ship("TerrainSettings", R"({"tufts": {"blades": 9}, "brush": {"stretch": 0}, "shoreDetail": 0})");

    const auto camera = CameraSettings::Active();
    EXPECT_EQ(camera->pitch, 89.0f);
    EXPECT_EQ(camera->scrollZoom, 0.5f);
    EXPECT_EQ(camera->foliageCutawayPadding, 0.0f);
    EXPECT_EQ(camera->maxZoom, 500.0f);  // no range: taken as written
    const auto city = CitySettings::Active();
    EXPECT_EQ(city->citizenOutdoorLimit, 0);
    EXPECT_EQ(city->smokeLife, 6.0f);
    const auto terrain = TerrainSettings::Active();
    EXPECT_EQ(terrain->tufts.blades, 3);
    EXPECT_EQ(terrain->brush.stretch, 1.0f);
    EXPECT_EQ(terrain->shoreDetail, 1);

    // One warning per clamped value: three for the camera, two for the city, three for the
    // terrain. maxZoom adds none.
    EXPECT_EQ(log.Count(LogLevel::Warning, "outside its range"), 8u);
    EXPECT_EQ(log.Count(LogLevel::Warning, "Settings/CameraSettings: pitch is 95, outside its range (20 to 89); using 89."), 1u);
    EXPECT_EQ(log.Count(LogLevel::Warning, "Settings/TerrainSettings: tufts.blades is 9, outside its range (1 to 3); using 3."), 1u);
}

TEST_F(WorldSettingsAssetTest, ATextureInAFileIsIgnoredWithAWarning) {
    Ship("TerrainSettings", R"({"painted": {"texture": "Textures/Paint", "tilesPerRepeat": 4}})");
    const auto terrain = TerrainSettings::Active();
    EXPECT_EQ(terrain->painted.texture, nullptr);
    // The refusal is confined to the texture: the other value of the group is still taken.
    EXPECT_EQ(terrain->painted.tilesPerRepeat, 4.0f);
    const auto entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message,
              "Settings/TerrainSettings: Invalid JSON at painted.texture: a loaded object such as a texture is set in code, not by "
              "a file. The field keeps its default.");
}

TEST_F(WorldSettingsAssetTest, AColourMustBeFourNumbers) {
    // Three numbers are refused as a whole rather than completed with an alpha, so cobbleMid keeps
    // its default while cobbleDark in the same file is read.
    Ship("CitySettings", R"({"cobbleMid": [0.5, 0.5, 0.5], "cobbleDark": [0.1, 0.2, 0.3, 0.4]})");
    const auto city = CitySettings::Active();
    EXPECT_EQ(city->cobbleMid, Color::FromBytes(198, 190, 175));
    EXPECT_EQ(city->cobbleDark, (Color{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(log.Count(LogLevel::Warning, "cobbleMid: expected a list of 4 numbers"), 1u);
}

TEST(ShippedWorldSettingsTest, ReadCleanlyWithTheirDefaults) {
    Engine::Resources::ClearOverlays();
    // The comparison below would also pass with no files at all, since defaults would be used; so
    // first make sure each one is found.
    for (std::string_view type : {"CameraSettings", "CitySettings", "TerrainSettings"})
        EXPECT_TRUE(Engine::Resources::Resolve("Settings/" + std::string(type))) << type;
    // The capture opens before the reload, so that warnings from reading the files are caught.
    Engine::ScopedLogCapture log;
    DestroyActive();
    EXPECT_EQ(DumpOf(*CameraSettings::Active()), DefaultsOf<CameraSettings>());
    EXPECT_EQ(DumpOf(*CitySettings::Active()), DefaultsOf<CitySettings>());
    EXPECT_EQ(DumpOf(*TerrainSettings::Active()), DefaultsOf<TerrainSettings>());
    EXPECT_TRUE(log.Entries().empty());
}

}  // namespace
