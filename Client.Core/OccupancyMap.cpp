/*
 * Build paints each placement's footprint into the cells as a number, and At turns that number
 * back into an instance id. The ids and cells belong together, so Build clears both before it
 * starts.
 */
#include "Client.Core/OccupancyMap.h"

#include <algorithm>

#include "Engine/Core/Exceptions.h"
#include "Sdk/GridRules.h"

namespace Fernvale::Client::Core {

OccupancyMap::OccupancyMap(int32_t size) : size_(size) {
    if (size <= 0) throw Engine::ArgumentOutOfRangeException("size", std::to_string(size), "must be positive");
    cells_.assign(static_cast<size_t>(size) * static_cast<size_t>(size), 0);
}

void OccupancyMap::Build(const std::vector<Sdk::Placement>& placements, const Sdk::ShapeMap& shapes) {
    std::fill(cells_.begin(), cells_.end(), 0);
    ids_.clear();
    covered_ = 0;
    for (const Sdk::Placement& placement : placements) {
        if (placement.Stashed || !placement.DefinitionId) continue;
        const auto shape = shapes.find(*placement.DefinitionId);
        if (shape == shapes.end()) continue;
        // A missing instance id becomes an empty string, so its cells still count as occupied. The
        // position is taken even if clipping leaves no cells.
        ids_.push_back(placement.InstanceId.value_or(std::string()));
        const auto n = static_cast<int32_t>(ids_.size());
        const Sdk::TileSize footprint = Sdk::GridRules::Footprint(shape->second.Size, placement.Rotation);
        // In 64 bits: positions and sizes come from the service.
        const int64_t x0 = std::max<int64_t>(0, placement.X);
        const int64_t y0 = std::max<int64_t>(0, placement.Y);
        // The end is exclusive: X = -2 with a width of 4 covers columns 0 and 1. A footprint
        // wholly outside gives an empty loop.
        const int64_t x1 = std::min<int64_t>(size_, int64_t{placement.X} + footprint.W);
        const int64_t y1 = std::min<int64_t>(size_, int64_t{placement.Y} + footprint.H);
        for (int64_t y = y0; y < y1; ++y) {
            for (int64_t x = x0; x < x1; ++x) {
                int32_t& cell = cells_[static_cast<size_t>(x + y * size_)];
                // Counted only when a free cell is first taken, so overlaps do not count twice.
                if (cell == 0) ++covered_;
                cell = n;
            }
        }
    }
}

const std::string* OccupancyMap::At(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= size_ || y >= size_) return nullptr;
    const int32_t n = cells_[static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(size_)];
    // The pointer leads into ids_ and must not be kept across the next Build.
    return n == 0 ? nullptr : &ids_[static_cast<size_t>(n - 1)];
}

}  // namespace Fernvale::Client::Core
