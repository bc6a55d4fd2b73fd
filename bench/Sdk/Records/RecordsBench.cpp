// Reading a realistic catalog and city, and writing the city back, as the client does on every
// load, refresh and command reply.
#include <benchmark/benchmark.h>

#include "Engine/Json/Json.h"
#include "Sdk/CatalogRecords.h"
#include "Sdk/CommandRecords.h"

namespace {

using namespace Fernvale::Sdk;

// Times reading a catalog, reading a city reply and writing a city snapshot as JSON. Two
// generators fill the records with patterned values, write them to text once and keep it; the
// benchmarks fetch that text before their loops, so generation stays out of the timing. Numbered
// ids built from a prefix and an index tie the records together, and modulo conditions decide
// which entries carry the less common fields.
std::string Id(const char* prefix, int i) { return prefix + std::to_string(i); }

// 60 building types with one to three levels, 40 resources, 120 technologies.
const std::string& CatalogText() {
    static const std::string text = [] {
        Catalog c;
        c.Version = 17;
        c.City.GridSize = 64;
        c.City.Population.MsPerResident = 90'000;
        c.City.StartingBuildings = {{.Id = "b0", .Level = 1, .Count = 1}, {.Id = "b1", .Level = 1, .Count = 2}};
        c.City.StartingCapabilities = {"build", "trade"};
        c.City.LocalTradeRequires = BuildingLevelRequirement{.BuildingId = "b5", .Level = 2};
        for (int i = 0; i < 8; ++i) {
            BiomeInfo biome{.Id = Id("biome", i), .Name = Id("Biome ", i), .Water = i < 2};
            // Each biome takes six consecutive resources, starting five further on than the last,
            // and the index wraps at 40: biome 7 covers r35 to r39 and then r0. The yields run
            // from 600 to 1100.
            for (int r = 0; r < 6; ++r) biome.YieldPermille.Add(Id("r", (i * 5 + r) % 40), 600 + 100 * r);
            c.Map.Biomes.push_back(biome);
        }
        c.Map.Size = 256;
        c.Map.YieldFloorPermille = 250;
        for (int i = 0; i < 4; ++i) {
            SeasonDefinition season{.Id = Id("season", i), .Name = Id("Season ", i)};
            // Every resource in a season shares one value, from 800 in season0 to 950 in season3.
            for (int r = 0; r < 10; ++r) season.OutputPermille.Add(Id("r", r), 800 + 50 * i);
            c.Seasons.Cycle.push_back(season);
        }
        c.Seasons.LengthMs = 86'400'000;
        for (int i = 0; i < 40; ++i)
            c.Resources.push_back({.Id = Id("r", i), .Name = Id("Resource ", i), .Category = Id("cat", i % 6),
                                   .Origin = i == 0 ? "currency" : "natural"});
        for (int i = 0; i < 60; ++i) {
            // Widths cycle through 1 to 3 and depths through 1 to 2, so b5 measures 3 by 2.
            BuildingInfo b{.Id = Id("b", i), .Name = Id("Building ", i), .Size = {1 + i % 3, 1 + i % 2},
                           .Model = Id("model", i)};
            if (i % 4 == 0) b.PlaceOn = std::vector<std::string>{"land", "water"};
            // One, two or three levels in turn, which makes 120 levels over the 60 buildings.
            for (int l = 0; l < 1 + i % 3; ++l) {
                BuildingLevelInfo level{.Cost = {{"r0", 5'000 * (l + 1)}, {Id("r", 1 + i % 39), 2'000}, {"r2", 750}},
                                        .BuildTimeMs = 60'000 * (l + 1), .Workers = 2 + l};
                // The different periods of these conditions vary which fields a level carries. For
                // i = 0 all of them are set, for i = 1 none is, so the text mixes full and sparse
                // levels.
                if (i % 3 == 0) level.Produces = Amounts{{Id("r", i % 40), 1'200}, {"r3", 300}};
                if (i % 5 == 0) level.Storage = Amounts{{Id("r", i % 40), 50'000}};
                if (i % 7 == 0) level.Recipe = RecipeInfo{.Inputs = {{"r4", 500}}, .Outputs = {{"r5", 250}}};
                if (i % 6 == 0) level.Housing = 4 + l;
                if (i % 9 == 0)
                    level.Emits = std::vector<ResearchModifier>{{.Stat = Id("output:r", i % 40), .Permille = 50}};
                if (i % 10 == 0)
                    level.Modes = Engine::OrderedMap<std::string, BuildingModeInfo>{
                        {"slow", {.Name = "Slow", .Produces = Amounts{{"r6", 400}}}},
                        {"fast", {.Name = "Fast", .Produces = Amounts{{"r6", 900}},
                                  .Requires = std::vector<TechRequirement>{{.Kind = "tech", .Id = "t3"}}}}};
                b.Levels.push_back(level);
            }
            // The key repeats the record's own id, which was set when b was created, so the
            // dereference has a value.
            c.Buildings.Add(*b.Id, b);
        }
        // Must be filled before the technologies, whose age requirements index this list with i %
        // 4; a shorter list would be read past its end.
        c.Ages = {"stone", "bronze", "iron", "steam"};
        for (int i = 0; i < 120; ++i) {
            TechInfo t{.Id = Id("t", i), .Name = Id("Technology ", i), .Theme = Id("theme", i % 5),
                       .Description = "Opens new ways to work the land and trade with the planet.",
                       .Cost = {{"r0", 10'000 * (1 + i % 7)}, {Id("r", 1 + i % 39), 3'000}},
                       .ResearchTimeMs = 600'000};
            t.Requires.push_back({.Kind = "age", .AtLeast = c.Ages[static_cast<size_t>(i % 4)]});
            // Links the technologies into one chain, t119 back to t0, which has no predecessor.
            if (i > 0) t.Requires.push_back({.Kind = "tech", .Id = Id("t", i - 1)});
            // A requirement that itself holds requirements, so the reader and writer have to
            // handle nested records of the same type.
            if (i % 8 == 0)
                t.Requires.push_back({.Kind = "any", .Requirements = {{.Kind = "building", .Id = "b3", .Count = 2},
                                                                      {.Kind = "tech", .Id = "t1"}}});
            // The 120 technologies go twice round the 60 buildings: t5 and t65 both unlock b5.
            t.Effects.push_back({.Kind = "unlockBuilding", .Id = Id("b", i % 60)});
            if (i % 3 == 0)
                t.Effects.push_back({.Kind = "modifier", .Modifier = ResearchModifier{.Stat = "productivity", .Permille = 25}});
            c.Techs.Add(*t.Id, t);
        }
        return Engine::Json::WriteText(c);
    }();
    return text;
}

// A city reply with 400 placements, 40 stocks and 100 jobs.
const std::string& CityText() {
    static const std::string text = [] {
        auto s = std::make_shared<CitySnapshot>();
        s->AsOf = 1'700'000'000'000;
        s->CatalogVersion = 17;
        // This is 2^53 + 1, the first positive integer a double cannot represent, so it survives
        // only if it is carried as an integer.
        s->LastCommandSeq = 9'007'199'254'740'993;
        s->Age = "bronze";
        for (int i = 0; i < 40; ++i) {
            // The rate falls by 200 per stock: it is 0 at i = 18 and -4,200 at i = 39, so rising,
            // still and falling stocks all occur.
            StockSnapshot stock{.Amount = 1'000 * i, .Remainder = 12'345, .Rate = 3'600 - 200 * i, .Cap = 500'000};
            // One residents source and two building sources for each stock. The instance ids end
            // at p119, within the 400 placements added below.
            for (int k = 0; k < 3; ++k)
                stock.Sources.push_back({.Kind = k == 0 ? "residents" : "building", .InstanceId = Id("p", i * 3 + k),
                                         .DefinitionId = Id("b", (i + k) % 60), .Produced = 400 * k, .Consumed = 100});
            stock.Produced = 800;
            stock.Consumed = 300;
            s->Stocks.Add(Id("r", i), stock);
        }
        // Rows of 64 placed three tiles apart: p399 lies at x = 15, y = 18. The zero remainder
        // picks the rarer case, so every ninth placement is under construction and every tenth has
        // a mode.
        for (int i = 0; i < 400; ++i)
            s->Placements.push_back({.InstanceId = Id("p", i), .DefinitionId = Id("b", i % 60), .X = i % 64, .Y = i / 64 * 3,
                                     .Rotation = i % 2, .Level = 1 + i % 3, .Status = i % 9 ? "active" : "constructing",
                                     .Stashed = i % 50 == 0, .Mode = i % 10 == 0 ? std::optional<std::string>("fast") : std::nullopt});
        // Every fourth job is research and carries a technology id; the other 75 are construction
        // and leave it empty. End times step by a minute from the snapshot time itself, so job 0
        // ends exactly at AsOf.
        for (int i = 0; i < 100; ++i)
            s->Jobs.push_back({.Kind = i % 4 ? "construction" : "research", .InstanceId = Id("p", i), .ToLevel = 2,
                               .TechId = i % 4 ? std::nullopt : std::optional<std::string>(Id("t", i)),
                               .Goods = {{"r1", 1'000}}, .StartedAt = s->AsOf - 60'000, .EndsAt = s->AsOf + 60'000 * i});
        s->Season = SeasonInfo{.Id = "season1", .EndsAt = s->AsOf + 3'600'000};
        s->Population = PopulationInfo{.Residents = 180, .Capacity = 220, .FoodDemand = 9'000, .Growing = true,
                                       .IntervalMs = 90'000, .NextResidentAt = s->AsOf + 45'000};
        WorkforceInfo workforce{.Available = 120, .Assigned = 96.5};
        for (int i = 0; i < 100; ++i) workforce.Buildings.Add(Id("p", i), {.Required = 2, .Assigned = 1.5});
        s->Workforce = workforce;
        s->Happiness = HappinessInfo{.Value = 62, .Baseline = 50, .ProductivityPermille = 1'040};
        s->ProductivityPermille = 1'040;
        // The first 60 links of the catalog's chain, so every researched technology has its
        // predecessor researched too.
        for (int i = 0; i < 60; ++i) s->Researched.push_back(Id("t", i));
        for (int i = 0; i < 10; ++i)
            s->Individuals.push_back({.Id = Id("i", i), .Type = "artist", .Name = Id("Artist ", i),
                                      .Traits = {{.Id = "keen", .Stat = "output:r3", .Permille = 40}}, .Slot = Id("p", i)});
        for (int i = 0; i < 5; ++i)
            s->Inbox.push_back({.Id = Id("d", i), .TradeId = Id("trade", i), .Goods = {{"r7", 2'000}}, .ReceivedAt = s->AsOf});
        // The reply refers to the snapshot through the shared pointer, so the records are not
        // copied before writing.
        CityReply reply{.Ok = true, .ServerTime = s->AsOf + 5, .Version = 1, .Snapshot = s};
        return Engine::Json::WriteText(reply);
    }();
    return text;
}

// Call it after the timed loop, when the iteration count is complete. The text passed must be the
// one handled in each iteration, since its size is multiplied by that count.
void SetBytes(benchmark::State& state, const std::string& text) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.counters["document_bytes"] = static_cast<double>(text.size());
}

void BM_ReadCatalog(benchmark::State& state) {
    const std::string& text = CatalogText();
    for (auto _ : state) benchmark::DoNotOptimize(Engine::Json::ReadText<Catalog>(text));
    SetBytes(state, text);
}
BENCHMARK(BM_ReadCatalog)->Unit(benchmark::kMicrosecond);

void BM_ReadCity(benchmark::State& state) {
    const std::string& text = CityText();
    for (auto _ : state) benchmark::DoNotOptimize(Engine::Json::ReadText<CityReply>(text));
    SetBytes(state, text);
}
BENCHMARK(BM_ReadCity)->Unit(benchmark::kMicrosecond);

void BM_WriteCity(benchmark::State& state) {
    const std::string& text = CityText();
    // Takes the snapshot out of the reply before timing starts. What gets written is the bare
    // snapshot, without the reply around it.
    const auto snapshot = Engine::Json::ReadText<CityReply>(text).Snapshot;
    std::string written;
    // Keeping the last result gives SetBytes the true size of the output, which differs from the
    // size of the reply text.
    for (auto _ : state) benchmark::DoNotOptimize(written = Engine::Json::WriteText(*snapshot));
    SetBytes(state, written);
}
BENCHMARK(BM_WriteCity)->Unit(benchmark::kMicrosecond);

}  // namespace
