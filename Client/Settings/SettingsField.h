#pragma once
// What an editor or a tuning overlay shows of a settings field: its heading (the group it opens,
// on its first field), its name, the range of its slider and its one-line tooltip. Ranges are for
// editing; values outside them are not refused.
#include <optional>
#include <string_view>

namespace Fernvale::Client::Settings {

struct SettingsField {
    std::string_view heading;  // empty: the group of the field before
    std::string_view name;
    std::optional<float> min;
    std::optional<float> max;
    std::string_view tooltip;  // empty where the field has none
};

}  // namespace Fernvale::Client::Settings
