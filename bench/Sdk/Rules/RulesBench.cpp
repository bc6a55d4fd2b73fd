// The rules the client runs every frame: the placement check while the player drags a building,
// and the stock projection behind every figure of the interface.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Sdk/GridRules.h"

namespace {

using namespace Fernvale::Sdk;

constexpr int32_t GridSize = 64;

// Land with a lake in the lower right corner.
GroundMap Ground() {
    std::vector<int32_t> tiles;
    for (int32_t y = 0; y < GridSize; ++y)
        for (int32_t x = 0; x < GridSize; ++x) tiles.push_back(x >= 52 && y >= 40 ? 1 : 0);
    return GroundMap::FromTerrain(GridSize, std::vector<std::string>{"grass", "lake"}, tiles,
                                  {{"grass", false}, {"lake", true}});
}

Catalog Buildings() {
    Catalog catalog;
    catalog.Buildings.Add("hut", {.Id = "hut", .Size = {1, 1}});
    catalog.Buildings.Add("shed", {.Id = "shed", .Size = {2, 1}});
    catalog.Buildings.Add("farm", {.Id = "farm", .Size = {2, 3}});
    for (int i = 0; i < 40; ++i) catalog.Buildings.Add("deco" + std::to_string(i), {.Size = {1, 1}});
    return catalog;
}

// 500 buildings in cells of 2 × 3 tiles, 25 to a row; every tenth is stashed.
std::vector<Placement> Layout() {
    const char* types[] = {"hut", "shed", "farm"};
    std::vector<Placement> placements;
    for (int i = 0; i < 500; ++i)
        placements.push_back({.InstanceId = "b" + std::to_string(i), .DefinitionId = types[i % 3],
                              .X = (i % 25) * 2, .Y = (i / 25) * 3, .Level = 1, .Status = "active",
                              .Stashed = i % 10 == 9});
    return placements;
}

// A free spot: every placement is tested for overlap before the answer.
void BM_PlaceCheck(benchmark::State& state) {
    const GroundMap ground = Ground();
    const Catalog catalog = Buildings();
    const std::vector<Placement> placements = Layout();
    for (auto _ : state) {
        PlaceCheck check = GridRules::CanPlace(placements, catalog.Shapes(), ground, "farm", 55, 10, 1, "b7");
        benchmark::DoNotOptimize(check);
    }
}
BENCHMARK(BM_PlaceCheck);

// Every stock of a city with 40 resources, projected to the display time.
void BM_ProjectStocks(benchmark::State& state) {
    CitySnapshot city{.AsOf = 1'700'000'000'000};
    std::vector<std::string> resources;
    for (int i = 0; i < 40; ++i) {
        resources.push_back("resource" + std::to_string(i));
        city.Stocks.Add(resources.back(), {.Amount = 1'000'000 + i * 7'919, .Remainder = i * 1'000,
                                           .Rate = (i % 3 - 1) * 12'345 * (i + 1), .Cap = i % 4 == 0 ? 0 : 50'000'000});
    }
    int64_t now = city.AsOf;
    for (auto _ : state) {
        now += 16;
        for (const std::string& resource : resources) benchmark::DoNotOptimize(city.StockAt(resource, now));
    }
}
BENCHMARK(BM_ProjectStocks);

}  // namespace
