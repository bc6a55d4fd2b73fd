#pragma once
// What the city session asks of the world view's components: only these calls, so the session
// runs (and is tested) without them. The components themselves implement these interfaces.
// Main thread only.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Client.Core/OccupancyMap.h"
#include "Sdk/CatalogRecords.h"
#include "Sdk/CityRecords.h"
#include "Sdk/WorldRecords.h"

namespace Fernvale::Client {

class CitySession;

// The terrain of the city on screen and the scenery props on it.
class ITerrainView {
public:
    virtual ~ITerrainView() = default;
    // Rebuilds the whole terrain of the reply, replacing the previous one; may refuse it by throwing.
    virtual void Build(const Sdk::TerrainReply& terrain) = 0;
    // Refills the props so that none stands on an occupied cell.
    virtual void UpdateProps(const Core::OccupancyMap& occupancy, const std::vector<Sdk::Placement>& placements) = 0;
};

// The buildings and roads of the city on screen.
class ICityView {
public:
    virtual ~ICityView() = default;
    // The catalog whose buildings it draws; given once, before the first Sync.
    virtual void Init(const Sdk::Catalog& catalog) = 0;
    // Reconciles the building views with the snapshot; true when the layout changed.
    virtual bool Sync(const Sdk::CitySnapshot& snapshot) = 0;
    // Advances the building animations to the display time (Unix ms).
    virtual void Tick(int64_t nowMs) = 0;
    // Focuses a building; none clears the focus.
    virtual void Focus(const std::optional<std::string>& instanceId) = 0;
};

class ICityCameraRig {
public:
    virtual ~ICityCameraRig() = default;
    // Frames a city of that many tiles a side and resets the zoom.
    virtual void FrameCity(int32_t gridSize) = 0;
};

class IFoliageCutaway {
public:
    virtual ~IFoliageCutaway() = default;
    virtual void Init(CitySession& session) = 0;
};

class IBuildingSmoke {
public:
    virtual ~IBuildingSmoke() = default;
    // Binds the session and the city view (none while the scene has none) and makes its particles.
    virtual void Init(CitySession& session, ICityView* city) = 0;
};

// The citizens walking the city.
class ICityLife {
public:
    virtual ~ICityLife() = default;
    virtual void Init(CitySession& session) = 0;
    // Re-reads the session's snapshot, catalog and terrain; called after every presentation.
    virtual void Sync() = 0;
};

}  // namespace Fernvale::Client
