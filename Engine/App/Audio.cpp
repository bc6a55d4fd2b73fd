#include "Engine/App/Audio.h"

#include <SDL.h>

#include <atomic>
#include <cstring>
#include <string>

#include "Engine/Core/Log.h"

namespace Engine {
namespace {

// Read on the audio thread.
std::atomic<float> masterVolume{1.0f};

void FillSilence(void* /*user*/, Uint8* stream, int length) {
    // Nothing plays yet; sounds are mixed here, scaled by the master volume, once there are any.
    std::memset(stream, 0, static_cast<size_t>(length));
}

}  // namespace

namespace Audio {

float MasterVolume() { return masterVolume.load(std::memory_order_relaxed); }

void SetMasterVolume(float volume) {
    if (!(volume > 0)) volume = 0;  // NaN too
    if (volume > 1) volume = 1;
    masterVolume.store(volume, std::memory_order_relaxed);
}

}  // namespace Audio

AudioOutput::AudioOutput() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Warning(std::string("No audio output: ") + SDL_GetError());
        return;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = 48000;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 2;
    wanted.samples = 1024;
    wanted.callback = FillSilence;
    SDL_AudioSpec obtained{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device_ == 0) {
        Log::Warning(std::string("No audio output: ") + SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    SDL_PauseAudioDevice(device_, 0);
}

AudioOutput::~AudioOutput() {
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace Engine
