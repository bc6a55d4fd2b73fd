#pragma once
// The city's look and feel: building models and colour, roads and the generated cobbles, moving,
// timers, citizens, the finishing bounce and chimney smoke ("Settings/CitySettings"). The groups
// marked live are read again while the game runs.
#include <cstdint>
#include <span>

#include "Client/Settings/SettingsField.h"
#include "Engine/Render/Math.h"

namespace Fernvale::Client::Settings {

struct CitySettings {
    enum class RoadDrawing { Generated = 0, Pieces = 1 };
    enum class RoadSurface { Auto = 0, Cobble = 1, Dirt = 2 };

    // Models
    float modelMargin = 0.12f;
    float modelFrontYaw = -90;
    float constructionStartHeight = 0.15f;
    // Color (separate from the terrain and foliage)
    float buildingSaturation = 1;
    float roadSaturation = 1;
    // Roads
    RoadDrawing roadDrawing = RoadDrawing::Generated;
    // Generated cobble (live)
    float cobbleSize = 0.12f;
    float cobbleGap = 0.13f;
    float cobbleJitter = 0.45f;
    float cobbleRounding = 0.08f;
    float cobbleSizeVariation = 0.1f;
    float cobbleRelief = 0.45f;
    float cobbleShade = 0.14f;
    float cobbleFalloff = 0.2f;
    float cobbleWobble = 0.06f;
    float roadCornerRadius = 0.4f;
    float cobbleVariation = 0.05f;
    Engine::Render::Color cobbleLight = Engine::Render::Color::FromBytes(222, 214, 198);
    Engine::Render::Color cobbleMid = Engine::Render::Color::FromBytes(198, 190, 175);
    Engine::Render::Color cobbleDark = Engine::Render::Color::FromBytes(172, 164, 152);
    Engine::Render::Color cobbleBed = Engine::Render::Color::FromBytes(128, 110, 90);
    // Road pieces
    RoadSurface roadSurface = RoadSurface::Auto;
    int32_t cobbleReach = 2;
    // Moving
    float heldLift = 0.35f;
    float moveGlide = 0.06f;
    // Timers
    float timerHeight = 2.4f;
    // Citizens (live)
    int32_t citizenOutdoorLimit = 24;
    float citizenDepartureSpacing = 1.2f;
    float citizenInitialSpread = 90;
    // Finishing (live)
    float finishBounce = 0.18f;
    float finishBounceDamping = 6;
    float finishBounceSpeed = 16;
    // Chimney smoke (live): puffs from working buildings with a chimney
    float smokeInterval = 0.9f;
    float smokeSize = 0.36f;
    float smokeRise = 0.45f;
    float smokeDrift = 0.12f;
    float smokeLife = 2.2f;
    int32_t smokeBalls = 3;

    // Every field in order, as the editor shows it.
    static std::span<const SettingsField> Fields();
};

}  // namespace Fernvale::Client::Settings
