// The session destroyed while one of its flows waits: the client's transfers are cancelled,
// nobody waits for ever, and nothing touches the views or the scene afterwards.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "SessionFixture.h"

namespace Fernvale::Testing {
namespace {

using Engine::LogLevel;
using Engine::Task;

// Waits for the task, whatever its end.
template <class T>
Task<void> Settled(Task<T> task) {
    // Awaiting rethrows whatever the task ended with, and here only the ending matters. The task
    // is taken by value, so the coroutine keeps it alive while it waits.
    try {
        co_await task;
    } catch (...) {
    }
}

class DestructionTest : public SessionTest {
protected:
    // Destroys the session, lets every flow resume, and checks that none of them acted.
    void DestroyAndSettle() {
        // Start from an empty journal, so that any line found later was written by a flow that
        // went on after the end.
        journal.lines.clear();
        const int loads = host.menuLoads;
        const size_t requests = service->Requests().size();
        session->Destroy();
        // The first frame lets the cancelled flows resume; the second, 29 seconds later, is well
        // past the ten-second refresh interval and would bring out a refresh that still ran.
        Frame(now + 1);
        Frame(now + 30);
        // The streamed part is evaluated only when the check fails, so front() isn't called on an
        // empty list.
        EXPECT_TRUE(journal.lines.empty()) << journal.lines.front();
        EXPECT_EQ(host.menuLoads, loads);
        EXPECT_EQ(service->Requests().size(), requests);  // nothing sent afterwards
        // The counts cover the whole log, so a scenario that provokes a warning on its way has to
        // clear the log before it gets here.
        EXPECT_EQ(log.Count(LogLevel::Warning), 0u);
        EXPECT_EQ(log.Count(LogLevel::Error), 0u);
        EXPECT_FALSE(session->Ready());
    }
};

TEST_F(DestructionTest, QueuedCommandsAreAnsweredOfflineAndTheOneInFlightIsCancelled) {
    Load();
    service->Hold("POST v1/city/commands");
    Task<std::optional<std::string>> first = session->Send(PlaceHut(1), AddHut("p1", 1));
    Task<std::optional<std::string>> second = session->Send(PlaceHut(2), AddHut("p2", 2));
    Task<Sdk::Reply<Sdk::CommandReply>> third = session->SendWithReply(PlaceHut(3));
    DestroyAndSettle();
    // Only the first command had a transfer to stop; the other two never left the queue and are
    // answered all the same.
    EXPECT_EQ(service->Stopped(), 1u);
    ASSERT_TRUE(first.IsCompleted() && second.IsCompleted() && third.IsCompleted());
    EXPECT_EQ(first.Result(), "offline");
    EXPECT_EQ(second.Result(), "offline");
    // SendWithReply has no bare reason to give, so its caller gets a made-up reply with "offline"
    // in it.
    EXPECT_EQ(third.Result()->Reason, "offline");
    EXPECT_EQ(service->Count("POST v1/city/commands"), 1u);
    Task<std::optional<std::string>> late = session->Send(PlaceHut(4));
    Drain();
    // A command given after the end is turned away as "not_ready", unlike those that were already
    // queued.
    EXPECT_EQ(late.Result(), "not_ready");
}

struct Pending {
    const char* name;
    // Held after the load and before start runs; start must leave exactly one request waiting on
    // it.
    const char* route;  // held
    std::function<void(DestructionTest&)> start;
};

TEST_F(DestructionTest, EveryFlowWaitingWhenTheSessionEndsStopsQuietly) {
    // Holds the flows whose callers wait. The refresh has no caller, so its case adds none.
    std::vector<Task<void>> flows;
    const auto keep = [&flows](auto task) { flows.push_back(Settled(std::move(task))); };
    const std::vector<Pending> cases{
        {"the city read before a command", "GET v1/city",
         [&](DestructionTest& t) {
             t.service->Script("POST v1/city/commands", Answer::Broken());  // in doubt after two failures
             keep(t.session->Send(PlaceHut(1)));
             t.Drain();
             t.Drain();
             t.service->Hold("GET v1/city");
             keep(t.session->Send(PlaceHut(2), AddHut("p2", 2)));
             // The two broken posts have logged a warning that belongs to the setup.
             t.log.Sink().Clear();
         }},
        {"the second post", "POST v1/city/commands",
         [&](DestructionTest& t) {
             t.service->Hold("POST v1/city/commands");
             keep(t.session->Send(PlaceHut(1), AddHut("p1", 1)));
             // Fails the first attempt, so the request still waiting after the drain is the second
             // one.
             t.service->Respond("POST v1/city/commands", Answer::Status(503));
             t.Drain();
         }},
        {"a refresh", "GET v1/city", [](DestructionTest& t) { t.Frame(t.now + 10); }},
        {"a trade", "POST v1/trades/t1/accept",
         [&](DestructionTest& t) {
             keep(t.session->TradeAsync([](Sdk::FernvaleClient& c) { return c.AnswerTradeAsync("t1", "accept"); }));
         }},
        {"finishing the timers", "POST v1/dev/city/timers/finish",
         [&](DestructionTest& t) { keep(t.session->FinishTimersAsync(std::nullopt)); }},
        {"the market", "GET v1/foreign-trade", [&](DestructionTest& t) { keep(t.session->GetForeignTradeAsync()); }},
        {"the trades", "GET v1/trades", [&](DestructionTest& t) { keep(t.session->GetTradesAsync()); }},
        {"a visit", "GET v1/planet/cities/c2",
         [&](DestructionTest& t) {
             Sdk::PlanetCity other;
             other.CityId = "c2";
             keep(t.session->VisitCityAsync(other));
         }},
        {"the planet", "GET v1/planet", [&](DestructionTest& t) { keep(t.session->GetPlanetAsync(true)); }},
    };
    for (const Pending& c : cases) {
        SCOPED_TRACE(c.name);
        // The old session goes before the service is replaced, and the new service starts its
        // counts at zero, so one stopped transfer means this case's.
        session.reset();
        service = std::make_shared<ScriptedService>();
        log.Sink().Clear();
        Load();
        service->Hold(c.route);
        c.start(*this);
        ASSERT_EQ(service->Waiting(c.route), 1u);
        const Client::SnapshotPtr shown = session->Shown();
        DestroyAndSettle();
        EXPECT_EQ(service->Stopped(), 1u);
        // Destroying leaves the last shown city in place, predictions included: the same object,
        // not an equal one.
        EXPECT_EQ(session->Shown(), shown);
        for (const Task<void>& flow : flows) EXPECT_TRUE(flow.IsCompleted());
        flows.clear();
    }
}

TEST_F(DestructionTest, ThePreloadAndTheShipmentsReadStopQuietly) {
    MakeSession();
    // The steps of the load are taken one by one so that both routes can be held before the
    // session starts and asks for them.
    ScriptLoad(City(1000));
    service->Hold("GET v1/planet");
    service->Hold("GET v1/trades");
    Start();
    Drain();
    // The session is ready while both reads still wait, so neither holds up the load.
    ASSERT_TRUE(session->Ready());
    ASSERT_EQ(service->Waiting("GET v1/planet"), 1u);
    ASSERT_EQ(service->Waiting("GET v1/trades"), 1u);
    DestroyAndSettle();
    EXPECT_EQ(service->Stopped(), 2u);
}

}  // namespace
}  // namespace Fernvale::Testing
