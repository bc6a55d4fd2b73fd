#pragma once
// The player's master volume and mute, kept in the shared player preferences and applied to the
// audio output. Every change is saved at once. Main thread only.
#include <string_view>

namespace Fernvale::Client::Settings {

class AudioPreferences {
public:
    static constexpr std::string_view VolumeKey = "fernvale.audio.masterVolume";  // a float, 0 to 1
    static constexpr std::string_view MutedKey = "fernvale.audio.muted";          // an integer, 1 or 0

    AudioPreferences() = delete;

    static float Volume() { return volume; }
    // Out-of-range values are repaired (NaN and infinities give 1); stored, applied and saved
    // even when the value does not change.
    static void SetVolume(float value);
    static bool Muted() { return muted; }
    static void SetMuted(bool value);

    // Reads both preferences and applies them, without saving: a start-up hook before the first scene.
    static void Restore();

private:
    static float ValidVolume(float value);
    static void Apply();

    inline static float volume = 1.0f;
    inline static bool muted = false;
};

}  // namespace Fernvale::Client::Settings
