/*
 * Pins the JSON that commands are written as and what is read back from replies. Commands go
 * through WriteText, are compared with literal text and return through ReadText, so a renamed or
 * reordered member fails here. The reply tests parse literal text into a CommandReply or
 * CityReply. The deletion tests share the constant DeletionReply and ask the parsed reply for its
 * deletion event and the amounts recovered. No test changes anything shared, so they can run in
 * any order.
 */
#include <gtest/gtest.h>

#include "Engine/Json/Json.h"
#include "Sdk/CommandRecords.h"

namespace {

using namespace Fernvale::Sdk;
using Engine::Json::JsonException;
using Engine::Json::ReadText;
using Engine::Json::WriteText;

TEST(CommandRecords, EachCommandIsWrittenWithItsTypeFirst) {
    ApplyLayout layout;
    layout.Changes.push_back({.InstanceId = "a", .X = 2});
    layout.Changes.push_back({.InstanceId = "b", .Stash = true});
    struct Case {
        PlayerCommand command;
        const char* json;
    };
    // An unset text member such as definitionId is written as null and an unset number as 0, while
    // a layout change leaves its unset members out. An empty list is still written, as []. The
    // texts are compared character by character, so the order of the members counts too.
    const Case cases[] = {
        {PlaceBuilding{.DefinitionId = "hut", .X = 3, .Y = 4, .Rotation = 1},
         R"({"type":"PlaceBuilding","definitionId":"hut","x":3,"y":4,"rotation":1})"},
        {PlaceBuilding{}, R"({"type":"PlaceBuilding","definitionId":null,"x":0,"y":0,"rotation":0})"},
        {MoveBuilding{.InstanceId = "b1", .X = -1, .Y = 2}, R"({"type":"MoveBuilding","instanceId":"b1","x":-1,"y":2,"rotation":0})"},
        {StashBuilding{.InstanceId = "b1"}, R"({"type":"StashBuilding","instanceId":"b1"})"},
        {DeleteBuilding{.InstanceId = "b1"}, R"({"type":"DeleteBuilding","instanceId":"b1"})"},
        {layout, R"({"type":"ApplyLayout","changes":[{"instanceId":"a","x":2},{"instanceId":"b","stash":true}]})"},
        {ApplyLayout{}, R"({"type":"ApplyLayout","changes":[]})"},
        {UpgradeBuilding{.InstanceId = "b1"}, R"({"type":"UpgradeBuilding","instanceId":"b1"})"},
        {StartResearch{.TechId = "saws"}, R"({"type":"StartResearch","techId":"saws"})"},
        {TrainIndividual{.InstanceId = "b1"}, R"({"type":"TrainIndividual","instanceId":"b1"})"},
        {MoveIndividual{.IndividualId = "i1", .ToInstanceId = "b2"}, R"({"type":"MoveIndividual","individualId":"i1","toInstanceId":"b2"})"},
        {ConfigureBuilding{.InstanceId = "b1", .Mode = "fast"}, R"({"type":"ConfigureBuilding","instanceId":"b1","mode":"fast"})"},
        {SetWorkforcePriority{.InstanceId = "b1", .Prioritized = true}, R"({"type":"SetWorkforcePriority","instanceId":"b1","prioritized":true})"},
        {ClaimShipment{.DeliveryId = "d1"}, R"({"type":"ClaimShipment","deliveryId":"d1"})"},
        {AcceptForeignOffer{.OfferId = "o1", .Lots = 3}, R"({"type":"AcceptForeignOffer","offerId":"o1","lots":3})"},
        {ClearFoliage{}, R"({"type":"ClearFoliage","instanceIds":[]})"},
        {ClearFoliage{.InstanceIds = {"f1"}}, R"({"type":"ClearFoliage","instanceIds":["f1"]})"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WriteText(c.command), c.json);
        // Read back by its "type", it is the same command.
        const auto read = ReadText<PlayerCommand>(c.json);
        // The index tells which command type the variant holds. StashBuilding and DeleteBuilding
        // both carry just an instanceId here, so only "type" can tell them apart.
        EXPECT_EQ(read.index(), c.command.index()) << c.json;
        EXPECT_EQ(WriteText(read), c.json);
    }
    // An unknown type is an error; it does not fall back to some default command.
    EXPECT_THROW(ReadText<PlayerCommand>(R"({"type":"LaunchRocket"})"), JsonException);
}

TEST(CommandRecords, LayoutChangeLeavesOutWhatDoesNotChange) {
    EXPECT_EQ(WriteText(LayoutChange{.InstanceId = "a", .X = 2}), R"({"instanceId":"a","x":2})");
    EXPECT_EQ(WriteText(LayoutChange{}), R"({"instanceId":null})");
    // Zero and false count as changes once they are set, so a writer must test whether a member is
    // present, not whether it is nonzero. Otherwise a layout could not turn a building back to
    // rotation 0.
    EXPECT_EQ(WriteText(LayoutChange{.InstanceId = "a", .X = 1, .Y = 2, .Rotation = 0, .Stash = false}),
              R"({"instanceId":"a","x":1,"y":2,"rotation":0,"stash":false})");
    const auto read = ReadText<LayoutChange>(R"({"instanceId": "a", "y": null, "rotation": 1})");
    // A null "y" reads the same as the missing "x" and "stash": no change.
    EXPECT_FALSE(read.X || read.Y || read.Stash);
    EXPECT_EQ(read.Rotation, 1);
}

TEST(CommandRecords, EnvelopeCarriesTheCommandWithItsOwnMembers) {
    CommandEnvelope envelope{.Seq = 42, .CatalogVersion = 7, .Command = StartResearch{.TechId = "saws"}};
    const std::string json = R"({"seq":42,"catalogVersion":7,"command":{"type":"StartResearch","techId":"saws"}})";
    EXPECT_EQ(WriteText(envelope), json);
    // Unlike the unset members of a layout change, a missing command stays in the text as null.
    EXPECT_EQ(WriteText(CommandEnvelope{}), R"({"seq":0,"catalogVersion":0,"command":null})");

    const auto read = ReadText<CommandEnvelope>(json);
    ASSERT_TRUE(read.Command.has_value());
    EXPECT_EQ(std::get<StartResearch>(*read.Command).TechId, "saws");
    // Sequence numbers are 64 bits wide and must come out as plain digits, without an exponent.
    EXPECT_EQ(WriteText(CommandEnvelope{.Seq = int64_t{1} << 60}), R"({"seq":1152921504606846976,"catalogVersion":0,"command":null})");
}

TEST(CommandRecords, ReplyReadsTheCityFamilyAndKeepsItsSnapshot) {
    const auto reply = ReadText<CommandReply>(
        R"({"ok": true, "serverTime": 1700000000123, "version": 2, "seq": 9, "duplicate": true, "reason": null,
            "catalogVersion": 4, "snapshot": {"lastCommandSeq": 9007199254740993}, "events": []})");
    EXPECT_TRUE(reply.Ok);
    EXPECT_EQ(reply.ServerTime, 1700000000123);
    EXPECT_EQ(reply.Seq, 9);
    EXPECT_TRUE(reply.Duplicate);
    EXPECT_FALSE(reply.Reason.has_value());
    ASSERT_NE(reply.Snapshot, nullptr);
    // This is 2^53 + 1, which a double cannot hold: a reader that went through double would give
    // 9007199254740992.
    EXPECT_EQ(reply.Snapshot->LastCommandSeq, 9007199254740993);

    // Copies of a reply share the one snapshot object.
    const CommandReply copy = reply;
    EXPECT_EQ(copy.Snapshot.get(), reply.Snapshot.get());

    const auto bare = ReadText<CityReply>(R"({"ok": false, "error": "no_city", "snapshot": null})");
    EXPECT_EQ(bare.Error, "no_city");
    // A null snapshot reads as a null pointer, so callers have to test it before use, even on a
    // reply that parsed without error.
    EXPECT_EQ(bare.Snapshot, nullptr);
}

// Eleven entries: four that are not objects, then seven that are. Among the seven are a numeric
// type and a numeric instanceId, which a lookup has to pass over without throwing, and two
// deletions of b1, told apart by "n".
constexpr const char* DeletionReply = R"({
    "ok": true,
    "events": [
        null, 7, "text", ["list"],
        {"type": "BuildingPlaced", "instanceId": "b1"},
        {"type": 5, "instanceId": "b1"},
        {"type": "BuildingDeleted", "instanceId": 1},
        {"type": "BuildingDeleted", "instanceId": "b1", "n": 1,
         "recovered": {"wood": 500, "stone": 1.5, "fish": "x", "coins": 9007199254740993}},
        {"type": "BuildingDeleted", "instanceId": "b1", "n": 2},
        {"type": "BuildingDeleted", "instanceId": "b2", "recovered": null},
        {"type": "BuildingDeleted", "instanceId": "b3", "recovered": [1, 2]}
    ]})";

TEST(CommandRecords, EventsThatAreNotObjectsAreDroppedNotFatal) {
    // A strict read would fail after the service has applied the command.
    const auto reply = ReadText<CommandReply>(DeletionReply);
    EXPECT_EQ(reply.Events.size(), 7u);
    for (const auto& event : reply.Events) EXPECT_TRUE(event.is_object());
    EXPECT_TRUE(ReadText<CommandReply>(R"({"events": null})").Events.empty());
    // The tolerance covers entries of the list only. An "events" that is itself an object instead
    // of a list still throws.
    EXPECT_THROW(ReadText<CommandReply>(R"({"events": {"type": "BuildingDeleted"}})"), JsonException);
}

TEST(CommandRecords, DeletionEventIsTheFirstMatchOfAnOkReply) {
    const auto reply = ReadText<CommandReply>(DeletionReply);
    const Engine::Json::Value* event = reply.DeletionEvent("b1");
    ASSERT_NE(event, nullptr);
    // Two events match b1; "n" shows that the earlier one is returned.
    EXPECT_EQ((*event)["n"], 1);
    // The event alone makes a deletion result; its null "recovered" does not matter here.
    EXPECT_TRUE(reply.HasDeletionResult("b2"));
    EXPECT_FALSE(reply.HasDeletionResult("b9"));
    EXPECT_FALSE(reply.HasDeletionResult(""));
    EXPECT_FALSE(reply.HasDeletionResult(std::nullopt));

    // The copy keeps all its events and differs in Ok alone, so the null result can only come from
    // that flag.
    CommandReply refused = reply;
    refused.Ok = false;
    EXPECT_EQ(refused.DeletionEvent("b1"), nullptr);
}

TEST(CommandRecords, RecoveredFromDeletionReadsWhatItCanAndNeverFails) {
    const auto reply = ReadText<CommandReply>(DeletionReply);
    // Entries are judged one by one: the fraction for stone and the text for fish are left out,
    // while wood and coins survive. Coins again exceeds what a double holds exactly.
    EXPECT_EQ(reply.RecoveredFromDeletion("b1"), (Amounts{{"wood", 500}, {"coins", 9007199254740993}}));
    EXPECT_TRUE(reply.RecoveredFromDeletion("b2").empty());  // "recovered": null
    EXPECT_TRUE(reply.RecoveredFromDeletion("b3").empty());  // not an object
    EXPECT_TRUE(reply.RecoveredFromDeletion("b9").empty());  // no deletion event
}

}  // namespace
