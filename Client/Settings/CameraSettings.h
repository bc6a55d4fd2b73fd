/*
 * Holds the defaults as member initializers and lists the same members in JsonFields, which passes
 * each key, member and description to whatever io object it is given. The class names itself as
 * its base's template argument, so the base can reach TypeName and JsonFields without virtual
 * calls. Several defaults depend on one another, mainly the zoom levels, which share one unit.
 */
#pragma once
// The city camera's angle, zoom and motion, the foliage cut-away, and the taps and dragging of
// the camera input ("Settings/CameraSettings"). Also read by the in-city interface.
#include <string_view>

#include "Client/SettingsAsset.h"

namespace Fernvale::Client::Settings {

class CameraSettings final : public SettingsAsset<CameraSettings> {
public:
    static constexpr std::string_view TypeName = "CameraSettings";

    float yaw = 45;
    float pitch = 50;
    // Zoom is half the view's height, so smaller is closer: 4.5 shows 9 world units from top to
    // bottom, and maxZoom's 22 shows 44.
    float minZoom = 4.5f;
    float maxZoom = 22;
    float startZoom = 10;
    // Below foliageCutawayFullZoom, so focusing a building at this zoom also clears the foliage
    // fully.
    float buildingFocusZoom = 5.5f;
    float scrollZoom = 0.88f;
    float glide = 0.3f;
    float clearance = 8;
    float defaultRing = 24;
    bool foliageCutaway = true;
    // Keep this below foliageCutawayStartZoom; the cutaway comes in between the two, here from 10
    // down to 7.
    float foliageCutawayFullZoom = 7;
    // Equal to startZoom, so a newly framed city still has its foliage intact.
    float foliageCutawayStartZoom = 10;
    float foliageCutawayPadding = 0.15f;
    float foliageCutawayFeather = 1.25f;
    float tapSlopPixels = 12;
    float tapSeconds = 0.5f;
    // Above startZoom, so timers show when a city is framed and hide on the way out to maxZoom.
    float hideTimersAboveZoom = 13;
    // Shorter than tapSeconds: a press of 0.4 seconds is past this limit but still within the
    // tap's.
    float longPressSeconds = 0.35f;
    // On a 1920x1080 screen this is 0.12 * 1080, about 130 pixels from an edge.
    float edgePanMargin = 0.12f;
    // At zoom 10 the view is 20 world units high, so full speed is 12 units a second.
    float edgePanSpeed = 0.6f;

    // Self is deduced, so one list can serve both a const and a mutable object. The key is a
    // separate string, so renaming a member leaves the key as it was.
    template <class Io, class Self>
    static void JsonFields(Io& io, Self& self) {
        io("yaw", self.yaw,
           {.description = "Degrees round the vertical. 45 puts rotation 0's front at front-left and 1's at front-right; buildings "
                           "are made to face it.",
            .heading = "Angle"});
        // The short form gives description, lower bound, upper bound in that order. C++ does not
        // allow mixing it with named members, so entries with a heading name everything they set.
        io("pitch", self.pitch, {"Degrees down from the horizon.", 20, 89});
        io("minZoom", self.minZoom, {.heading = "Zoom (orthographic size: half the view's height, in world units)"});
        io("maxZoom", self.maxZoom, {"The bounds may allow less: the view never shows past the detailed ring."});
        io("startZoom", self.startZoom, {"Zoom when a city is framed."});
        io("buildingFocusZoom", self.buildingFocusZoom,
           {"Zoom for a tapped building. A view already closer stays at its current zoom."});
        io("scrollZoom", self.scrollZoom, {"Zoom per scroll-wheel notch: below 1 zooms in on scroll up.", 0.5, 0.99});
        io("glide", self.glide, {.description = "Seconds for a fling to lose most of its speed.", .heading = "Motion"});
        io("clearance", self.clearance,
           {"Extra distance between the camera and the nearest ground in view, for tall buildings and trees."});
        io("defaultRing", self.defaultRing, {"Tiles past the city edge the view may show when no TerrainView says otherwise."});
        io("foliageCutaway", self.foliageCutaway,
           {.description = "Clears scenery in front of buildings when the camera is close.", .heading = "Foliage cutaway"});
        // A single number after the text is the lower bound; the upper one stays unset.
        io("foliageCutawayFullZoom", self.foliageCutawayFullZoom, {"Foliage fully clears at or below this orthographic size.", 0.1});
        io("foliageCutawayStartZoom", self.foliageCutawayStartZoom,
           {"Foliage stays intact at or above this orthographic size.", 0.1});
        io("foliageCutawayPadding", self.foliageCutawayPadding, {"Extra world-space room around each building's cutaway.", 0});
        io("foliageCutawayFeather", self.foliageCutawayFeather,
           {"World-space band over which foliage fades before the fully clear area.", 0.01});
        io("tapSlopPixels", self.tapSlopPixels,
           {.description = "How far a touch may move, in pixels, and still count as a tap.", .heading = "Taps"});
        io("tapSeconds", self.tapSeconds, {"How long a touch may last and still count as a tap."});
        io("hideTimersAboveZoom", self.hideTimersAboveZoom,
           {"Construction timers hide when zoomed out past this (orthographic size)."});
        io("longPressSeconds", self.longPressSeconds,
           {.description = "How long a press must rest on a building before it is picked up.", .heading = "Dragging a building"});
        io("edgePanMargin", self.edgePanMargin,
           {"How near a screen edge a dragged building starts the camera scrolling, as a share of the screen's shorter side.",
            0.02, 0.3});
        io("edgePanSpeed", self.edgePanSpeed,
           {"How fast the camera scrolls with the pointer right at the edge, in view heights a second."});
    }
};

}  // namespace Fernvale::Client::Settings
