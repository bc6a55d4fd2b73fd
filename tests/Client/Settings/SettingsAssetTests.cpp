/*
 * Exercises the shared base of the settings assets through two small types made for the purpose.
 * An overlay folder supplies the JSON, Active() loads it on first use and keeps the result until
 * it is destroyed, and a log capture shows the warnings that loading gave. From there the tests
 * cover the kinds of field, bad values, ranges, unusable files and the change notice. Since the
 * active asset and its listeners are static, TearDown must clear both, or the next test would see
 * the values of the last. The final test reads a shipped asset without overlays.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Client/SettingsAsset.h"
#include "Client/Settings/FrameSettings.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Resources.h"
#include "tests/Client/Support/TempFolder.h"

namespace {

using Engine::LogLevel;
using Fernvale::Client::SettingsAsset;
using Fernvale::Client::Settings::FrameSettings;

// Read from its number in the JSON, so the value 2 gives Brushed; renumbering would change what a
// file means.
enum class Shade { Plain = 0, Painted = 1, Brushed = 2 };

// A nested object with ranges of its own. Its fields are reported with their path, such as
// look.size.
struct Look {
    float size = 0.3f;
    int32_t blades = 3;
    template <class Io, class Self>
    static void JsonFields(Io& io, Self& self) {
        io("size", self.size, {"Tuft height.", 0.05, 0.6});
        io("blades", self.blades, {"Blades per tuft.", 1, 3});
    }
};

// Every kind of field the base reads.
class ProbeSettings final : public SettingsAsset<ProbeSettings> {
public:
    // Matches the resource name: Ship writes Settings/ProbeSettings.json, and the warnings begin
    // with the same path without its extension.
    static constexpr std::string_view TypeName = "ProbeSettings";
    float speed = 1.5f;
    double ratio = 0.25;
    int32_t count = 4;
    int64_t big = 7;
    bool enabled = true;
    std::string label = "probe";
    Shade shade = Shade::Plain;
    glm::vec2 scale{0.8f, 0.45f};
    glm::vec4 tint{1, 1, 1, 1};
    Look look;

    template <class Io, class Self>
    static void JsonFields(Io& io, Self& self) {
        io("speed", self.speed, {"Units a second.", 0, 10});
        io("ratio", self.ratio, {"A share.", 0, 1});
        // Just a lower bound is given, which the range warning words as "at least 1".
        io("count", self.count, {"How many.", 1});
        io("big", self.big, {"A large count."});
        io("enabled", self.enabled, {"On or off."});
        io("label", self.label, {.description = "A name.", .heading = "Looks"});
        io("shade", self.shade, {"The style."});
        io("scale", self.scale, {"Smallest, then the range."});
        io("tint", self.tint, {"A colour."});
        io("look", self.look, {"The tuft look."});
    }
};

// Has no fields; it exists to show that Changed belongs to one settings type and is not shared
// between them.
class OtherSettings final : public SettingsAsset<OtherSettings> {
public:
    static constexpr std::string_view TypeName = "OtherSettings";
    template <class Io, class Self>
    static void JsonFields(Io&, Self&) {}
};

class SettingsAssetTest : public ::testing::Test {
protected:
    void TearDown() override {
        // If the test has already destroyed its asset, this call loads a new one and destroys
        // that. The overlay and the log capture are members, so they are still in place while it
        // does.
        ProbeSettings::Active()->Destroy();
        ProbeSettings::Changed.Clear();
        OtherSettings::Changed.Clear();
    }
    void Ship(std::string_view json) const { overlay.Write("Settings/ProbeSettings.json", json); }

    Fernvale::Testing::OverlayFolder overlay;
    Engine::ScopedLogCapture log;
};

TEST_F(SettingsAssetTest, WithoutAResourceTheDefaultsServeSilentlyUntilDestroyed) {
    const auto first = ProbeSettings::Active();
    EXPECT_EQ(ProbeSettings::Active(), first);
    EXPECT_FLOAT_EQ(first->speed, 1.5f);
    EXPECT_EQ(first->label, "probe");
    EXPECT_TRUE(log.Entries().empty());

    first->Destroy();
    const auto second = ProbeSettings::Active();
    EXPECT_NE(second, first);
    // Destroying marks the asset and does not end its use at once: first can still be asked after
    // second has replaced it.
    EXPECT_TRUE(first->Destroyed());
    EXPECT_FALSE(second->Destroyed());
    EXPECT_EQ(ProbeSettings::Active(), second);
}

TEST_F(SettingsAssetTest, TheResourceIsReadOnceAndKept) {
    Ship(R"({"speed": 3})");
    const auto active = ProbeSettings::Active();
    EXPECT_FLOAT_EQ(active->speed, 3.0f);
    // Replacing the file changes nothing while the asset lives, so 3 is still read; after Destroy
    // the next call loads 5.
    Ship(R"({"speed": 5})");
    EXPECT_FLOAT_EQ(ProbeSettings::Active()->speed, 3.0f);
    active->Destroy();
    EXPECT_FLOAT_EQ(ProbeSettings::Active()->speed, 5.0f);
}

// An own asset wins over the active one only while it is alive; null and a destroyed asset both
// fall back to the active one.
TEST_F(SettingsAssetTest, OrPrefersAnOwnAssetThatIsNotDestroyed) {
    const auto active = ProbeSettings::Active();
    auto own = std::make_shared<ProbeSettings>();
    EXPECT_EQ(ProbeSettings::Or(nullptr), active);
    EXPECT_EQ(ProbeSettings::Or(own), own);
    own->Destroy();
    EXPECT_EQ(ProbeSettings::Or(own), active);
}

TEST_F(SettingsAssetTest, ReadsEveryKindOfField) {
    // The large number is 2 to the power of 53 plus 1, which a double cannot hold, so reading it
    // by way of a double would give a value ending in 992. The unknown key must be skipped without
    // a warning.
    Ship(R"({"speed": 2.5, "ratio": 0.5, "count": 9, "big": 9007199254740993, "enabled": false, "label": "x",
             "shade": 2, "scale": [1, 2], "tint": [0.5, 0.25, 0, 1], "look": {"blades": 2}, "unknown": {"a": 1}})");
    const auto s = ProbeSettings::Active();
    EXPECT_FLOAT_EQ(s->speed, 2.5f);
    EXPECT_DOUBLE_EQ(s->ratio, 0.5);
    EXPECT_EQ(s->count, 9);
    EXPECT_EQ(s->big, 9007199254740993LL);
    EXPECT_FALSE(s->enabled);
    EXPECT_EQ(s->label, "x");
    EXPECT_EQ(s->shade, Shade::Brushed);
    EXPECT_EQ(s->scale, glm::vec2(1, 2));
    EXPECT_EQ(s->tint, glm::vec4(0.5f, 0.25f, 0, 1));
    EXPECT_EQ(s->look.blades, 2);
    EXPECT_FLOAT_EQ(s->look.size, 0.3f);  // left out: the default
    EXPECT_TRUE(log.Entries().empty());
}

struct BadField {
    const char* json;
    const char* warning;  // the whole warning
};

class SettingsAssetBadFieldTest : public SettingsAssetTest, public ::testing::WithParamInterface<BadField> {};

// A bad field is dropped alone: the other fields keep their defaults because the file leaves them
// out, and label is still read. Exactly one warning is allowed, and its whole text is compared, so
// a change of wording must be made here too.
TEST_P(SettingsAssetBadFieldTest, KeepsTheDefaultWithAWarningNamingAssetAndField) {
    Ship(GetParam().json);
    const auto s = ProbeSettings::Active();
    const ProbeSettings defaults;
    EXPECT_FLOAT_EQ(s->speed, defaults.speed);
    EXPECT_EQ(s->count, defaults.count);
    EXPECT_EQ(s->scale, defaults.scale);
    EXPECT_EQ(s->look.size, defaults.look.size);
    EXPECT_EQ(s->look.blades, defaults.look.blades);
    EXPECT_EQ(s->label, "kept");  // the good field beside the bad one is still read
    const auto entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].level, LogLevel::Warning);
    EXPECT_EQ(entries[0].message, GetParam().warning);
}

// 1e300 fits a double but not the float field, so it is refused and not turned into infinity. A
// null is a wrong type, not a field left out. In [1, "2"] the good first number is not kept
// either: scale stays whole at its default, and the warning names the field without an index.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsAssetBadFieldTest,
    ::testing::Values(
        BadField{R"({"speed": "fast", "label": "kept"})",
                 "Settings/ProbeSettings: Invalid JSON at speed: expected a number, found a string. The field keeps its default."},
        BadField{R"({"speed": 1e300, "label": "kept"})",
                 "Settings/ProbeSettings: Invalid JSON at speed: expected a 32-bit float, found a number out of its range. The "
                 "field keeps its default."},
        BadField{R"({"count": 2.5, "label": "kept"})",
                 "Settings/ProbeSettings: Invalid JSON at count: expected a 32-bit integer, found a number with a fraction or an "
                 "exponent. The field keeps its default."},
        BadField{R"({"count": null, "label": "kept"})",
                 "Settings/ProbeSettings: Invalid JSON at count: expected a 32-bit integer, found null. The field keeps its default."},
        BadField{R"({"scale": [1, 2, 3], "label": "kept"})",
                 "Settings/ProbeSettings: Invalid JSON at scale: expected a list of 2 numbers, found a list. The field keeps its "
                 "default."},
        BadField{R"({"scale": [1, "2"], "label": "kept"})",
                 "Settings/ProbeSettings: Invalid JSON at scale: expected a number, found a string. The field keeps its default."},
        BadField{R"({"look": {"size": true}, "label": "kept"})",
                 "Settings/ProbeSettings: Invalid JSON at look.size: expected a number, found a boolean. The field keeps its "
                 "default."},
        BadField{R"({"look": [1], "label": "kept"})",
                 "Settings/ProbeSettings: Invalid JSON at look: expected an object, found a list. The field keeps its default."}));

// Holds the expected value of all four ranged fields, so a case also shows that clamping one
// leaves the others at 1.5, 4, 0.3 and 3.
struct OutOfRange {
    const char* json;
    float speed;
    int32_t count;
    float lookSize;
    int32_t blades;
    const char* warning;
};

class SettingsAssetRangeTest : public SettingsAssetTest, public ::testing::WithParamInterface<OutOfRange> {};

// Unlike a value of the wrong type, a number outside its range does not fall back to the default:
// a speed of 12.5 becomes the bound 10, not 1.5.
TEST_P(SettingsAssetRangeTest, ClampsANumberFromTheFileIntoItsRange) {
    Ship(GetParam().json);
    const auto s = ProbeSettings::Active();
    EXPECT_FLOAT_EQ(s->speed, GetParam().speed);
    EXPECT_EQ(s->count, GetParam().count);
    EXPECT_FLOAT_EQ(s->look.size, GetParam().lookSize);
    EXPECT_EQ(s->look.blades, GetParam().blades);
    const auto entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, GetParam().warning);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsAssetRangeTest,
    ::testing::Values(
        OutOfRange{R"({"speed": -1})", 0, 4, 0.3f, 3, "Settings/ProbeSettings: speed is -1, outside its range (0 to 10); using 0."},
        OutOfRange{R"({"speed": 12.5})", 10, 4, 0.3f, 3,
                   "Settings/ProbeSettings: speed is 12.5, outside its range (0 to 10); using 10."},
        OutOfRange{R"({"count": -3})", 1.5f, 1, 0.3f, 3, "Settings/ProbeSettings: count is -3, outside its range (at least 1); using 1."},
        OutOfRange{R"({"look": {"size": 0.01}})", 1.5f, 4, 0.05f, 3,
                   "Settings/ProbeSettings: look.size is 0.01, outside its range (0.05 to 0.6); using 0.05."},
        OutOfRange{R"({"look": {"blades": 9}})", 1.5f, 4, 0.3f, 3,
                   "Settings/ProbeSettings: look.blades is 9, outside its range (1 to 3); using 3."}));

TEST_F(SettingsAssetTest, ValuesOnTheirBoundsAreInRange) {
    // As a float, 0.6 is about 0.60000002, slightly above the double 0.6. Checking the narrowed
    // value against the double bound would warn about a value that is on its bound.
    Ship(R"({"speed": 10, "count": 1, "look": {"size": 0.6, "blades": 1}})");
    const auto s = ProbeSettings::Active();
    EXPECT_FLOAT_EQ(s->look.size, 0.6f);
    EXPECT_FLOAT_EQ(s->speed, 10);
    EXPECT_TRUE(log.Entries().empty());
    // Without this the first asset would stay active and the second file would never be read.
    s->Destroy();
    Ship(R"({"look": {"size": 0.05}})");
    EXPECT_FLOAT_EQ(ProbeSettings::Active()->look.size, 0.05f);
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(SettingsAssetTest, AnAssetThatIsNoJsonObjectGivesTheDefaults) {
    // A cut-off object, valid JSON of the wrong kind, and an empty file must all end the same way.
    for (const char* text : {"{\"speed\": 2,", "[1, 2]", ""}) {
        Ship(text);
        // Clears what earlier rounds logged, so each count of 1 below belongs to this text alone.
        log.Sink().Clear();
        const auto s = ProbeSettings::Active();
        EXPECT_FLOAT_EQ(s->speed, 1.5f) << text;
        EXPECT_EQ(log.Count(LogLevel::Warning, "Settings/ProbeSettings: Invalid JSON"), 1u) << text;
        EXPECT_EQ(log.Count(LogLevel::Warning, "Using the defaults."), 1u) << text;
        // Lets the next round load its own text instead of getting this asset back.
        s->Destroy();
    }
}

TEST_F(SettingsAssetTest, ChangedReachesTheTypesListenersInOrderOnlyWhenEdited) {
    // Declared before the subscriptions, so it outlives the listeners that hold a reference to it.
    std::vector<std::string> calls;
    Engine::ScopedSubscription first(ProbeSettings::Changed, [&] { calls.push_back("first"); });
    Engine::ScopedSubscription second(ProbeSettings::Changed, [&] { calls.push_back("second"); });
    Engine::ScopedSubscription other(OtherSettings::Changed, [&] { calls.push_back("other"); });

    Ship(R"({"speed": 3})");
    const auto s = ProbeSettings::Active();  // loading is no edit
    EXPECT_TRUE(calls.empty());

    s->speed = 4;
    // Assigning a field tells nobody; the notice comes from this call. The exact list also shows
    // that the listener of the other type was not reached.
    s->Edited();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
}

// Pins the shipped file and the defaults in the code to the same numbers, so changing either value
// means changing the code, the file and this test together.
TEST(ShippedSettingsTest, FrameSettingsReadCleanlyWithTheirDefaults) {
    Engine::Resources::ClearOverlays();
    Engine::ScopedLogCapture log;
    const auto active = FrameSettings::Active();
    const FrameSettings defaults;
    EXPECT_FLOAT_EQ(active->graceSeconds, defaults.graceSeconds);
    EXPECT_FLOAT_EQ(active->thermalPollSeconds, defaults.thermalPollSeconds);
    EXPECT_FLOAT_EQ(defaults.graceSeconds, 0.5f);
    EXPECT_FLOAT_EQ(defaults.thermalPollSeconds, 2.0f);
    EXPECT_TRUE(log.Entries().empty());
}

}  // namespace
