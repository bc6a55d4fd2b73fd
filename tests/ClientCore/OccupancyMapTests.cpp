/*
 * Checks which building, if any, OccupancyMap reports for each cell after a layout is built from
 * placements and shapes. At makes the placements, Shapes supplies the footprints, and Id turns the
 * map's pointer answer into a value the tests can compare. The main test runs a table of layouts,
 * each on a fresh map, and a later one builds twice on the same map.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Client.Core/OccupancyMap.h"
#include "Engine/Core/Exceptions.h"

namespace {

using Fernvale::Client::Core::OccupancyMap;
using Fernvale::Sdk::BuildingShape;
using Fernvale::Sdk::Placement;
using Fernvale::Sdk::ShapeMap;

Placement At(std::string id, std::string type, int32_t x, int32_t y, int32_t rotation = 0, bool stashed = false) {
    Placement p;
    p.InstanceId = std::move(id);
    p.DefinitionId = std::move(type);
    p.X = x;
    p.Y = y;
    p.Rotation = rotation;
    p.Stashed = stashed;
    p.Level = 1;
    p.Status = "constructing";
    return p;
}

const ShapeMap& Shapes() {
    // The hall is the one shape with unequal sides, so only it can show a rotation. "castle" is
    // absent on purpose of the unknown-type case.
    static const ShapeMap shapes{{"hall", BuildingShape{{2, 3}}}, {"hut", BuildingShape{{1, 1}}}, {"tree", BuildingShape{{2, 2}}}};
    return shapes;
}

std::optional<std::string> Id(const OccupancyMap& map, int32_t x, int32_t y) {
    // A null pointer means a free cell and becomes nullopt, so free and taken cells go through the
    // same comparison.
    const std::string* id = map.At(x, y);
    return id ? std::optional<std::string>(*id) : std::nullopt;
}

TEST(OccupancyMap, RefusesASizeThatIsNotPositive) {
    for (int32_t size : {0, -3}) {
        try {
            OccupancyMap map(size);
            FAIL() << size;
        } catch (const Engine::ArgumentOutOfRangeException& e) {
            EXPECT_EQ(e.ParamName(), "size");
            EXPECT_EQ(e.Message(), "must be positive");
        }
    }
}

TEST(OccupancyMap, StartsFreeAndAnswersNothingOutsideTheGrid) {
    OccupancyMap map(10);
    EXPECT_EQ(map.Size(), 10);
    EXPECT_EQ(map.Covered(), 0);
    map.Build({At("h", "hut", 0, 0), At("e", "hut", 9, 9)}, Shapes());
    for (auto [x, y] : std::vector<std::pair<int32_t, int32_t>>{{-1, 0}, {0, -1}, {10, 0}, {0, 10}, {10, 10}}) {
        EXPECT_EQ(map.At(x, y), nullptr) << x << "," << y;
        // Cells outside the grid count as free, so IsFree alone does not tell a caller that a
        // building would fit.
        EXPECT_TRUE(map.IsFree(x, y));
    }
    EXPECT_EQ(Id(map, 0, 0), "h");
    EXPECT_EQ(Id(map, 9, 9), "e");
    EXPECT_TRUE(map.IsFree(1, 0));
}

// One layout with the covered count for the whole grid and a few cells to probe, where nullopt
// expects a free cell.
struct BuildCase {
    const char* name;
    std::vector<Placement> placements;
    int32_t covered;
    std::vector<std::pair<std::pair<int32_t, int32_t>, std::optional<std::string>>> cells;
};

TEST(OccupancyMap, BuildsFromThePlacementsInListOrder) {
    // Turned, the hall is 3 wide and 2 deep, so it reaches (2, 1) but not (1, 2). The two
    // overlapping trees cover 4 + 4 - 1 = 7 cells, as they share (1, 1), which goes to the later
    // one.
    const std::vector<BuildCase> cases{
        // 2 x 3 turned to 3 x 2 at the corner: only (9, 9) lies on the grid.
        {"clipped at the edge", {At("a", "hall", 9, 9, 1)}, 1, {{{9, 9}, "a"}, {{8, 9}, std::nullopt}}},
        {"rotated", {At("a", "hall", 0, 0, 1)}, 6, {{{2, 1}, "a"}, {{1, 2}, std::nullopt}}},
        {"unrotated", {At("a", "hall", 0, 0)}, 6, {{{1, 2}, "a"}, {{2, 1}, std::nullopt}}},
        {"negative corner clipped", {At("a", "tree", -1, -1)}, 1, {{{0, 0}, "a"}, {{1, 0}, std::nullopt}}},
        {"wholly outside", {At("a", "tree", 20, 20), At("b", "hut", 1, 1)}, 1, {{{1, 1}, "b"}}},
        {"later wins, shared cells counted once",
         {At("a", "tree", 0, 0), At("b", "tree", 1, 1)},
         7,
         {{{0, 0}, "a"}, {{1, 0}, "a"}, {{1, 1}, "b"}, {{2, 2}, "b"}, {{0, 1}, "a"}}},
        {"stashed and unknown cover nothing",
         {At("s", "hut", 0, 0, 0, true), At("u", "castle", 1, 0), At("h", "hut", 2, 0)},
         1,
         {{{0, 0}, std::nullopt}, {{1, 0}, std::nullopt}, {{2, 0}, "h"}}},
    };
    for (const BuildCase& c : cases) {
        OccupancyMap map(10);
        map.Build(c.placements, Shapes());
        EXPECT_EQ(map.Covered(), c.covered) << c.name;
        for (const auto& [cell, id] : c.cells) EXPECT_EQ(Id(map, cell.first, cell.second), id) << c.name;
    }
}

TEST(OccupancyMap, RebuildingForgetsTheEarlierLayout) {
    OccupancyMap map(10);
    map.Build({At("a", "tree", 0, 0)}, Shapes());
    Placement noType = At("n", "hut", 5, 5);
    // This placement follows "b" on the same cell and would win it if a placement without a type
    // covered anything.
    noType.DefinitionId.reset();
    map.Build({At("b", "hut", 5, 5), noType}, Shapes());
    EXPECT_EQ(map.Covered(), 1);
    EXPECT_TRUE(map.IsFree(0, 0));
    EXPECT_EQ(Id(map, 5, 5), "b");
}

}  // namespace
