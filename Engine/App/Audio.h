#pragma once
// Audio output. The master volume scales everything the game plays; the output stream runs from
// the application's start to its end (silent while nothing plays).
#include <cstdint>

namespace Engine {

namespace Audio {
// 0 to 1; 1 until set. Values outside are clamped, and NaN counts as 0.
float MasterVolume();
void SetMasterVolume(float volume);
}  // namespace Audio

// The open output device. Without a sound device the game runs silent (with a warning).
class AudioOutput {
public:
    AudioOutput();
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    bool IsOpen() const { return device_ != 0; }

private:
    uint32_t device_ = 0;
};

}  // namespace Engine
