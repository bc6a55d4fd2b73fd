#pragma once
// What the grid rules need of a building type: its footprint and the ground it may stand on.
// Kept apart from the rules so the catalog records can name these types.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Fernvale::Sdk {

// An extent on the grid in tiles.
struct TileSize {
    int32_t W = 0;  // along the grid's x axis
    int32_t H = 0;  // along the grid's y axis

    friend bool operator==(TileSize, TileSize) = default;
    std::string ToString() const { return std::to_string(W) + "x" + std::to_string(H); }  // "2x3"
};

// Ground flags. A tile has exactly one; a building's allowed ground may combine Land and Water.
enum class Ground : uint8_t { None = 0, Land = 1, Water = 2 };

constexpr Ground operator|(Ground a, Ground b) {
    return static_cast<Ground>(static_cast<uint8_t>(a) | static_cast<uint8_t>(b));
}
constexpr Ground operator&(Ground a, Ground b) {
    return static_cast<Ground>(static_cast<uint8_t>(a) & static_cast<uint8_t>(b));
}
constexpr Ground& operator|=(Ground& a, Ground b) { return a = a | b; }
// Whether the two share at least one flag.
constexpr bool SharesFlag(Ground a, Ground b) { return (a & b) != Ground::None; }

struct BuildingShape {
    TileSize Size{};  // before rotation
    Ground PlaceOn = Ground::Land;  // the grounds every tile of the footprint may have
    bool Coastal = false;  // the footprint must touch the coast

    friend bool operator==(const BuildingShape&, const BuildingShape&) = default;
};

// Looks strings up by std::string_view without building a std::string.
struct StringHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};

// Building id → shape. Built from the catalog, where the first of two buildings with one id wins.
using ShapeMap = std::unordered_map<std::string, BuildingShape, StringHash, std::equal_to<>>;

}  // namespace Fernvale::Sdk

template <>
struct std::hash<Fernvale::Sdk::TileSize> {
    size_t operator()(Fernvale::Sdk::TileSize size) const noexcept {
        return std::hash<uint64_t>{}(uint64_t{static_cast<uint32_t>(size.W)} << 32 | static_cast<uint32_t>(size.H));
    }
};
