/*
 * Tests a typed key-value store kept in a JSON file. Values live in memory until Save writes them,
 * so the tests save through one object and read through a second to prove that the data went
 * through the file. Others write the file by hand, with broken or out-of-range content, and expect
 * defaults, with a captured warning where the file cannot be used.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Engine/Core/Log.h"
#include "Engine/Core/Preferences.h"

namespace {

namespace fs = std::filesystem;

class PreferencesTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("fv-prefs-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                           "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Removes what an interrupted run may have left. The folder is not made again, so a
        // successful Save has to create the missing parents, "nested" included.
        fs::remove_all(dir);
        file = dir / "nested" / "preferences.json";
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir, file;
};

TEST_F(PreferencesTest, RoundTripsThroughSave) {
    {
        Engine::Preferences prefs(file);
        prefs.SetInt("fernvale.audio.muted", 1);
        prefs.SetFloat("fernvale.audio.masterVolume", 0.25f);
        prefs.SetString("fernvale.account.email", "ada@example.org");
        EXPECT_TRUE(prefs.Save());
    }
    Engine::Preferences again(file);
    EXPECT_EQ(again.GetInt("fernvale.audio.muted", 0), 1);
    EXPECT_FLOAT_EQ(again.GetFloat("fernvale.audio.masterVolume", 1.0f), 0.25f);
    EXPECT_EQ(again.GetString("fernvale.account.email"), "ada@example.org");
    // No temporary file may stay beside the real one after a successful save.
    EXPECT_FALSE(fs::exists(file.string() + ".tmp"));
}

TEST_F(PreferencesTest, UnsavedChangesAreNotWritten) {
    Engine::Preferences prefs(file);
    prefs.SetInt("a", 5);
    // Reload goes back to what is on disk. Nothing was saved, so the key is gone and the default
    // -1 comes back.
    prefs.Reload();
    EXPECT_EQ(prefs.GetInt("a", -1), -1);
}

TEST_F(PreferencesTest, WrongTypeOrMissingKeyReadsAsDefault) {
    Engine::Preferences prefs(file);
    // Types are kept strictly apart: an integer is not read as a float, nor a float as an integer,
    // even where the value would fit.
    prefs.SetString("s", "text");
    prefs.SetFloat("f", 2.0f);
    prefs.SetInt("i", 3);
    EXPECT_EQ(prefs.GetInt("s", 7), 7);
    EXPECT_EQ(prefs.GetInt("f", 7), 7);
    EXPECT_FLOAT_EQ(prefs.GetFloat("i", 0.5f), 0.5f);
    EXPECT_EQ(prefs.GetString("i", "d"), "d");
    EXPECT_EQ(prefs.GetInt("missing", 4), 4);
    prefs.DeleteKey("i");
    EXPECT_FALSE(prefs.HasKey("i"));
}

TEST_F(PreferencesTest, FloatTypeSurvivesSaveEvenForWholeNumbers) {
    {
        Engine::Preferences prefs(file);
        // A whole number is the hard case: written as a plain 1 it would come back as an integer,
        // and GetFloat would give its default of 0.
        prefs.SetFloat("v", 1.0f);
        ASSERT_TRUE(prefs.Save());
    }
    Engine::Preferences again(file);
    EXPECT_FLOAT_EQ(again.GetFloat("v", 0.0f), 1.0f);
}

TEST_F(PreferencesTest, FloatBeyondTheFloatRangeReadsAsDefault) {
    fs::create_directories(file.parent_path());
    // The largest float is about 3.4e38, so 1e39 and -1e300 are valid JSON numbers that do not
    // fit; "small" here means far below zero.
    std::ofstream(file) << R"({"big": 1e39, "small": -1e300, "fine": 0.5})";
    Engine::Preferences prefs(file);
    EXPECT_FLOAT_EQ(prefs.GetFloat("big", 2.0f), 2.0f);
    EXPECT_FLOAT_EQ(prefs.GetFloat("small", 2.0f), 2.0f);
    EXPECT_FLOAT_EQ(prefs.GetFloat("fine", 2.0f), 0.5f);
}

TEST_F(PreferencesTest, CorruptFileReadsAsEmptyWithOneWarning) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "{ not json";
    // The capture starts before the store is built, so a warning given while loading is counted
    // too.
    Engine::ScopedLogCapture capture;
    Engine::Preferences prefs(file);
    EXPECT_EQ(prefs.GetInt("anything", 9), 9);
    EXPECT_EQ(capture.Count(Engine::LogLevel::Warning), 1u);
    prefs.SetInt("x", 1);
    // A store that began with a corrupt file must still be able to save over it with valid
    // content.
    EXPECT_TRUE(prefs.Save());
    Engine::Preferences again(file);
    EXPECT_EQ(again.GetInt("x", 0), 1);
}

TEST_F(PreferencesTest, NonObjectFileReadsAsEmpty) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "[1,2,3]";
    Engine::ScopedLogCapture capture;
    Engine::Preferences prefs(file);
    // The array's elements must not turn into keys named by their index.
    EXPECT_FALSE(prefs.HasKey("0"));
    EXPECT_EQ(capture.Count(Engine::LogLevel::Warning), 1u);
}

TEST_F(PreferencesTest, SaveIntoUnwritablePlaceFailsWithWarning) {
    fs::create_directories(dir);
    std::ofstream(dir / "blocker") << "x";
    Engine::Preferences prefs(dir / "blocker" / "prefs.json");  // parent is a file
    prefs.SetInt("a", 1);
    // Starts after the store is built, so the one warning counted comes from Save.
    Engine::ScopedLogCapture capture;
    EXPECT_FALSE(prefs.Save());
    EXPECT_EQ(capture.Count(Engine::LogLevel::Warning), 1u);
}

}  // namespace
