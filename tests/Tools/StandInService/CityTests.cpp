/*
 * Runs the service's city economy on a small test game and checks the state it leaves behind.
 * Tests set placements, jobs or research by hand, call Refresh to derive rates, caps, staffing and
 * population from them, and then call Advance to move the city to an absolute time. One Advance
 * may cross several events, such as a finished job, a new resident or an emptied stock, and rates
 * have to change at each of them. Results must also match what the client projects from the same
 * snapshot.
 */
#include <gtest/gtest.h>

#include "TestGame.h"
#include "Tools/StandInService/City.h"

namespace {

using namespace Fernvale;
using namespace Fernvale::StandIn;
using Testing::Built;
using Testing::NeutralCity;
using Testing::TestGame;

// Requires the resource to have a stock, since the result of Find is dereferenced unchecked.
int64_t Amount(const City& city, const std::string& resource) { return city.State.Stocks.Find(resource)->Amount; }

// A staffed mill (wood +3600/h) and two residents eating 7200 food an hour, with no room for more.
City MillCity() {
    City city = NeutralCity(TestGame(), {{"wood", 10'000}, {"food", 50'000}}, 2);
    city.State.Placements = {Built("m", "mill", 0, 0)};
    // Placements were replaced directly, so the rates in the state are out of date until this
    // runs.
    Economy::Refresh(city, TestGame());
    return city;
}

TEST(Economy, StocksAdvanceExactlyAsTheClientProjectsThem) {
    City city = MillCity();
    // Copied before any time passes, so that StockAt projects from the original time and rates.
    const Sdk::CitySnapshot before = city.State;
    EXPECT_EQ(before.Stocks.Find("wood")->Rate, 3600);
    EXPECT_EQ(before.Stocks.Find("food")->Rate, -7200);
    EXPECT_EQ(before.ProductivityPermille, 1000);

    City stepped = city;
    constexpr int64_t later = 1'234'567;
    Economy::Advance(city, TestGame(), later);
    // Stops at 0, 98,765 and so on up to 1,185,180, none of them a round number of units, so a
    // remainder dropped at any stop would add up to a difference. By the end wood has gained 3600
    // * 1,234,567 / 3,600,000 = 1234 units and a fraction.
    for (int64_t t = 0; t <= later; t += 98'765) Economy::Advance(stepped, TestGame(), t);
    Economy::Advance(stepped, TestGame(), later);
    for (const std::string resource : {"wood", "food", "coins"}) {
        const Sdk::StockAmount projected = before.StockAt(resource, later);
        EXPECT_EQ(city.State.Stocks.Find(resource)->Amount, projected.Amount) << resource;
        EXPECT_EQ(city.State.Stocks.Find(resource)->Remainder, projected.Remainder) << resource;
        EXPECT_EQ(stepped.State.Stocks.Find(resource)->Amount, projected.Amount) << resource;
    }
    EXPECT_EQ(city.State.AsOf, later);

    Economy::Advance(city, TestGame(), later - 1000);  // the past moves nothing
    EXPECT_EQ(city.State.AsOf, later);
}

TEST(Economy, ReportsEveryFlowWithItsSources) {
    const City city = MillCity();
    const Sdk::StockSnapshot& food = *city.State.Stocks.Find("food");
    // Stops the test here if the report is absent, because the optional Consumed is dereferenced
    // next. Consumption is reported as a positive number although the net rate is negative.
    ASSERT_TRUE(food.HasFlowReport());
    EXPECT_EQ(*food.Consumed, 7200);
    ASSERT_EQ(food.Sources.size(), 1u);
    EXPECT_EQ(food.Sources[0].Kind, "residents");
    const Sdk::StockSnapshot& wood = *city.State.Stocks.Find("wood");
    ASSERT_EQ(wood.Sources.size(), 1u);
    EXPECT_EQ(wood.Sources[0].InstanceId, "m");
    EXPECT_EQ(wood.Sources[0].Produced, 3600);
    // Every resource of the catalog has a stock with a cap, produced or not.
    EXPECT_EQ(city.State.Stocks.size(), TestGame().Catalog.Resources.size());
    for (const auto& [resource, stock] : city.State.Stocks) EXPECT_GT(stock.Cap, 0) << resource;
}

TEST(Economy, JobsFinishAtTheirEndAndChangeTheRatesFromThen) {
    City city = NeutralCity(TestGame(), {{"wood", 10'000}}, 2);
    Sdk::Placement mill = Built("m", "mill", 0, 0);
    mill.Status = "constructing";
    city.State.Placements = {mill};
    // The job names the mill by instance id and ends at 1000, which is when the building starts to
    // produce.
    city.State.Jobs = {{.Kind = "construction", .InstanceId = "m", .ToLevel = 1, .StartedAt = 0, .EndsAt = 1000}};
    Economy::Refresh(city, TestGame());
    EXPECT_EQ(city.State.Stocks.Find("wood")->Rate, 0);

    Economy::Advance(city, TestGame(), 999);
    EXPECT_EQ(city.State.Placements[0].Status, "constructing");
    // This single step spans the end of the job. It has to be split at 1000, with a rate of 0
    // before and 3600 after; using the starting rate throughout would add no wood at all.
    Economy::Advance(city, TestGame(), 1000 + Sdk::StockMath::MsPerHour);
    EXPECT_EQ(city.State.Placements[0].Status, "active");
    EXPECT_TRUE(city.State.Jobs.empty());
    EXPECT_EQ(Amount(city, "wood"), 10'000 + 3600);  // an hour of work since it opened
}

TEST(Economy, ResidentsArriveWhileThereIsRoomAndFood) {
    City city = NeutralCity(TestGame(), {{"food", 50'000}}, 2);
    city.State.Placements = {Built("h", "hall", 0, 0)};  // houses 4
    Economy::Refresh(city, TestGame());
    EXPECT_EQ(city.State.Population->NextResidentAt, 60'000);
    EXPECT_TRUE(city.State.Population->Growing);

    Economy::Advance(city, TestGame(), 60'000);
    EXPECT_EQ(city.State.Population->Residents, 3);
    EXPECT_EQ(city.State.Population->NextResidentAt, 120'000);
    // Covers the arrival at 120,000 and a long stretch after it. The fourth resident fills the
    // hall, so growth stops there and the next arrival time is cleared instead of pointing at
    // someone who cannot move in.
    Economy::Advance(city, TestGame(), 500'000);
    EXPECT_EQ(city.State.Population->Residents, 4);
    EXPECT_FALSE(city.State.Population->Growing);
    EXPECT_FALSE(city.State.Population->NextResidentAt);
    EXPECT_EQ(city.State.Population->Capacity, 4);
    EXPECT_EQ(city.State.Population->FoodDemand, 4 * 3600);
}

TEST(Economy, GrowthStopsWhenTheFoodRunsOut) {
    // 240 milli-units last two residents (7200/h) past the third's arrival at 60 s; the 120 left
    // last 40 s at 10800/h, so the fourth, due at 120 s, never comes.
    City city = NeutralCity(TestGame(), {{"food", 240}}, 2);
    city.State.Placements = {Built("h", "hall", 0, 0)};
    Economy::Refresh(city, TestGame());
    // One call has to stop at 60,000, where demand rises, and again at 100,000, where the food is
    // gone. Using the first rate for the whole span would miss the earlier end. The three
    // residents stay although there is nothing left to eat.
    Economy::Advance(city, TestGame(), 1'000'000);
    EXPECT_EQ(city.State.Population->Residents, 3);
    EXPECT_EQ(Amount(city, "food"), 0);
    EXPECT_FALSE(city.State.Population->Growing);
}

TEST(Economy, AWorkshopStallsWhenItsInputRunsOut) {
    City city = NeutralCity(TestGame(), {{"wood", 1000}}, 2);
    city.State.Placements = {Built("s", "saw", 0, 0)};
    Economy::Refresh(city, TestGame());
    // Ten wood make one plank, so the 1000 wood yield 100 planks before the saw stops.
    EXPECT_EQ(city.State.Stocks.Find("planks")->Rate, 3600);
    EXPECT_EQ(city.State.Stocks.Find("wood")->Rate, -36'000);

    Economy::Advance(city, TestGame(), 100'000);  // 1000 milli-units at 36000/h last 100 s
    EXPECT_TRUE(city.State.Placements[0].Stalled);
    EXPECT_EQ(city.State.Stocks.Find("planks")->Rate, 0);
    EXPECT_EQ(city.State.Stocks.Find("wood")->Rate, 0);
    EXPECT_EQ(Amount(city, "planks"), 100);

    Economy::Credit(city, {{"wood", 5000}});
    Economy::Advance(city, TestGame(), 160'000);  // looked at again a minute later
    EXPECT_FALSE(city.State.Placements[0].Stalled);
}

TEST(Economy, CapsComeFromStorageBuildingsAndResearch) {
    City city = NeutralCity(TestGame(), {{"wood", 120'000}});
    EXPECT_EQ(city.State.Stocks.Find("wood")->Cap, 100'000);
    EXPECT_EQ(Amount(city, "wood"), 100'000);  // credited up to the cap
    EXPECT_EQ(city.State.Stocks.Find("coins")->Cap, 1'000'000'000);

    city.State.Placements = {Built("h", "hall", 0, 0), Built("s", "shed", 5, 5)};
    Economy::Refresh(city, TestGame());
    EXPECT_EQ(city.State.Stocks.Find("wood")->Cap, 250'000);
    EXPECT_EQ(city.State.Stocks.Find("food")->Cap, 100'000);
    city.State.Researched = {"huts"};  // storage +500 permille
    // The research bonus applies to the sum of base and buildings: 250,000 * 1.5 = 375,000.
    Economy::Refresh(city, TestGame());
    EXPECT_EQ(city.State.Stocks.Find("wood")->Cap, 375'000);

    // The stock already holds 100,000, so the full credit would make 400,000. It has to stop at
    // the cap of 375,000 for the stocks to fit.
    Economy::Credit(city, {{"wood", 300'000}});
    EXPECT_TRUE(Economy::StocksFit(TestGame(), city.State));
    Sdk::CitySnapshot withoutShed = city.State;
    // The copy is not refreshed and still carries the old cap of 375,000, so StocksFit has to work
    // out caps from the placements. That lets a change be tried on a copy before it is made.
    withoutShed.Placements[1].Stashed = true;
    EXPECT_FALSE(Economy::StocksFit(TestGame(), withoutShed));
}

TEST(Economy, WorkersGoToPrioritisedBuildingsFirstAndSetProductivity) {
    City city = NeutralCity(TestGame(), {}, 3);
    city.State.Placements = {Built("a", "mill", 0, 0), Built("b", "mill", 0, 2)};
    Economy::Refresh(city, TestGame());
    // Read again after the second Refresh, so it relies on Refresh updating the same Workforce
    // object in place.
    const auto& buildings = city.State.Workforce->Buildings;
    EXPECT_EQ(buildings.Find("a")->Assigned, 2);
    EXPECT_EQ(buildings.Find("b")->Assigned, 1);
    EXPECT_EQ(city.State.ProductivityPermille, 750);  // 3 of 4 workers
    // Productivity is shared by the whole city: both mills make 3600 * 0.75 = 2700, although one
    // has two workers and the other only one.
    EXPECT_EQ(city.State.Stocks.Find("wood")->Rate, 2 * 2700);

    // With equal priority the earlier placement was filled first; the flag puts the second mill
    // ahead of that order.
    city.State.Placements[1].WorkforcePriority = true;
    Economy::Refresh(city, TestGame());
    EXPECT_EQ(buildings.Find("a")->Assigned, 1);
    EXPECT_EQ(buildings.Find("b")->Assigned, 2);
}

TEST(Economy, AgeFollowsTheLevelOfTheAgeBuilding) {
    City city = NeutralCity(TestGame(), {});
    EXPECT_EQ(city.State.Age, "camp");
    // The hall is at level 2 here; without a hall the city stays in the first age.
    city.State.Placements = {Built("h", "hall", 0, 0, 2)};
    Economy::Refresh(city, TestGame());
    EXPECT_EQ(city.State.Age, "town");
}

}  // namespace
