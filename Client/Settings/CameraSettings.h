#pragma once
// The city camera's angle, zoom and motion, the foliage cut-away, and the taps and dragging of
// the camera input ("Settings/CameraSettings"). Also read by the in-city interface.
#include <span>

#include "Client/Settings/SettingsField.h"

namespace Fernvale::Client::Settings {

struct CameraSettings {
    // Angle
    float yaw = 45;
    float pitch = 50;
    // Zoom (orthographic size: half the view's height, in world units)
    float minZoom = 4.5f;
    float maxZoom = 22;
    float startZoom = 10;
    float buildingFocusZoom = 5.5f;
    float scrollZoom = 0.88f;
    // Motion
    float glide = 0.3f;
    float clearance = 8;
    float defaultRing = 24;
    // Foliage cutaway
    bool foliageCutaway = true;
    float foliageCutawayFullZoom = 7;
    float foliageCutawayStartZoom = 10;
    float foliageCutawayPadding = 0.15f;
    float foliageCutawayFeather = 1.25f;
    // Taps
    float tapSlopPixels = 12;
    float tapSeconds = 0.5f;
    float hideTimersAboveZoom = 13;
    // Dragging a building
    float longPressSeconds = 0.35f;
    float edgePanMargin = 0.12f;
    float edgePanSpeed = 0.6f;

    // Every field in order, as the editor shows it.
    static std::span<const SettingsField> Fields();
};

}  // namespace Fernvale::Client::Settings
