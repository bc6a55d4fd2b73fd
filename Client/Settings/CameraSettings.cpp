/*
 * Describes the camera settings as a constant table, with a row for each field holding its group
 * heading, name, lower and upper bound, and description. The rows repeat the names, order, bounds
 * and texts that JsonFields lists in the header, so a field added, renamed or given a new range
 * must be changed in both places. The table is only data: no value is read or clamped here.
 */
#include "Client/Settings/CameraSettings.h"

namespace Fernvale::Client::Settings {

// The span points into the static table, so it stays valid after the call and callers need not
// copy or free it.
std::span<const SettingsField> CameraSettings::Fields() {
    // Empty braces mean no bound on that side: yaw has neither, pitch must lie from 20 to 89, and
    // foliageCutawayPadding has a floor of 0 but no ceiling. Zero is therefore a real bound and
    // not the same as leaving it out. A heading is written on the first row of its group, so
    // moving that row moves the start of the group.
    static constexpr SettingsField fields[] = {
        {"Angle", "yaw", {}, {},
         "Degrees round the vertical. 45 puts rotation 0's front at front-left and 1's at front-right; buildings are made to face it."},
        {"", "pitch", 20, 89, "Degrees down from the horizon."},
        {"Zoom (orthographic size: half the view's height, in world units)", "minZoom", {}, {}, ""},
        {"", "maxZoom", {}, {}, "The bounds may allow less: the view never shows past the detailed ring."},
        {"", "startZoom", {}, {}, "Zoom when a city is framed."},
        {"", "buildingFocusZoom", {}, {}, "Zoom for a tapped building. A view already closer stays at its current zoom."},
        {"", "scrollZoom", 0.5f, 0.99f, "Zoom per scroll-wheel notch: below 1 zooms in on scroll up."},
        {"Motion", "glide", {}, {}, "Seconds for a fling to lose most of its speed."},
        {"", "clearance", {}, {}, "Extra distance between the camera and the nearest ground in view, for tall buildings and trees."},
        {"", "defaultRing", {}, {}, "Tiles past the city edge the view may show when no TerrainView says otherwise."},
        {"Foliage cutaway", "foliageCutaway", {}, {}, "Clears scenery in front of buildings when the camera is close."},
        {"", "foliageCutawayFullZoom", 0.1f, {}, "Foliage fully clears at or below this orthographic size."},
        {"", "foliageCutawayStartZoom", 0.1f, {}, "Foliage stays intact at or above this orthographic size."},
        {"", "foliageCutawayPadding", 0, {}, "Extra world-space room around each building's cutaway."},
        {"", "foliageCutawayFeather", 0.01f, {}, "World-space band over which foliage fades before the fully clear area."},
        {"Taps", "tapSlopPixels", {}, {}, "How far a touch may move, in pixels, and still count as a tap."},
        {"", "tapSeconds", {}, {}, "How long a touch may last and still count as a tap."},
        {"", "hideTimersAboveZoom", {}, {}, "Construction timers hide when zoomed out past this (orthographic size)."},
        {"Dragging a building", "longPressSeconds", {}, {}, "How long a press must rest on a building before it is picked up."},
        {"", "edgePanMargin", 0.02f, 0.3f,
         "How near a screen edge a dragged building starts the camera scrolling, as a share of the screen's shorter side."},
        {"", "edgePanSpeed", {}, {}, "How fast the camera scrolls with the pointer right at the edge, in view heights a second."},
    };
    return fields;
}

}  // namespace Fernvale::Client::Settings
