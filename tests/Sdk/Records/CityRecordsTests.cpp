/*
 * Checks that city snapshots and their stocks are read from JSON and written back without losing
 * or inventing values, and that the lookup and copy helpers keep to their rules. Each test parses
 * its own literal and shares nothing with the others. The reading tests compare fields, while the
 * writing tests compare the produced text, so they also depend on the order and spacing of the
 * writer's output.
 */
#include <gtest/gtest.h>

#include "Engine/Json/Json.h"
#include "Sdk/CityRecords.h"

namespace {

using namespace Fernvale::Sdk;
using Engine::Json::JsonException;
using Engine::Json::ReadText;
using Engine::Json::WriteText;

TEST(CityRecords, EmptyObjectReadsAsNewSnapshot) {
    const auto s = ReadText<CitySnapshot>("{}");
    EXPECT_EQ(s.AsOf, 0);
    EXPECT_EQ(s.LastCommandSeq, 0);
    EXPECT_EQ(s.ProductivityPermille, 0);
    EXPECT_FALSE(s.Age.has_value());
    EXPECT_TRUE(s.Stocks.empty());
    EXPECT_TRUE(s.Placements.empty());
    EXPECT_TRUE(s.Jobs.empty());
    EXPECT_TRUE(s.Researched.empty());
    EXPECT_TRUE(s.Individuals.empty());
    EXPECT_TRUE(s.Inbox.empty());
    // All four are optional parts, so a new snapshot has none of them rather than zero-filled
    // ones.
    EXPECT_FALSE(s.Season || s.Population || s.Workforce || s.Happiness);
}

TEST(CityRecords, ReadsASnapshot) {
    const auto s = ReadText<CitySnapshot>(R"({
        "asOf": 1700000000000, "catalogVersion": 3, "lastCommandSeq": 41, "age": "bronze",
        "stocks": {"wood": {"amount": 5000, "rate": -100, "cap": 90000,
                            "sources": [{"kind": "building", "instanceId": "b1", "definitionId": "mill", "produced": 10}]}},
        "placements": [{"instanceId": "b1", "definitionId": "mill", "x": 4, "y": 5, "rotation": 1, "level": 2,
                        "status": "active", "stashed": false, "mode": "fast", "workforcePriority": true}],
        "jobs": [{"kind": "upgrade", "instanceId": "b1", "toLevel": 3, "goods": {"wood": 5}, "startedAt": 1, "endsAt": 2}],
        "season": {"id": "spring", "endsAt": 99},
        "population": {"residents": 12, "capacity": 20, "growing": true, "intervalMs": 60000, "nextResidentAt": null},
        "workforce": {"available": 3.5, "assigned": 2, "buildings": {"b1": {"required": 2, "assigned": 1.5}}},
        "happiness": {"value": 7, "buildings": {"b1": 2}},
        "productivityPermille": 950, "researched": ["saws"],
        "individuals": [{"id": "i1", "type": "artist", "traits": [{"id": "t", "stat": "output:wood", "permille": 50}], "slot": null}],
        "inbox": [{"id": "d1", "tradeId": "t1", "goods": {"fish": 3000}, "receivedAt": 5}]
    })");
    EXPECT_EQ(s.Stocks.Find("wood")->Sources[0].DefinitionId, "mill");
    EXPECT_EQ(s.Placements[0].Rotation, 1);
    EXPECT_TRUE(s.Placements[0].WorkforcePriority);
    // The fallback of 0 differs from the expected 5, so a missing key fails too.
    EXPECT_EQ(s.Jobs[0].Goods.GetOr("wood", 0), 5);
    EXPECT_EQ(s.Season->EndsAt, 99);
    EXPECT_FALSE(s.Population->NextResidentAt.has_value());
    // Workforce numbers may be fractions. 3.5 and 1.5 are exact in binary, so comparing for
    // equality is sound.
    EXPECT_EQ(s.Workforce->Available, 3.5);
    EXPECT_EQ(s.Workforce->Buildings.Find("b1")->Assigned, 1.5);
    EXPECT_EQ(s.Happiness->Buildings.GetOr("b1", 0), 2);
    EXPECT_FALSE(s.Individuals[0].Slot.has_value());
    EXPECT_EQ(s.Individuals[0].Traits[0].Permille, 50);
    EXPECT_EQ(s.Inbox[0].Goods.GetOr("fish", 0), 3000);
}

// Null is forgiven for a whole list, map or optional part, but not for an element inside one, nor
// for a plain number or flag. A whole number written as 1.0 is refused as well.
TEST(CityRecords, NullForAListReadsAsEmptyAndForANumberFails) {
    const auto s = ReadText<CitySnapshot>(R"({"placements": null, "stocks": null, "inbox": null, "season": null})");
    EXPECT_TRUE(s.Placements.empty());
    EXPECT_TRUE(s.Stocks.empty());
    EXPECT_TRUE(s.Inbox.empty());
    EXPECT_FALSE(s.Season.has_value());
    for (const char* bad : {R"({"asOf": null})", R"({"placements": [{"stashed": null}]})", R"({"placements": [null]})",
                            R"({"stocks": {"wood": null}})", R"({"asOf": 1.0})", R"({"researched": [7]})"})
        EXPECT_THROW(ReadText<CitySnapshot>(bad), JsonException) << bad;
}

TEST(CityRecords, FlowTotalsAreWrittenOnlyWhenSet) {
    const auto onlyProduced = ReadText<StockSnapshot>(R"({"amount": 5, "produced": 7})");
    // One total is not enough for a flow report; the zeros case below has both and gets one.
    EXPECT_FALSE(onlyProduced.HasFlowReport());
    // Remainder, rate, cap and sources are written even at their defaults, while the unset
    // consumed total is left out.
    EXPECT_EQ(WriteText(onlyProduced), R"({"amount":5,"remainder":0,"rate":0,"cap":0,"sources":[],"produced":7})");

    const auto zeros = ReadText<StockSnapshot>(R"({"produced": 0, "consumed": 0})");
    EXPECT_TRUE(zeros.HasFlowReport());  // 0 counts as present
    EXPECT_EQ(zeros.Produced, 0);
    EXPECT_NE(WriteText(zeros).find(R"("produced":0,"consumed":0)"), std::string::npos);

    const auto none = ReadText<StockSnapshot>("{}");
    EXPECT_FALSE(none.Produced || none.Consumed);
    EXPECT_EQ(WriteText(none).find("produced\":"), std::string::npos);
    // Unlike nextResidentAt, this optional total may be absent but not null.
    EXPECT_THROW(ReadText<StockSnapshot>(R"({"produced": null})"), JsonException);
}

TEST(CityRecords, StockCopyKeepsPresenceAndOwnsItsSources) {
    const auto original = ReadText<StockSnapshot>(
        R"({"amount": 1, "remainder": 2, "rate": 3, "cap": 4, "consumed": 9,
            "sources": [{"kind": "residents", "produced": 0, "consumed": 9}]})");
    StockSnapshot copy = original.Copy();
    // Comparing the text covers the written fields at once, including the missing produced total.
    EXPECT_EQ(WriteText(copy), WriteText(original));
    EXPECT_FALSE(copy.Produced.has_value());
    EXPECT_EQ(copy.Consumed, 9);

    // Changes the copy in three ways: inside an existing source, in the length of the list, and in
    // an unset field. If the two shared their sources, the original would show the first two.
    copy.Sources[0].Consumed = 100;
    copy.Sources.push_back({});
    copy.Produced = 1;
    EXPECT_EQ(original.Sources.size(), 1u);
    EXPECT_EQ(original.Sources[0].Consumed, 9);
    EXPECT_FALSE(original.Produced.has_value());
}

TEST(CityRecords, FindPlacementTakesTheFirstMatch) {
    const auto s = ReadText<CitySnapshot>(
        R"({"placements": [{"definitionId": "anon"}, {"instanceId": "b1", "x": 1}, {"instanceId": "b1", "x": 2}]})");
    ASSERT_NE(s.FindPlacement("b1"), nullptr);
    EXPECT_EQ(s.FindPlacement("b1")->X, 1);
    EXPECT_EQ(s.FindPlacement("b2"), nullptr);
    EXPECT_EQ(s.FindPlacement(std::nullopt), nullptr);  // never the placement without an id
    EXPECT_EQ(s.FindPlacement(""), nullptr);
    const std::optional<std::string> id = "b1";
    // The result points into the snapshot's own list, so it must not be used after the snapshot is
    // gone or its placements are reallocated.
    EXPECT_EQ(s.FindPlacement(id), &s.Placements[1]);
}

TEST(CityRecords, StockAmountsAreTheStoredAmountsInOrder) {
    const auto s = ReadText<CitySnapshot>(R"({"asOf": 5, "stocks": {"wood": {"amount": 7, "rate": 3600000}, "fish": {"amount": -2}}})");
    // Wood stays at 7 despite its large rate, so nothing is projected forward in time, and the
    // negative fish amount is not raised to 0.
    EXPECT_EQ(s.StockAmounts(), (Amounts{{"wood", 7}, {"fish", -2}}));
    EXPECT_TRUE(ReadText<CitySnapshot>("{}").StockAmounts().empty());
}

TEST(CityRecords, SixtyFourBitValuesAboveTwoToThe53RoundTripExactly) {
    // Left without its closing brace so that it can serve both as input, once the brace is added,
    // and as the expected start of the output. The fields that follow are written with defaults
    // and are not compared.
    const std::string json = R"({"asOf":9007199254740993,"catalogVersion":2147483647,"lastCommandSeq":9223372036854775807)";
    const auto s = ReadText<CitySnapshot>(json + "}");
    // This is 2^53 + 1, the first whole number a double cannot hold; a read that went through one
    // would give 9007199254740992.
    EXPECT_EQ(s.AsOf, 9007199254740993);
    EXPECT_EQ(s.LastCommandSeq, std::numeric_limits<int64_t>::max());
    EXPECT_EQ(WriteText(s).substr(0, json.size()), json);
}

}  // namespace
