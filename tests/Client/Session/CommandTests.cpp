// The command queue, its predictions and rebases, the reply mapping of Send, and the periodic
// refresh with its adoption rule.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Engine/Json/Json.h"
#include "SessionFixture.h"

namespace Fernvale::Testing {
namespace {

using Engine::LogLevel;
using Engine::Task;
using Client::CitySession;
using Client::SnapshotPtr;

// Names the route in the same "METHOD path" form for holding, answering and counting, so the tests
// speak of one queue of posts.
constexpr const char* Post = "POST v1/city/commands";
using Sent = Task<std::optional<std::string>>;

// Keeps the order of the placements, and the tests compare it: confirmed buildings come first and
// predictions follow in the order they were sent. A placement without an id shows as "?", so it
// still counts in the comparison.
std::vector<std::string> Ids(const SnapshotPtr& city) {
    std::vector<std::string> ids;
    for (const auto& p : city->Placements) ids.push_back(p.InstanceId.value_or("?"));
    return ids;
}

// The service's city after a command: the loaded hut and the given ones.
std::shared_ptr<Sdk::CitySnapshot> After(int64_t seq, std::vector<std::string> built) {
    // The third argument ends up as LastCommandSeq: a session that adopts After(7, {}) reports 7
    // and numbers its next command 8. The hut "h0" is already in this city, which is why the
    // expected lists start with it.
    auto city = City(1000 + seq, 1, seq);
    // Each given hut takes the next x, from 1 on, so After(2, {"s1", "s2"}) puts them at 1 and 2
    // and they don't share a position.
    int32_t x = 1;
    for (auto& id : built) city->Placements.push_back(Hut(std::move(id), x++, 5));
    return city;
}

// Ok is left at its default, which the session takes as a refusal. A null snapshot matters as much
// as the reason: the session then doesn't know the service's sequence and reads the city before
// the next post.
Sdk::CommandReply Refused(std::optional<std::string> reason, std::shared_ptr<const Sdk::CitySnapshot> snapshot = nullptr) {
    Sdk::CommandReply reply;
    reply.Reason = std::move(reason);
    reply.Snapshot = std::move(snapshot);
    return reply;
}

// Reads the number from the posted body itself, so it checks what went over the wire and not what
// the session believes.
int64_t SeqOf(const Seen& post) { return Engine::Json::Parse(post.body)["seq"].get<int64_t>(); }

// The hold comes after Load, so the session is ready and the load's own city read is already
// counted once. From then on a command post waits until the test answers it, which lets a test
// look at the predicted state in between.
class CommandTest : public SessionTest {
protected:
    void SetUp() override {
        Load();
        service->Hold(Post);
    }
    // A pending task must not pass for an accepted command, whose answer is nullopt, so it yields
    // the text "(pending)" instead. Result is read only from a completed task.
    std::optional<std::string> Answered(const Sent& sent) {
        EXPECT_TRUE(sent.IsCompleted());
        return sent.IsCompleted() ? sent.Result() : std::optional<std::string>("(pending)");
    }
};

TEST_F(CommandTest, ThreeQuickCommandsArePredictedAtOnceSentInTurnAndRebasedOnEachReply) {
    // Kept to show that predictions go onto a copy: after three sends this object must still hold
    // "h0" alone.
    const SnapshotPtr loaded = session->Snapshot();
    Sent first = session->Send(PlaceHut(1), AddHut("p1", 1));
    Sent second = session->Send(PlaceHut(2), AddHut("p2", 2));
    Sent third = session->Send(PlaceHut(3), AddHut("p3", 3));
    EXPECT_EQ(Ids(session->Snapshot()), (std::vector<std::string>{"h0", "p1", "p2", "p3"}));
    EXPECT_EQ(session->Shown(), session->Snapshot());
    // The view is given the predicted city at once, before any reply; the pointers are compared,
    // so it must be the same object.
    EXPECT_EQ(city.synced, session->Shown().get());
    EXPECT_EQ(Ids(loaded), (std::vector<std::string>{"h0"}));
    EXPECT_EQ(session->Pending(), 3);
    EXPECT_EQ(service->Count(Post), 1u);  // the first left before Send returned
    EXPECT_TRUE(session->ReadOnly() == false);

    Drain();
    // The second and third command wait in the queue, since their sequence numbers depend on the
    // reply to the one before.
    EXPECT_EQ(service->Count(Post), 1u);  // one at a time
    ASSERT_TRUE(service->Respond(Post, Reply(CommandOk(After(1, {"s1"})))));
    Frame(103);
    // If the rebase wrote into the confirmed city, "p2" and "p3" would turn up in this list too.
    const SnapshotPtr s1 = session->Confirmed();
    EXPECT_EQ(Ids(s1), (std::vector<std::string>{"h0", "s1"}));  // the rebase works on a fork
    // The reply replaces "p1" by the service's "s1", and the predictions of the two unanswered
    // commands are applied again on top of the new city.
    EXPECT_EQ(Ids(session->Snapshot()), (std::vector<std::string>{"h0", "s1", "p2", "p3"}));
    EXPECT_EQ(Answered(first), std::nullopt);
    EXPECT_FALSE(second.IsCompleted());
    EXPECT_EQ(session->Pending(), 2);
    // The reply was handled at 103 and the interval is 10 seconds, so the next refresh moves to
    // 113.
    EXPECT_DOUBLE_EQ(session->NextRefresh(), 113);
    ASSERT_EQ(service->Count(Post), 2u);
    EXPECT_EQ(SeqOf(service->Of(Post)[1]), 2);  // after the sequence the reply confirmed

    ASSERT_TRUE(service->Respond(Post, Reply(CommandOk(After(2, {"s1", "s2"})))));
    Drain();
    EXPECT_EQ(Ids(session->Snapshot()), (std::vector<std::string>{"h0", "s1", "s2", "p3"}));
    EXPECT_EQ(Answered(second), std::nullopt);

    ASSERT_TRUE(service->Respond(Post, Reply(CommandOk(After(3, {"s1", "s2", "s3"})))));
    Drain();
    EXPECT_EQ(Ids(session->Confirmed()), (std::vector<std::string>{"h0", "s1", "s2", "s3"}));
    // Comparing shared pointers compares identity: with the queue empty there is no prediction to
    // apply, so both names lead to one object.
    EXPECT_EQ(session->Snapshot(), session->Confirmed());  // the very object, no fork left
    EXPECT_EQ(session->Shown(), session->Confirmed());
    EXPECT_EQ(Answered(third), std::nullopt);
    EXPECT_EQ(session->Pending(), 0);
    EXPECT_EQ(service->Count(Post), 3u);
    EXPECT_EQ(service->Count("GET v1/city"), 1u);  // every reply carried the city: no read in between
}

TEST_F(CommandTest, ARejectedCommandWithoutACityDropsItsPredictionAndTheNextReadsTheCityFirst) {
    Sent first = session->Send(PlaceHut(1), AddHut("p1", 1));
    Sent second = session->Send(PlaceHut(2), AddHut("p2", 2));
    ASSERT_TRUE(service->Respond(Post, Reply(Refused("no_room"))));
    // Must be held before the drain, because handling the refusal there also starts the read for
    // the second command.
    service->Hold("GET v1/city");
    Drain();
    EXPECT_EQ(Answered(first), "no_room");
    // Only the refused prediction goes; "p2" is applied anew to the last confirmed city, which is
    // still the loaded one.
    EXPECT_EQ(Ids(session->Snapshot()), (std::vector<std::string>{"h0", "p2"}));
    ASSERT_EQ(service->Waiting("GET v1/city"), 1u);
    EXPECT_EQ(service->Count(Post), 1u);  // not before the city is read

    ASSERT_TRUE(service->Respond("GET v1/city", Reply(CityOk(After(7, {})))));
    Drain();
    ASSERT_EQ(service->Count(Post), 2u);
    // The number comes from the city just read, 7 + 1, and not from counting the commands sent
    // here.
    EXPECT_EQ(SeqOf(service->Of(Post)[1]), 8);
    EXPECT_EQ(session->Confirmed()->LastCommandSeq, 7);
    ASSERT_TRUE(service->Respond(Post, Reply(CommandOk(After(8, {"s2"})))));
    Drain();
    EXPECT_EQ(Answered(second), std::nullopt);
    EXPECT_EQ(Ids(session->Snapshot()), (std::vector<std::string>{"h0", "s2"}));
}

TEST_F(CommandTest, ARefusalThatCarriesTheCityMakesItTheConfirmedOne) {
    Sent sent = session->Send(PlaceHut(1), AddHut("p1", 1));
    ASSERT_TRUE(service->Respond(Post, Reply(Refused("overlap", After(4, {"other"})))));
    Drain();
    EXPECT_EQ(Answered(sent), "overlap");
    EXPECT_EQ(Ids(session->Confirmed()), (std::vector<std::string>{"h0", "other"}));
    EXPECT_EQ(session->Snapshot(), session->Confirmed());
    // Sent without a prediction, which is allowed. The queue is empty and the outcome of the last
    // command known, so the post leaves within Send and no drain is needed before counting.
    Sent next = session->Send(PlaceHut(2));
    EXPECT_EQ(service->Count("GET v1/city"), 1u);  // the outcome is known: no read first
    EXPECT_EQ(service->Count(Post), 2u);
    // The refusal brought a city at sequence 4, so this command is 5.
    EXPECT_EQ(SeqOf(service->Of(Post)[1]), 5);
}

// After a failure the session can't tell whether the service carried the command out. Equal bodies
// mean the second attempt has the same sequence number and isn't a new command.
TEST_F(CommandTest, AFailedPostIsSentOnceMoreWithTheSameEnvelope) {
    Sent sent = session->Send(PlaceHut(1), AddHut("p1", 1));
    ASSERT_TRUE(service->Respond(Post, Answer::Status(503)));
    Drain();
    ASSERT_EQ(service->Count(Post), 2u);
    EXPECT_EQ(service->Of(Post)[0].body, service->Of(Post)[1].body);
    EXPECT_EQ(Engine::Json::Parse(service->Of(Post)[1].body)["catalogVersion"], 3);
    ASSERT_TRUE(service->Respond(Post, Reply(CommandOk(After(1, {"s1"})))));
    Drain();
    EXPECT_EQ(Answered(sent), std::nullopt);
    // A failure that the second attempt makes good leaves no trace in the log.
    EXPECT_EQ(log.Count(LogLevel::Warning), 0u);
}

TEST_F(CommandTest, TwoFailedPostsAnswerOfflineAndTheNextCommandReadsTheCityFirst) {
    Sent sent = session->Send(PlaceHut(1), AddHut("p1", 1));
    ASSERT_TRUE(service->Respond(Post, Answer::Broken()));
    Drain();
    ASSERT_TRUE(service->Respond(Post, Answer::Broken()));
    Drain();
    EXPECT_EQ(Answered(sent), "offline");
    EXPECT_EQ(log.Count(LogLevel::Warning, "Command failed: "), 1u);
    // Taken with the count before it, this shows a single warning for both attempts: one line has
    // the prefix, and that line has the text of the broken connection.
    EXPECT_EQ(log.Count(LogLevel::Warning, "Command failed: The connection broke."), 1u);
    EXPECT_EQ(Ids(session->Snapshot()), (std::vector<std::string>{"h0"}));
    EXPECT_EQ(session->Pending(), 0);

    Sent next = session->Send(PlaceHut(2));
    // One read from the load and one started by this Send, since two failures leave the city's
    // sequence in doubt.
    EXPECT_EQ(service->Count("GET v1/city"), 2u);
}

// Unlike a 503, a 401 gets no second attempt. The caller still hears "offline"; that the account
// is the cause shows in the log, the status and the return to the menu.
TEST_F(CommandTest, AnExpiredAccountIsNotPostedTwice) {
    Sent sent = session->Send(PlaceHut(1), AddHut("p1", 1));
    ASSERT_TRUE(service->Respond(Post, Answer::Status(401)));
    Drain();
    EXPECT_EQ(Answered(sent), "offline");
    EXPECT_EQ(service->Count(Post), 1u);
    EXPECT_EQ(log.Count(LogLevel::Warning, "Command failed: The Fernvale API rejected the credentials."), 1u);
    Frame(101);
    EXPECT_EQ(session->Status(), "Your session has expired. Please sign in again.");
    EXPECT_EQ(host.menuLoads, 1);
}

TEST_F(CommandTest, ACityReadThatFailsBeforeACommandKeepsItFromBeingPosted) {
    struct Case {
        const char* name;
        Answer read;
        std::string warning;
    };
    // The first three reads complete without giving a usable city and share one message. The last
    // fails in transport, and the text of that error reaches the log instead.
    const std::vector<Case> cases{
        {"not ok", Reply(CityRefused("busy")), "Command failed: Couldn't synchronize the city's commands."},
        {"no city", Reply(CityOk(nullptr)), "Command failed: Couldn't synchronize the city's commands."},
        {"no reply", Answer::Json(""), "Command failed: Couldn't synchronize the city's commands."},
        {"broken", Answer::Broken(), "Command failed: The connection broke."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.Sink().Clear();
        // From the second round on, the failed read of the round before has left the session in
        // doubt, so the first command needs a good read before it can be posted. After(0, {}) also
        // brings the city back to "h0" alone.
        service->Script("GET v1/city", Reply(CityOk(After(0, {}))));  // whatever came before is settled
        Sent doubtful = session->Send(PlaceHut(1));
        Drain();
        // The command counts as accepted, yet without a city its sequence is unconfirmed. That
        // doubt is what forces the read which each case then spoils.
        ASSERT_TRUE(service->Respond(Post, Reply(CommandOk(nullptr))));  // ok, but says nothing of the city
        Drain();
        service->Script("GET v1/city", c.read);
        EXPECT_EQ(Answered(doubtful), std::nullopt);
        // Posts add up over the rounds, so the check is against the count at this point and not a
        // fixed number.
        const size_t posts = service->Count(Post);
        Sent sent = session->Send(PlaceHut(2), AddHut("p2", 2));
        Drain();
        EXPECT_EQ(Answered(sent), "offline");
        EXPECT_EQ(service->Count(Post), posts);
        EXPECT_EQ(log.Count(LogLevel::Warning, c.warning), 1u);
        EXPECT_EQ(Ids(session->Snapshot()), (std::vector<std::string>{"h0"}));
    }
}

TEST_F(CommandTest, SendMapsEveryReplyToAReason) {
    struct Case {
        const char* name;
        bool present;
        bool ok;
        std::optional<std::string> reason;
        std::optional<std::string> error;
        std::optional<std::string> answer;
    };
    // The rules in order: no reply is "failed"; an accepted command gives its reason if that isn't
    // empty and ignores the error; a refused one gives the first non-empty text of reason and
    // error, else "failed".
    const std::vector<Case> cases{
        {"no reply", false, false, {}, {}, "failed"},
        {"ok", true, true, {}, {}, std::nullopt},
        {"ok, empty reason", true, true, "", {}, std::nullopt},
        {"ok with a reason", true, true, "queued", {}, "queued"},
        {"ok with an error only", true, true, {}, "odd", std::nullopt},
        {"refused with a reason", true, false, "no_room", "e", "no_room"},
        // A refusal never reads as acceptance, which the empty text would.
        {"refused, empty reason, an error", true, false, "", "too_far", "too_far"},
        {"refused, empty reason", true, false, "", {}, "failed"},
        {"refused, empty error", true, false, {}, "", "failed"},
        {"refused with an error", true, false, {}, "bad_seq", "bad_seq"},
        {"refused, nothing said", true, false, {}, {}, "failed"},
    };
    for (const Case& c : cases) {
        Sdk::Reply<Sdk::CommandReply> reply;
        // For the "no reply" case the pointer stays null, which ReasonOf has to accept.
        if (c.present) {
            auto made = std::make_shared<Sdk::CommandReply>();
            made->Ok = c.ok;
            made->Reason = c.reason;
            made->Error = c.error;
            reply = made;
        }
        EXPECT_EQ(CitySession::ReasonOf(reply), c.answer) << c.name;
    }
    // The same through the queue.
    Sent sent = session->Send(PlaceHut(1));
    // Ok keeps its default here, so this is a refusal with an empty reason, and Send must answer
    // "failed" and not the empty text.
    Sdk::CommandReply refused;
    refused.Reason = "";
    ASSERT_TRUE(service->Respond(Post, Reply(refused)));
    Drain();
    EXPECT_EQ(Answered(sent), "failed");
}

TEST_F(CommandTest, PendingCountsTheCommandInFlight) {
    Task<Sdk::Reply<Sdk::CommandReply>> reply = session->SendWithReply(PlaceHut(1));
    EXPECT_EQ(session->Pending(), 1);
    Drain();
    // A posted command leaves the count only when its reply has been handled, so draining without
    // a reply changes nothing.
    EXPECT_EQ(session->Pending(), 1);
    ASSERT_TRUE(service->Respond(Post, Reply(CommandOk(After(1, {"s1"})))));
    Drain();
    EXPECT_EQ(session->Pending(), 0);
    ASSERT_TRUE(reply.IsCompleted());
    EXPECT_TRUE(reply.Result()->Ok);
}

// Predictions write into a fork, so anything shared with the source would alter the confirmed
// city. The changes cover an added placement, an edited one, a stock amount reached through Find,
// and an added job.
TEST_F(CommandTest, AForkIsTheSnapshotsOwnCopy) {
    const SnapshotPtr source = session->Snapshot();
    std::shared_ptr<Sdk::CitySnapshot> fork = CitySession::Fork(*source);
    fork->Placements.push_back(Hut("new", 3, 3));
    fork->Placements[0].X = 9;
    fork->Stocks.Find("coins")->Amount = 1;
    fork->Jobs.push_back({});
    EXPECT_EQ(source->Placements.size(), 1u);
    EXPECT_EQ(source->Placements[0].X, 0);
    EXPECT_EQ(source->Stocks.Find("coins")->Amount, 100000);
    EXPECT_TRUE(source->Jobs.empty());
    EXPECT_EQ(fork->AsOf, source->AsOf);
}

// The load's read is answered before the hold, so it accounts for one in each count below, and
// each refresh waits for the test's reply.
class RefreshTest : public SessionTest {
protected:
    void SetUp() override {
        Load();
        service->Hold("GET v1/city");
    }
};

TEST_F(RefreshTest, AnIdleCityIsReadEveryIntervalAndAdopted) {
    // After the load the first refresh is due at 110: nothing happens at 109.9, and the read
    // starts at 110.
    Frame(109.9);
    EXPECT_EQ(service->Count("GET v1/city"), 1u);
    Frame(110);
    ASSERT_EQ(service->Waiting("GET v1/city"), 1u);
    Frame(111);  // no second refresh while one runs
    EXPECT_EQ(service->Count("GET v1/city"), 2u);
    const size_t tradeReads = service->Count("GET v1/trades");
    ASSERT_TRUE(service->Respond("GET v1/city", Reply(CityOk(After(0, {"grown"})))));
    Frame(112);
    EXPECT_EQ(Ids(session->Confirmed()), (std::vector<std::string>{"h0", "grown"}));
    EXPECT_EQ(session->Snapshot(), session->Confirmed());
    EXPECT_EQ(session->Shown(), session->Confirmed());
    // The interval runs from the frame that handled the reply, 112 + 10, and not from the start of
    // the read at 110.
    EXPECT_DOUBLE_EQ(session->NextRefresh(), 122);
    EXPECT_EQ(service->Count("GET v1/trades"), tradeReads + 1);  // the timer shipments are read again
}

// The refresh's reply was asked for before the command was queued. Adopting it could put an older
// city in place of what the queue builds on, so the confirmed city must stay the very object that
// was loaded.
TEST_F(RefreshTest, AReplyIsDroppedWhenTheCityChangedMeanwhile) {
    const SnapshotPtr fresh = After(0, {"grown"});
    const SnapshotPtr loaded = session->Confirmed();

    // A command queued while the refresh waits.
    Frame(110);
    service->Hold(Post);
    Sent sent = session->Send(PlaceHut(1), AddHut("p1", 1));
    ASSERT_TRUE(service->Respond("GET v1/city", Reply(CityOk(fresh))));
    Frame(111);
    EXPECT_EQ(Ids(session->Snapshot()), (std::vector<std::string>{"h0", "p1"}));
    EXPECT_EQ(session->Confirmed(), loaded);
    Frame(125);  // due, but a command is queued
    EXPECT_EQ(service->Count("GET v1/city"), 2u);
    ASSERT_TRUE(service->Respond(Post, Reply(CommandOk(After(1, {"s1"})))));
    Frame(126);
    // The command's reply at 126 already brought the city up to date, so the refresh held back at
    // 125 isn't made up at once but moves to 136.
    EXPECT_DOUBLE_EQ(session->NextRefresh(), 136);  // a full interval after the reply
    Frame(135.9);
    EXPECT_EQ(service->Count("GET v1/city"), 2u);
    Frame(136);
    EXPECT_EQ(service->Count("GET v1/city"), 3u);

    // A reply that is not ok, or carries no city, is dropped without a word.
    const SnapshotPtr before = session->Snapshot();
    ASSERT_TRUE(service->Respond("GET v1/city", Reply(CityRefused("busy"))));
    Frame(137);
    // The refused read was handled at 137, so the next is due at 147. Without this frame there
    // would be no waiting read to answer.
    Frame(147);
    ASSERT_TRUE(service->Respond("GET v1/city", Reply(CityOk(nullptr))));
    Frame(148);
    EXPECT_EQ(session->Snapshot(), before);
    EXPECT_EQ(log.Count(LogLevel::Warning), 0u);
}

TEST_F(RefreshTest, AReplyIsDroppedWhenAVisitStartedMeanwhile) {
    Frame(110);
    // Holding the visit's own read keeps the visit unfinished, so it is its start, and not its
    // arrival, that makes the refresh's reply unwelcome.
    service->Hold("GET v1/planet/cities/c2");
    Sdk::PlanetCity other;
    other.CityId = "c2";
    Task<void> visit = session->VisitCityAsync(other);
    ASSERT_TRUE(service->Respond("GET v1/city", Reply(CityOk(After(0, {"grown"})))));
    Frame(111);
    EXPECT_EQ(Ids(session->Snapshot()), (std::vector<std::string>{"h0"}));
    EXPECT_EQ(session->Confirmed()->Placements.size(), 1u);
}

TEST_F(RefreshTest, AFailedReadIsAWarningAndTheNextComesAFullIntervalLater) {
    Frame(110);
    ASSERT_TRUE(service->Respond("GET v1/city", Answer::Status(502)));
    Frame(113);
    EXPECT_EQ(log.Count(LogLevel::Warning, "City refresh failed: The server answered with HTTP status 502."), 1u);
    // The failure is handled at 113 and the wait counts from there, so 123 and not 120. A service
    // in trouble isn't asked again at once.
    EXPECT_DOUBLE_EQ(session->NextRefresh(), 123);
    Frame(122.9);
    EXPECT_EQ(service->Count("GET v1/city"), 2u);
    Frame(123);
    EXPECT_EQ(service->Count("GET v1/city"), 3u);
}

}  // namespace
}  // namespace Fernvale::Testing
