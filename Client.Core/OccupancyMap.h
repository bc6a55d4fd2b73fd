#pragma once
// Which placed building covers each cell of a square city grid. Rebuilt in place whenever the
// layout on screen changes; read by the terrain view and the interface. Not thread-safe.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Sdk/BuildingShape.h"
#include "Sdk/CityRecords.h"

namespace Fernvale::Client::Core {

class OccupancyMap {
public:
    // Throws ArgumentOutOfRangeException ("must be positive", "size") for a size of 0 or less.
    explicit OccupancyMap(int32_t size);

    // Takes the placements in list order; stashed ones, those without a definition id and those of
    // a building the shapes do not list cover nothing and take no position. Footprints are clipped
    // to the grid, and a later placement wins a cell an earlier one also covers.
    void Build(const std::vector<Sdk::Placement>& placements, const Sdk::ShapeMap& shapes);

    // The instance id of the building covering the cell; none outside the grid or on a free cell.
    const std::string* At(int32_t x, int32_t y) const;
    bool IsFree(int32_t x, int32_t y) const { return At(x, y) == nullptr; }

    int32_t Size() const { return size_; }
    // Cells covered by at least one building after the last Build.
    int32_t Covered() const { return covered_; }

private:
    int32_t size_;
    int32_t covered_ = 0;
    // Per cell, row-major (x + y × size): 0 free, else a 1-based position in ids_.
    std::vector<int32_t> cells_;
    std::vector<std::string> ids_;
};

}  // namespace Fernvale::Client::Core
