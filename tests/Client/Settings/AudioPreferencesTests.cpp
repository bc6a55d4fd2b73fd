/*
 * Checks how the volume and mute choices are repaired, stored, applied to the engine's master
 * volume and read back. The preferences under test are statics, so the fixture points the shared
 * store at a file in its own temporary folder and restores from it before the test body runs. A
 * test then either calls the setters or writes raw values and restores. Results are compared in up
 * to three places: the value the preferences report, the engine's master volume, and the file as a
 * separate Preferences object reads it, which shows that a setter really saved.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "Client/Settings/AudioPreferences.h"
#include "Engine/App/Audio.h"
#include "Engine/Core/Preferences.h"
#include "tests/Client/Support/TempFolder.h"

namespace {

using Engine::Preferences;
using Fernvale::Client::Settings::AudioPreferences;

class AudioPreferencesTest : public ::testing::Test {
protected:
    // The shared file has to be switched first, or Restore would read the store of the previous
    // test.
    void SetUp() override {
        Preferences::UseSharedFile(File());
        AudioPreferences::Restore();  // the statics start from an empty store in every test
    }
    // The master volume outlives the fixture, so a test that ends muted would otherwise leave it
    // at 0 for whatever runs next.
    void TearDown() override { Engine::Audio::SetMasterVolume(1); }

    std::filesystem::path File() const { return folder.Path() / "preferences.json"; }
    // What a later run of the game would read.
    Preferences Saved() const { return Preferences(File()); }
    // Goes round the setters, so values they would repair, such as a volume of 3.5 or a mute of 7,
    // reach Restore as they are.
    void Store(float volume, int muted) const {
        Preferences::Shared().SetFloat(AudioPreferences::VolumeKey, volume);
        Preferences::Shared().SetInt(AudioPreferences::MutedKey, muted);
    }

    Fernvale::Testing::TempFolder folder;
};

struct VolumeCase {
    float set;
    float kept;
};

class ValidVolumeTest : public AudioPreferencesTest, public ::testing::WithParamInterface<VolumeCase> {};

TEST_P(ValidVolumeTest, RepairsTheVolumeThenStoresAppliesAndSavesIt) {
    AudioPreferences::SetVolume(GetParam().set);
    EXPECT_FLOAT_EQ(AudioPreferences::Volume(), GetParam().kept);
    EXPECT_FLOAT_EQ(Engine::Audio::MasterVolume(), GetParam().kept);
    // The fallback of -1 lies outside the kept range, so a key that was never saved fails the
    // comparison.
    EXPECT_FLOAT_EQ(Saved().GetFloat(AudioPreferences::VolumeKey, -1), GetParam().kept);
}

constexpr float Inf = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P(Cases, ValidVolumeTest,
                         ::testing::Values(VolumeCase{std::nanf(""), 1}, VolumeCase{-Inf, 1}, VolumeCase{Inf, 1},
                                           VolumeCase{-0.5f, 0}, VolumeCase{1.5f, 1}, VolumeCase{0.25f, 0.25f},
                                           VolumeCase{0, 0}, VolumeCase{1, 1}));

TEST_F(AudioPreferencesTest, NothingStoredRestoresFullVolumeUnmutedWithoutSaving) {
    EXPECT_FLOAT_EQ(AudioPreferences::Volume(), 1);
    EXPECT_FALSE(AudioPreferences::Muted());
    EXPECT_FLOAT_EQ(Engine::Audio::MasterVolume(), 1);
    EXPECT_FALSE(std::filesystem::exists(File()));
}

struct StoredCase {
    float volume;
    int muted;
    float restoredVolume;
    bool restoredMuted;
    float master;
};

class RestoreTest : public AudioPreferencesTest, public ::testing::WithParamInterface<StoredCase> {};

TEST_P(RestoreTest, ReadsRepairsAndAppliesTheStoredValues) {
    Store(GetParam().volume, GetParam().muted);
    AudioPreferences::Restore();
    EXPECT_FLOAT_EQ(AudioPreferences::Volume(), GetParam().restoredVolume);
    EXPECT_EQ(AudioPreferences::Muted(), GetParam().restoredMuted);
    EXPECT_FLOAT_EQ(Engine::Audio::MasterVolume(), GetParam().master);
}

// A mute other than 0 counts as muted, so 7 and -1 both silence the master volume while the volume
// itself stays 0.4.
INSTANTIATE_TEST_SUITE_P(Cases, RestoreTest,
                         ::testing::Values(StoredCase{0.4f, 0, 0.4f, false, 0.4f}, StoredCase{0.4f, 1, 0.4f, true, 0},
                                           StoredCase{0.4f, 7, 0.4f, true, 0}, StoredCase{0.4f, -1, 0.4f, true, 0},
                                           StoredCase{3.5f, 0, 1, false, 1}, StoredCase{-2, 0, 0, false, 0}));

TEST_F(AudioPreferencesTest, AMutedSevenTogglesToStoredOneAndZero) {
    Store(0.6f, 7);
    AudioPreferences::Restore();
    ASSERT_TRUE(AudioPreferences::Muted());
    AudioPreferences::SetMuted(false);
    EXPECT_EQ(Saved().GetInt(AudioPreferences::MutedKey, -1), 0);
    EXPECT_FLOAT_EQ(Engine::Audio::MasterVolume(), 0.6f);
    AudioPreferences::SetMuted(true);
    EXPECT_EQ(Saved().GetInt(AudioPreferences::MutedKey, -1), 1);
    EXPECT_FLOAT_EQ(Engine::Audio::MasterVolume(), 0);
}

TEST_F(AudioPreferencesTest, WhileMutedTheChosenVolumeIsKeptAndSavedForUnmuting) {
    AudioPreferences::SetMuted(true);
    AudioPreferences::SetVolume(0.3f);
    EXPECT_FLOAT_EQ(Engine::Audio::MasterVolume(), 0);
    EXPECT_FLOAT_EQ(AudioPreferences::Volume(), 0.3f);
    EXPECT_FLOAT_EQ(Saved().GetFloat(AudioPreferences::VolumeKey, -1), 0.3f);
    AudioPreferences::SetMuted(false);
    EXPECT_FLOAT_EQ(Engine::Audio::MasterVolume(), 0.3f);
}

TEST_F(AudioPreferencesTest, SettersSaveEvenWhenNothingChanges) {
    AudioPreferences::SetVolume(1);
    ASSERT_TRUE(std::filesystem::exists(File()));
    // Setting 1 again changes no value, so the file coming back after its removal is the proof of
    // a second save.
    std::filesystem::remove(File());
    AudioPreferences::SetVolume(1);
    EXPECT_TRUE(std::filesystem::exists(File()));
    std::filesystem::remove(File());
    AudioPreferences::SetMuted(false);
    EXPECT_EQ(Saved().GetInt(AudioPreferences::MutedKey, -1), 0);
}

}  // namespace
