// The Sdk's real clients against the stand-in service on an ephemeral 127.0.0.1 port: the main
// roads of a player's game over real HTTP, with the client's own rules predicting what the
// service decides.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>

#include "Engine/Net/Uri.h"
#include "Sdk/DevTimerRules.h"
#include "Sdk/FernvaleAuthClient.h"
#include "Sdk/FernvaleClient.h"
#include "Sdk/GridRules.h"
#include "Sdk/ProductionPreview.h"
#include "Sdk/ResearchRules.h"
#include "Sdk/TradeRules.h"
#include "StandInHarness.h"

namespace {

using namespace Fernvale;
using namespace std::chrono_literals;
using Sdk::FernvaleAccountException;
using StandIn::Testing::Await;
using StandIn::Testing::FailureOf;
using StandIn::Testing::SessionLifetimeMs;
using StandIn::Testing::Start;

// A player with a city, playing through the game-service client.
struct Player {
    // Founder sets the client alone when it creates a player, and the replies below start empty
    // until it has loaded them.
    std::unique_ptr<Sdk::FernvaleClient> client{};
    Sdk::Reply<Sdk::Catalog> catalog{};
    Sdk::Reply<Sdk::TerrainReply> terrain{};
    // Follows the latest reply that carried a snapshot, so that the client's rules judge the same
    // city the service last reported.
    Sdk::Reply<Sdk::CitySnapshot> city{};

    // Wraps the command in a fresh envelope, which gives it the next sequence number. The catalog
    // has to be loaded first, as its version goes along.
    Sdk::Reply<Sdk::CommandReply> Send(Sdk::PlayerCommand command) {
        const Sdk::CommandEnvelope envelope = client->Envelope(std::move(command), catalog->Version);
        return Post(envelope);
    }
    // Kept apart from Send so that a test can post one envelope twice. A reply without a snapshot
    // leaves the known city as it is.
    Sdk::Reply<Sdk::CommandReply> Post(const Sdk::CommandEnvelope& envelope) {
        auto reply = Await(client->SendCommandAsync(envelope));
        if (reply->Snapshot) city = reply->Snapshot;
        return reply;
    }
    // Does for the other calls what Post does for commands, and hands the reply back so that it
    // can be checked in the same expression.
    template <class Reply>
    Reply Adopt(Reply reply) {
        if (reply->Snapshot) city = reply->Snapshot;
        return reply;
    }

    // The first spot where the client's own placement rule lets the type stand.
    Sdk::PlaceBuilding Spot(const std::string& type) const {
        const Sdk::GroundMap ground = Sdk::GroundMap::FromTerrain(terrain.get());
        for (int32_t y = 0; y < ground.Size(); ++y)
            for (int32_t x = 0; x < ground.Size(); ++x)
                if (Sdk::GridRules::CanPlace(city->Placements, catalog->Shapes(), ground, type, x, y, 0, std::nullopt).IsOk())
                    return {.DefinitionId = type, .X = x, .Y = y};
        // Fails the test with the type's name instead of sending a position that the client
        // already knows is wrong.
        throw std::runtime_error("no room for a " + type);
    }
    // Relies on new placements being appended. The reference belongs to the current snapshot, so
    // copy what must outlive the next reply.
    const Sdk::Placement& Newest() const { return city->Placements.back(); }
    // The resource must be in the snapshot's stocks, since Find is dereferenced unchecked.
    int64_t Stock(const std::string& resource) const { return city->Stocks.Find(resource)->Amount; }
};

class StandInIntegration : public ::testing::Test, public StandIn::Testing::StandInHarness {
protected:
    // A derived fixture passes a higher minimum to have the service turn old clients away. With 0
    // no build number falls below it.
    explicit StandInIntegration(int32_t minimumBuild = 0) : StandInHarness(minimumBuild) {}

    // A new player whose city stands at the site the service picks, loaded as the session loads it.
    Player Founder(const std::string& email = "ada@example.com") const {
        Player player{.client = Client(Register(email))};
        player.catalog = Await(player.client->GetCatalogAsync());
        // The founding reply brings the first snapshot. The terrain is loaded after it because it
        // is the terrain of that city.
        player.Adopt(Await(player.client->FoundCityAsync()));
        player.terrain = Await(player.client->GetTerrainAsync());
        return player;
    }
};

TEST_F(StandInIntegration, RegistersAndSignsIn) {
    Sdk::FernvaleAuthClient auth = SignIn();
    // The spaces around the address are sent on purpose: the account must come back with them
    // trimmed.
    const Sdk::AuthReply registered = Await(auth.RegisterAsync("  ada@example.com ", "correct horse"));
    EXPECT_TRUE(Sdk::FernvaleAuthClient::IsValidSessionToken(registered.Token));
    EXPECT_EQ(registered.User->Email, "ada@example.com");

    const Sdk::AuthReply login = Await(auth.LoginAsync("ada@example.com", "correct horse"));
    EXPECT_EQ(login.User->Id, registered.User->Id);
    EXPECT_EQ(Await(auth.GetUserAsync(login.Token)).Id, registered.User->Id);

    using Refusal = std::pair<std::string, int32_t>;
    // Awaits a call that must fail and reduces the exception to its error name and HTTP status, so
    // both are compared at once.
    const auto refused = [&](const Engine::Task<Sdk::AuthReply>& task) {
        const FernvaleAccountException e = FailureOf<FernvaleAccountException>(task);
        return Refusal(e.Error(), e.StatusCode());
    };
    // Differs from the registered address in case alone and brings another password, so it is the
    // address that is taken, whatever its case.
    EXPECT_EQ(refused(auth.RegisterAsync("ADA@example.com", "another password")), Refusal("email_taken", 409));
    EXPECT_EQ(refused(auth.RegisterAsync("bo@example.com", "short")), Refusal("invalid_registration", 400));
    // Five wrong passwords use up the allowed attempts, each still answered as wrong credentials.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(refused(auth.LoginAsync("ada@example.com", "wrong horse")), Refusal("invalid_credentials", 401));
    // The password is right this time and is refused all the same, so the limit holds regardless
    // of the password. A sign-in needed later in this test would have to come before the loop.
    EXPECT_EQ(refused(auth.LoginAsync("ada@example.com", "correct horse")), Refusal("rate_limited", 429));

    // Ends the session of the login alone. The token from the registration belongs to the same
    // user and is checked below.
    Await(auth.LogoutAsync(login.Token));
    const FernvaleAccountException out = FailureOf<FernvaleAccountException>(auth.GetUserAsync(login.Token));
    EXPECT_EQ(out.Error(), "session_expired");
    EXPECT_EQ(Await(auth.GetUserAsync(registered.Token)).Id, registered.User->Id);  // other sessions live on
}

TEST_F(StandInIntegration, FoundsACityAndLoadsCatalogCityAndTerrain) {
    const auto client = Client(Register("ada@example.com"));
    // Having no city yet is an ordinary reply with Ok false, not an exception.
    const auto none = Await(client->GetCityAsync());
    EXPECT_FALSE(none->Ok);
    EXPECT_EQ(none->Error, "no_city");

    const auto founding = Await(client->GetFoundingAsync());
    ASSERT_TRUE(founding->Ok);
    const Sdk::FoundingPlanet& planet = *founding->Planet;
    // The map is square with one biome index per cell. The casts make the product a size_t before
    // it is compared.
    EXPECT_EQ(planet.Map->BiomeIndices().size(), size_t(planet.Map->Size) * size_t(planet.Map->Size));
    // Takes the service's own suggestion, which must then pass the site check and the founding
    // itself.
    const Sdk::FoundCityChoice choice = Sdk::FoundCityChoice::For(planet, *planet.Suggested);
    const auto site = Await(client->GetFoundingSiteAsync(choice));
    EXPECT_TRUE(site->Valid);
    EXPECT_EQ(site->Terrain->TotalTiles, founding->CitySize * founding->CitySize);
    ASSERT_TRUE(Await(client->FoundCityAsync(choice))->Ok);

    const auto catalog = Await(client->GetCatalogAsync());
    EXPECT_EQ(catalog->Version, 1);
    const auto city = Await(client->GetCityAsync());
    ASSERT_TRUE(city->Ok);
    // The harness clock has not moved since the start, so the snapshot carries exactly that time.
    EXPECT_EQ(city->Snapshot->AsOf, Start);
    EXPECT_TRUE(client->Clock()->IsSynced());
    EXPECT_GT(city->Snapshot->ProductivityPermille, 0);

    const auto terrain = Await(client->GetTerrainAsync());
    ASSERT_TRUE(terrain->Ok);
    EXPECT_EQ(terrain->GridSize, catalog->City.GridSize);
    // The tag kept from the first terrain reply is what lets the next request be answered with a
    // 304.
    EXPECT_TRUE(client->TerrainETag());
    EXPECT_EQ(Await(client->GetTerrainAsync()), terrain);  // a 304: the very reply kept
}

TEST_F(StandInIntegration, BuildsAsTheClientPredicts) {
    Player ada = Founder();
    // Kept for later, because its position is used again for a building that must not fit.
    const Sdk::PlaceBuilding house = ada.Spot("house");
    const auto placed = ada.Send(house);
    ASSERT_TRUE(placed->Ok) << placed->Reason.value_or("");
    EXPECT_EQ(placed->Seq, 1);
    EXPECT_EQ(ada.Newest().Status, "constructing");
    ASSERT_EQ(ada.city->Jobs.size(), 1u);
    EXPECT_EQ(ada.city->Jobs[0].Kind, "construction");

    // Where the client's rule says no, so does the service, for the same reason.
    Sdk::PlaceBuilding onTop = house;
    // Same position, other type: the house now stands there, so the overlap is certain.
    onTop.DefinitionId = "lumber_camp";
    const Sdk::GroundMap ground = Sdk::GroundMap::FromTerrain(ada.terrain.get());
    const Sdk::PlaceCheck predicted = Sdk::GridRules::CanPlace(ada.city->Placements, ada.catalog->Shapes(), ground,
                                                               onTop.DefinitionId, onTop.X, onTop.Y, 0, std::nullopt);
    EXPECT_EQ(predicted.Reason, "overlap");
    EXPECT_EQ(ada.Send(onTop)->Reason, predicted.Reason);

    // Three commands in a row, each numbered after the last the service applied.
    const Sdk::CommandEnvelope third = ada.client->Envelope(ada.Spot("road"), ada.catalog->Version);
    // The house had number 1 and the refused camp was sent after it, so number 2 is spent although
    // nothing was built.
    EXPECT_EQ(third.Seq, 3);
    // Number 3 posts the kept envelope, while 4 and 5 are made on the way. Spot runs anew each
    // time and so avoids the road just laid.
    for (int64_t seq = 3; seq <= 5; ++seq) {
        const auto reply = seq == 3 ? ada.Post(third) : ada.Send(ada.Spot("road"));
        ASSERT_TRUE(reply->Ok) << reply->Reason.value_or("");
        EXPECT_EQ(reply->Seq, seq);
        EXPECT_EQ(reply->Snapshot->LastCommandSeq, seq);
    }
    EXPECT_EQ(ada.client->Envelope(ada.Spot("road"), 1).Seq, 6);

    // The applied envelope again: answered, not applied twice.
    const int64_t stone = ada.Stock("stone");
    const size_t placements = ada.city->Placements.size();
    const auto repost = ada.Post(third);
    EXPECT_TRUE(repost->Duplicate);
    EXPECT_TRUE(repost->Ok);
    EXPECT_EQ(ada.Stock("stone"), stone);
    EXPECT_EQ(ada.city->Placements.size(), placements);

    // The developer's skip finishes the timers; the camp then yields what the client previews.
    const auto camp = ada.Send(ada.Spot("lumber_camp"));
    ASSERT_TRUE(camp->Ok);
    // Copied, since finishing the timers replaces the snapshot that Newest points into.
    const std::string campId = *ada.Newest().InstanceId;
    ada.Adopt(Await(ada.client->FinishTimersAsync()));
    EXPECT_TRUE(ada.city->Jobs.empty());
    for (const Sdk::Placement& p : ada.city->Placements) EXPECT_EQ(p.Status, "active") << *p.InstanceId;
    const Sdk::Placement& built = *ada.city->FindPlacement(campId);
    // The preview works from the client's catalog, city and terrain alone, so agreeing with the
    // service means that both compute the yield the same way.
    const auto preview = Sdk::ProductionPreview::ForPlacement(ada.catalog.get(), ada.city.get(), ada.terrain.get(),
                                                              built.DefinitionId, built.X, built.Y, built.Rotation,
                                                              built.Level, built.Mode);
    ASSERT_EQ(preview.size(), 1u);
    const auto& sources = ada.city->Stocks.Find("logs")->Sources;
    // The stock lists its flow per building, and the camp's own entry is the one to compare with
    // the preview.
    const auto source = std::ranges::find(sources, built.InstanceId, &Sdk::ResourceFlowSource::InstanceId);
    ASSERT_NE(source, sources.end());
    EXPECT_EQ(source->Produced, preview[0].MilliPerHour());
}

TEST_F(StandInIntegration, ResearchesAndTradesLocallyAndOffWorld) {
    Player ada = Founder();
    const Sdk::TechInfo* trade = ada.catalog->Techs.Find("trade");
    ASSERT_TRUE(Sdk::ResearchRules::MeetsRequirements(ada.catalog.get(), ada.city.get(), trade));
    ASSERT_TRUE(Sdk::ResearchRules::CanAfford(ada.city.get(), trade, ada.city->AsOf));
    ASSERT_TRUE(ada.Send(Sdk::StartResearch{.TechId = "trade"})->Ok);
    // Read from the snapshot that came with the command's reply, without another request.
    EXPECT_EQ(Sdk::ResearchRules::Current(ada.city.get())->TechId, "trade");
    ASSERT_TRUE(ada.Adopt(Await(ada.client->FinishResearchAsync("trade")))->Ok);
    EXPECT_EQ(ada.city->Researched, std::vector<std::string>{"trade"});

    ASSERT_TRUE(ada.Send(ada.Spot("trading_post"))->Ok);
    // The research is done, but a post still under construction does not open trade. Once the
    // timers are finished it does.
    EXPECT_FALSE(Sdk::LocalTradeRules::IsUnlocked(ada.catalog.get(), ada.city.get()));
    ada.Adopt(Await(ada.client->FinishTimersAsync()));
    EXPECT_TRUE(Sdk::LocalTradeRules::IsUnlocked(ada.catalog.get(), ada.city.get()));

    // A neighbour's standing proposal, answered and delivered.
    const auto trades = Await(ada.client->GetTradesAsync());
    ASSERT_EQ(trades->Trades.size(), 1u);
    // Copied, because its terms are still needed after later replies.
    const Sdk::TradeInfo welcome = trades->Trades[0];
    // Waiting on the player's own city, which is why she is the one who may answer.
    EXPECT_EQ(welcome.WaitingOn, trades->CityId);
    // Read before accepting, so the sum after the claim covers the whole trade.
    const int64_t timber = ada.Stock("timber");
    const auto accepted = ada.Adopt(Await(ada.client->AnswerTradeAsync(*welcome.Id, "accept")));
    ASSERT_TRUE(accepted->Ok) << accepted->Reason.value_or("");
    EXPECT_EQ(accepted->Trade->Status, "accepted");
    ada.Adopt(Await(ada.client->FinishTimersAsync()));
    ASSERT_EQ(ada.city->Inbox.size(), 1u);
    EXPECT_EQ(ada.city->Inbox[0].TradeId, welcome.Id);
    ASSERT_TRUE(ada.Send(Sdk::ClaimShipment{.DeliveryId = ada.city->Inbox[0].Id})->Ok);
    // Give is seen from the neighbour who made the proposal, so it is what arrives here.
    EXPECT_EQ(ada.Stock("timber"), timber + welcome.Proposal.Give.GetOr("timber", 0));
    EXPECT_TRUE(ada.city->Inbox.empty());

    // A proposal of her own, which the neighbour takes after a while.
    const auto proposed = ada.Adopt(Await(ada.client->ProposeTradeAsync("ada-1", welcome.Proposal.By,
                                                                        {{"timber", 20'000}}, {{"food", 15'000}})));
    ASSERT_TRUE(proposed->Ok) << proposed->Reason.value_or("");
    EXPECT_EQ(proposed->Trade->WaitingOn, welcome.Proposal.By);
    // One minute on the harness clock, in milliseconds, gives the neighbour time to answer. No
    // real time is waited for.
    Advance(60'000);
    // The trades are fetched again, since the earlier reply keeps the status it had. The newest
    // proposal is the last.
    const auto later = Await(ada.client->GetTradesAsync());
    EXPECT_EQ(later->Trades.back().Status, "accepted");

    // An off-world order as large as the client's own limit, claimed when it lands.
    const auto market = ada.Adopt(Await(ada.client->GetForeignTradeAsync()));
    ASSERT_TRUE(market->Ok);
    const Sdk::ForeignTradeInfo& info = *market->ForeignTrade;
    EXPECT_GT(info.RefreshesAt, market->ServerTime);
    const auto tools = std::ranges::find(info.Offers, std::optional<std::string>("toolmakers"), &Sdk::ForeignOffer::Id);
    ASSERT_NE(tools, info.Offers.end());
    // Judged at the server's time from the market reply, with the city that Adopt has just taken
    // from it.
    const int32_t lots = Sdk::ForeignTradeRules::MaxLots(&info, &*tools, ada.city.get(), market->ServerTime);
    // With a limit of 0 the order below would prove nothing.
    ASSERT_GE(lots, 1);
    // One lot over the limit must fail, which shows that the client's limit is not too low. The
    // order of exactly that size then shows it is not too high.
    EXPECT_EQ(ada.Send(Sdk::AcceptForeignOffer{.OfferId = tools->Id, .Lots = lots + 1})->Ok, false);
    const auto ordered = ada.Send(Sdk::AcceptForeignOffer{.OfferId = tools->Id, .Lots = lots});
    ASSERT_TRUE(ordered->Ok) << ordered->Reason.value_or("");
    EXPECT_TRUE(Sdk::DevTimerRules::HasPending(ada.city.get(), 0, ada.city->AsOf));
    ada.Adopt(Await(ada.client->FinishTimersAsync()));
    const auto delivery = std::ranges::find(ada.city->Inbox, std::optional<std::string>("foreign:toolmakers"),
                                            &Sdk::InboxEntry::TradeId);
    ASSERT_NE(delivery, ada.city->Inbox.end());
    // Read before the claim. The claim's reply replaces the city, and the delivery found above
    // must not be used after that.
    const int64_t before = ada.Stock("tools");
    ASSERT_TRUE(ada.Send(Sdk::ClaimShipment{.DeliveryId = delivery->Id})->Ok);
    EXPECT_EQ(ada.Stock("tools"), before + lots * tools->Receive.GetOr("tools", 0));
}

TEST_F(StandInIntegration, VisitsANeighbour) {
    Player ada = Founder();
    const auto planet = Await(ada.client->GetPlanetAsync());
    ASSERT_TRUE(planet->Ok);
    // The player's own city is in the list too, marked You, and has to be skipped.
    const auto neighbour = std::ranges::find_if(planet->Cities, [](const Sdk::PlanetCity& c) { return !c.You; });
    ASSERT_NE(neighbour, planet->Cities.end());
    EXPECT_TRUE(neighbour->Route);
    const auto visit = Await(ada.client->VisitCityAsync(*neighbour->CityId));
    ASSERT_TRUE(visit->Ok);
    EXPECT_TRUE(visit->Terrain->Ok);
    EXPECT_FALSE(visit->Snapshot->Placements.empty());
    // A visit changes nothing at home: the command sequence stays where it was.
    EXPECT_EQ(ada.client->Envelope(Sdk::StashBuilding{}, 1).Seq, 1);
}

TEST_F(StandInIntegration, AnExpiredTokenGives401) {
    const std::string token = Register("ada@example.com");
    const auto client = Client(token);
    // Atomic, so the count holds whichever thread raises the signal.
    std::atomic<int> expired = 0;
    const Engine::ScopedSubscription signal(client->AuthenticationFailed(), [&] { ++expired; });
    // Shows that the token works first, so the later failure comes from its age.
    ASSERT_TRUE(Await(client->FoundCityAsync())->Ok);
    // Exactly the lifetime and no more: a session is already over at the moment it reaches its
    // full age.
    Advance(SessionLifetimeMs);
    EXPECT_STREQ(FailureOf<Sdk::FernvaleAuthException>(client->GetCityAsync()).what(),
                 "The Fernvale API rejected the credentials.");
    // One rejected request raises the signal once.
    EXPECT_EQ(expired, 1);
    // The account service reports the same token by its own exception and error name, where the
    // game client throws its general one.
    EXPECT_EQ(FailureOf<FernvaleAccountException>(SignIn().GetUserAsync(token)).Error(), "session_expired");
}

// Runs the service with a minimum build of 40, so 39 is the highest build it turns away.
class OldBuild : public StandInIntegration {
protected:
    OldBuild() : StandInIntegration(40) {}
};

TEST_F(OldBuild, AClientBelowTheMinimumBuildIsToldToUpdate) {
    const auto old = Client(Register("ada@example.com"), "39");
    std::atomic<int> updates = 0;
    const Engine::ScopedSubscription signal(old->UpdateRequired(), [&](auto) { ++updates; });
    // The exception carries the release details, so the caller can read which build it needs.
    const Sdk::FernvaleUpdateException e = FailureOf<Sdk::FernvaleUpdateException>(old->GetClientReleaseAsync());
    EXPECT_EQ(e.Release()->MinimumBuild, 40);
    EXPECT_EQ(updates, 1);
    // Build 40 equals the minimum and is let in. No token is given, so asking for the release
    // needs no sign-in.
    EXPECT_TRUE(Await(Client(std::nullopt, "40")->GetClientReleaseAsync())->Ok);
}

}  // namespace
