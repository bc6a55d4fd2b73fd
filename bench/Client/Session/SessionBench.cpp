// What a player's command costs the city session before the service has answered: the fork and
// prediction that show it at once, and the rebase of the queued predictions on each reply; and
// the occupancy rebuild that follows a changed layout.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Client.Core/OccupancyMap.h"
#include "Client/Session/CitySession.h"

namespace {

using Fernvale::Client::CitySession;
using namespace Fernvale::Sdk;

constexpr int32_t Placements = 400;
constexpr int32_t GridSize = 64;

// 400 buildings of three types on a 64-tile grid, a few running jobs and a dozen stocks.
CitySnapshot City() {
    const char* types[] = {"hut", "shed", "farm"};
    CitySnapshot city;
    city.AsOf = 1'800'000'000'000;
    for (int32_t i = 0; i < Placements; ++i) {
        Placement p;
        p.InstanceId = "b" + std::to_string(i);
        p.DefinitionId = types[i % 3];
        p.X = (i % 32) * 2;
        p.Y = (i / 32) * 3;
        p.Level = 1 + i % 3;
        p.Status = i % 17 == 0 ? "constructing" : "active";
        city.Placements.push_back(std::move(p));
    }
    for (int32_t i = 0; i < 12; ++i) {
        StockSnapshot stock;
        stock.Amount = 1000 * i;
        stock.Rate = 36'000;
        stock.Cap = 500'000;
        for (int32_t s = 0; s < 4; ++s) stock.Sources.push_back({.Kind = "building", .InstanceId = "b" + std::to_string(s)});
        stock.Produced = 40'000;
        stock.Consumed = 4000;
        city.Stocks.Set("resource" + std::to_string(i), stock);
    }
    for (int32_t i = 0; i < 8; ++i)
        city.Jobs.push_back({.Kind = "construction", .InstanceId = "b" + std::to_string(i * 17), .EndsAt = city.AsOf + 60'000});
    return city;
}

// A placement prediction: the building appears with a temporary id and its coins are spent.
CitySession::Prediction Place(int32_t n) {
    return [n](CitySnapshot& city) {
        Placement p;
        p.InstanceId = "pending-" + std::to_string(n);
        p.DefinitionId = "hut";
        p.X = n;
        p.Y = 62;
        p.Level = 1;
        p.Status = "constructing";
        city.Placements.push_back(std::move(p));
        if (StockSnapshot* coins = city.Stocks.Find("resource0")) coins->Amount -= 1000;
    };
}

// Queuing one command: a fork of the newest snapshot with its prediction.
void BM_ForkAndPredict(benchmark::State& state) {
    const CitySnapshot city = City();
    const CitySession::Prediction predict = Place(1);
    for (auto _ : state) {
        auto fork = CitySession::Fork(city);
        predict(*fork);
        benchmark::DoNotOptimize(fork);
    }
}
BENCHMARK(BM_ForkAndPredict);

// A reply with three commands still queued: a fork of the confirmed city with their predictions
// applied again in order.
void BM_RebaseThreeQueued(benchmark::State& state) {
    const CitySnapshot confirmed = City();
    const std::vector<CitySession::Prediction> queued{Place(1), Place(2), Place(3)};
    for (auto _ : state) {
        auto basis = CitySession::Fork(confirmed);
        for (const auto& predict : queued) predict(*basis);
        benchmark::DoNotOptimize(basis);
    }
}
BENCHMARK(BM_RebaseThreeQueued);

void BM_OccupancyRebuild(benchmark::State& state) {
    const CitySnapshot city = City();
    ShapeMap shapes{{"hut", {{1, 1}}}, {"shed", {{2, 1}}}, {"farm", {{2, 3}}}};
    Fernvale::Client::Core::OccupancyMap map(GridSize);
    for (auto _ : state) {
        map.Build(city.Placements, shapes);
        benchmark::DoNotOptimize(map.Covered());
    }
}
BENCHMARK(BM_OccupancyRebuild);

}  // namespace
