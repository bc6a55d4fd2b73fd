/*
 * Keeps the volume and mute in static fields that the setters store, apply and save, and that
 * Restore loads.
 */
#include "Client/Settings/AudioPreferences.h"

#include <cmath>

#include "Engine/App/Audio.h"
#include "Engine/Core/Preferences.h"

namespace Fernvale::Client::Settings {

void AudioPreferences::SetVolume(float value) {
    volume = ValidVolume(value);
    auto& preferences = Engine::Preferences::Shared();
    preferences.SetFloat(VolumeKey, volume);
    Apply();
    preferences.Save();
}

void AudioPreferences::SetMuted(bool value) {
    muted = value;
    auto& preferences = Engine::Preferences::Shared();
    preferences.SetInt(MutedKey, muted ? 1 : 0);
    Apply();
    preferences.Save();
}

void AudioPreferences::Restore() {
    const auto& preferences = Engine::Preferences::Shared();
    volume = ValidVolume(preferences.GetFloat(VolumeKey, 1.0f));
    muted = preferences.GetInt(MutedKey, 0) != 0;
    Apply();
}

float AudioPreferences::ValidVolume(float value) {
    // NaN would pass both comparisons below, so it is caught first.
    if (!std::isfinite(value)) return 1.0f;
    if (value < 0) return 0.0f;
    if (value > 1) return 1.0f;
    return value;
}

// Muting leaves the volume field alone: at 0.6 the output drops to 0, and unmuting brings back
// 0.6.
void AudioPreferences::Apply() { Engine::Audio::SetMasterVolume(muted ? 0.0f : volume); }

}  // namespace Fernvale::Client::Settings
