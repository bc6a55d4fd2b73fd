/*
 * Holds two timing values for pacing frames, which SettingsAsset loads over the defaults given
 * here.
 */
#pragma once
// Tuning of the frame pacer.
#include <string_view>

#include "Client/SettingsAsset.h"

namespace Fernvale::Client::Settings {

class FrameSettings final : public SettingsAsset<FrameSettings> {
public:
    static constexpr std::string_view TypeName = "FrameSettings";

    float graceSeconds = 0.5f;
    float thermalPollSeconds = 2.0f;

    template <class Io, class Self>
    static void JsonFields(Io& io, Self& self) {
        // Only a lower bound is given, so -1 in a file becomes 0 and there is no upper limit.
        io("graceSeconds", self.graceSeconds, {"How long to keep the full frame rate after the last input or change.", 0});
        io("thermalPollSeconds", self.thermalPollSeconds, {"How often to ask the OS for the thermal state.", 0});
    }
};

}  // namespace Fernvale::Client::Settings
