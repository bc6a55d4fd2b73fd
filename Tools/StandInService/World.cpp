/*
 * Holds the players, planets and cities, and takes a newcomer from an offered planet to a founded
 * city. An offer lives in offered_, one per account and without an id; Found checks the site, has
 * Register move the planet into planets_ and index its cities in cities_, then adds the player's
 * city. Planets own their cities, while cities_ and Player.Home hold plain pointers, so a city
 * must stay alive and in place. Trades are settled and economies advanced to the caller's now when
 * a city or planet is read. Nothing here locks, so calls must come one at a time.
 */
#include "Tools/StandInService/World.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "Engine/Core/Utf8.h"
#include "Sdk/GridRules.h"
#include "Sdk/TradeRules.h"

namespace Fernvale::StandIn {
namespace {

// The SplitMix64 step; the unsigned arithmetic is meant to wrap. Planet seeds, neighbour sites and
// join keys all come from it, so a change here changes every one of them.
uint64_t Mix(uint64_t z) {
    z += 0x9e3779b97f4a7c15ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

Sdk::PlanetPoint OriginOf(Sdk::PlanetPoint center, int32_t grid) { return {center.X - grid / 2, center.Y - grid / 2}; }

std::string Describe(const std::optional<std::string>& problem, int32_t landPermille) {
    if (!problem) return "A good site: " + std::to_string(landPermille / 10) + "% of it is land.";
    if (problem == "out_of_bounds") return "The city would reach past the edge of the planet.";
    if (problem == "water") return "The middle of the city would be under water.";
    if (problem == "too_close") return "Another city is too close.";
    return "There is too little land here for a city.";
}

}  // namespace

World::World(const GameData& data, int64_t seed) : data_(data), seed_(seed) {}
World::~World() = default;

// Has to run before the other calls for an account: they use players_.at, which throws for one it
// does not know. An address without an @ becomes the name as a whole, since substr then takes
// everything.
void World::AddPlayer(int32_t account, std::string_view email) {
    players_[account].Name = std::string(email.substr(0, email.find('@')));
}

const std::string& World::NameOf(int32_t account) const { return players_.at(account).Name; }

void World::Rename(int32_t account, std::string name) { players_.at(account).Name = std::move(name); }

City* World::CityOf(int32_t account, int64_t now) {
    City* city = players_.at(account).Home;
    if (city) Settle(*city, now);
    return city;
}

Planet* World::HomePlanet(const City& city) const {
    const auto found = planets_.find(city.PlanetId);
    return found != planets_.end() ? found->second.get() : nullptr;
}

// Sees only cities of registered planets; the neighbours on a planet that is merely offered are
// not in the index.
City* World::FindCity(std::string_view id) const {
    const auto found = cities_.find(id);
    return found != cities_.end() ? found->second : nullptr;
}

// Found leaves a player's city without a name of its own, so a Rename shows everywhere at once.
const std::string& World::DisplayName(const City& city) const {
    return city.IsComputerRun() ? city.Name : NameOf(city.Owner);
}

// Decisions come first, so that the advance works on the stocks and inbox a newly accepted trade
// leaves behind.
void World::Settle(City& city, int64_t now) {
    SettleTrades(city.PlanetId, now);
    Economy::Advance(city, data_, now);
}

Sdk::CityReply World::ReplyFor(const City& city, int64_t now) const {
    return {.Ok = true, .ServerTime = now, .Version = data_.Catalog.Version,
            .Snapshot = std::make_shared<const Sdk::CitySnapshot>(city.State)};
}

// ---- planets and founding ----

std::unique_ptr<Planet> World::MakePlanet(int64_t seed, int64_t now) {
    auto planet = std::make_unique<Planet>(PlanetMap(data_, seed));
    // The computer-run cities take the first free sites in an order the seed shuffles.
    std::vector<Sdk::PlanetPoint> sites = Sites(*planet);
    // X fills the high half of the key and Y the low half, so (1, 2) and (2, 1) sort apart. The
    // same seed gives the same order each time.
    std::ranges::sort(sites, {}, [&](Sdk::PlanetPoint p) {
        return Mix(static_cast<uint64_t>(seed) ^ (uint64_t(uint32_t(p.X)) << 32 | uint32_t(p.Y)));
    });
    for (const std::string& name : data_.Service.Neighbours) {
        // Tested again for each neighbour, because the one placed before has made its own site too
        // close. When the sites run out, the planet simply has fewer neighbours.
        const auto site = std::ranges::find_if(sites, [&](Sdk::PlanetPoint p) { return !SiteProblem(*planet, p); });
        if (site == sites.end()) break;
        AddCity(*planet, *site, 0, name, now);
    }
    return planet;
}

Planet& World::Offered(int32_t account, int64_t now) {
    auto& offered = offered_[account];
    // A planet whose neighbours took every site is passed over (a few tries: the data may allow none).
    for (uint64_t attempt = 0; !offered || (Sites(*offered).empty() && attempt < 16); ++attempt) {
        // The account sits in the low 32 bits and the attempt in the high ones, so they do not
        // overlap. A new account gets at most 16 tries, and the last planet is kept even if it has
        // no site.
        const uint64_t seed = Mix(static_cast<uint64_t>(seed_) ^ uint32_t(account) ^ (attempt << 32));
        offered = MakePlanet(static_cast<int64_t>(seed), now);
    }
    return *offered;
}

// PlanetId wins over NewPlanetSeed and finds registered planets only; with neither, the answer is
// null.
Planet* World::Chosen(int32_t account, const Sdk::FoundCityChoice& choice, int64_t now) {
    if (choice.PlanetId) {
        const auto found = planets_.find(*choice.PlanetId);
        return found != planets_.end() ? found->second.get() : nullptr;
    }
    if (!choice.NewPlanetSeed) return nullptr;
    Planet& offered = Offered(account, now);
    // Another seed replaces the account's offer, even when the call is just a site check, so that
    // Found can later register this same planet.
    if (offered.Map.Seed() != *choice.NewPlanetSeed) offered_[account] = MakePlanet(*choice.NewPlanetSeed, now);
    // Looked up again because the reference above points to a destroyed planet once the offer is
    // replaced.
    return offered_[account].get();
}

// Expects the account to have an offer; at throws otherwise. Only the owning pointer moves, so the
// planet and its cities keep their addresses.
Planet& World::Register(int32_t account) {
    std::unique_ptr<Planet> planet = std::move(offered_.at(account));
    offered_.erase(account);
    planet->Id = "p" + std::to_string(nextPlanet_++);
    // The planet must not be in planets_ yet: ByKey would find the key it was just given, and the
    // loop would never end.
    for (uint64_t attempt = 0; planet->JoinKey.empty() || ByKey(planet->JoinKey); ++attempt) {
        planet->JoinKey.clear();
        uint64_t bits = Mix(static_cast<uint64_t>(seed_) ^ Mix(static_cast<uint64_t>(nextPlanet_) + (attempt << 32)));
        // Reads the number in base 26, lowest digit first: 27 gives B, B, A, A.
        for (int i = 0; i < 4; ++i, bits /= 26) planet->JoinKey += static_cast<char>('A' + bits % 26);
    }
    // These neighbours were made before the planet had an id, so their PlanetId is blank and the
    // index lacks them until now.
    for (const auto& city : planet->Cities) {
        city->PlanetId = *planet->Id;
        cities_.emplace(city->Id, city.get());
    }
    Planet& registered = *planet;
    planets_.emplace(*planet->Id, std::move(planet));
    return registered;
}

Planet* World::ByKey(std::string_view key) {
    for (const auto& [id, planet] : planets_)
        if (Engine::Utf8::EqualsIgnoreCaseAscii(planet->JoinKey, key)) return planet.get();
    return nullptr;
}

// Lays a centred lattice of sites and keeps the usable ones, row by row. With size 200, grid 40
// and gap 10, step is 50 and count is 210 / 50 = 4, as the last city needs no gap after it. The
// sites span 190 tiles, so the centres start at 5 + 20 = 25 and go on to 75, 125 and 175.
std::vector<Sdk::PlanetPoint> World::Sites(const Planet& planet) const {
    const int32_t grid = data_.Catalog.City.GridSize;
    const int32_t step = grid + data_.Service.CityGap;
    const int32_t size = planet.Map.Size();
    const int32_t count = (size + data_.Service.CityGap) / step;
    const int32_t first = (size - (count * step - data_.Service.CityGap)) / 2 + grid / 2;
    std::vector<Sdk::PlanetPoint> sites;
    for (int32_t j = 0; j < count; ++j)
        for (int32_t i = 0; i < count; ++i) {
            const Sdk::PlanetPoint center{first + i * step, first + j * step};
            if (!SiteProblem(planet, center)) sites.push_back(center);
        }
    return sites;
}

std::optional<std::string> World::SiteProblem(const Planet& planet, Sdk::PlanetPoint center) const {
    const int32_t grid = data_.Catalog.City.GridSize;
    const int32_t size = planet.Map.Size();
    // In 64 bits: the centre comes from the request.
    const auto inside = [&](int32_t c) { return int64_t{c} - grid / 2 >= 0 && int64_t{c} - grid / 2 + grid <= size; };
    // Comes first because the code below works in 32 bits and reads map tiles, which needs a city
    // that lies wholly on the planet.
    if (!inside(center.X) || !inside(center.Y)) return "out_of_bounds";
    const Sdk::PlanetPoint origin = OriginOf(center, grid);
    if (planet.Map.IsWater(center.X, center.Y)) return "water";
    const int32_t apart = grid + data_.Service.CityGap;
    // Too close means near on both axes. With grid 40 and gap 10, centres 50 apart on one axis are
    // fine whatever the other is, while 49 on both is refused.
    for (const auto& city : planet.Cities)
        if (std::abs(city->Center.X - center.X) < apart && std::abs(city->Center.Y - center.Y) < apart) return "too_close";
    int64_t land = 0;
    for (int32_t y = 0; y < grid; ++y)
        for (int32_t x = 0; x < grid; ++x) land += planet.Map.IsWater(origin.X + x, origin.Y + y) ? 0 : 1;
    // Multiplied out to avoid a rounded division: with grid 40 and a minimum of 600, at least 960
    // of the 1600 tiles must be land.
    if (land * 1000 < int64_t{data_.Service.MinLandPermille} * grid * grid) return "unsuitable_site";
    return std::nullopt;
}

// Does not test the site; callers use SiteProblem first. Owner 0 stands for a computer-run city,
// which gets the neighbour buildings and stocks.
City& World::AddCity(Planet& planet, Sdk::PlanetPoint center, int32_t owner, std::string name, int64_t now) {
    const int32_t grid = data_.Catalog.City.GridSize;
    const Sdk::PlanetPoint origin = OriginOf(center, grid);
    auto made = std::make_unique<City>("c" + std::to_string(nextCity_++), planet.Id.value_or(""), center,
                                       planet.Map.CityTerrain(origin));
    City& city = *made;
    city.Owner = owner;
    city.Name = std::move(name);
    city.State.AsOf = now;

    // The first buildings gather around the middle of the grid, then foliage takes what is left.
    const auto& shapes = data_.Catalog.Shapes();
    const auto place = [&](const std::string& id, int32_t level, int32_t x, int32_t y, std::string_view prefix) {
        if (!Sdk::GridRules::CanPlace(city.State.Placements, shapes, city.Ground, id, x, y, 0, std::nullopt).IsOk())
            return false;
        city.State.Placements.push_back({.InstanceId = city.NewId(prefix), .DefinitionId = id, .X = x, .Y = y,
                                         .Level = level, .Status = "active"});
        return true;
    };
    // Tries square rings around the spot that centres the building: r = 0 is that spot, r = 1 the
    // 8 around it, and the test for r skips cells of earlier rings. A 4 by 2 building on a grid of
    // 40 starts at (18, 19). One that fits nowhere is left out without an error.
    const auto placeNearMiddle = [&](const Sdk::StartingBuildingGrant& grant) {
        const Sdk::BuildingShape& shape = shapes.at(*grant.Id);
        const int32_t tx = (grid - shape.Size.W) / 2, ty = (grid - shape.Size.H) / 2;
        for (int32_t r = 0; r < grid; ++r)
            for (int32_t y = ty - r; y <= ty + r; ++y)
                for (int32_t x = tx - r; x <= tx + r; ++x)
                    if (std::max(std::abs(x - tx), std::abs(y - ty)) == r && place(*grant.Id, grant.Level, x, y, "b"))
                        return;
    };
    for (const auto& grant : owner ? data_.Catalog.City.StartingBuildings : data_.Service.NeighbourBuildings)
        for (int32_t n = 0; n < grant.Count; ++n) placeNearMiddle(grant);
    for (int32_t y = 0; y < grid; y += 2)
        for (int32_t x = 0; x < grid; x += 2)
            if (const auto kind = planet.Map.FoliageAt(origin.X + x, origin.Y + y)) place(*kind, 1, x, y, "f");

    // Capacity is read only after a refresh with all placements in, and the last refresh follows
    // the change of residents.
    Economy::Refresh(city, data_);
    Economy::Credit(city, owner ? data_.Service.StartingStocks : data_.Service.NeighbourStocks);
    city.State.Population->Residents = owner ? data_.Service.StartingResidents : city.State.Population->Capacity;
    Economy::Refresh(city, data_);

    // On a planet without an id this is left to Register, which also fills in PlanetId.
    if (planet.Id) cities_.emplace(city.Id, &city);
    planet.Cities.push_back(std::move(made));
    return city;
}

Outcome<Sdk::FoundingReply> World::FoundingFor(const Planet& planet, int64_t now) {
    const std::vector<Sdk::PlanetPoint> sites = Sites(planet);
    Sdk::FoundingReply reply{.Ok = true, .CitySize = data_.Catalog.City.GridSize, .CityGap = data_.Service.CityGap};
    reply.Planet = Sdk::FoundingPlanet{.PlanetId = planet.Id, .Seed = planet.Map.Seed(), .Centers = sites,
                                       .Cities = CitiesOf(planet, nullptr, now), .Map = planet.Map.MapData()};
    // The same site Found picks when the player names no centre.
    if (!sites.empty()) reply.Planet->Suggested = sites.front();
    return {.Reply = std::move(reply)};
}

Outcome<Sdk::FoundingReply> World::OfferPlanet(int32_t account, int64_t now) {
    if (players_.at(account).Home) return {.Status = 409, .Reply = {.Error = "city_exists"}};
    return FoundingFor(Offered(account, now), now);
}

Outcome<Sdk::FoundingReply> World::PlanetByKey(int32_t account, std::string_view key, int64_t now) {
    if (players_.at(account).Home) return {.Status = 409, .Reply = {.Error = "city_exists"}};
    const Planet* planet = ByKey(key);
    if (!planet) return {.Status = 404, .Reply = {.Error = "planet_not_found"}};
    if (Sites(*planet).empty()) return {.Status = 409, .Reply = {.Error = "no_site"}};
    return FoundingFor(*planet, now);
}

// A bad site is still a good answer: Ok stays true and Valid is false, with the reason. Errors are
// for an unknown planet or a missing centre.
Outcome<Sdk::FoundingSiteReply> World::CheckSite(int32_t account, const Sdk::FoundCityChoice& choice, int64_t now) {
    const Planet* planet = Chosen(account, choice, now);
    if (!planet) return {.Status = 404, .Reply = {.Error = "planet_not_found"}};
    if (!choice.Center) return {.Status = 400, .Reply = {.Error = "missing_center"}};
    const std::optional<std::string> problem = SiteProblem(*planet, *choice.Center);
    Sdk::FoundingSiteReply reply{.Ok = true, .Valid = !problem, .Reason = problem, .Center = choice.Center};
    int32_t landPermille = 0;
    // Beyond the edge there are no tiles to sum up, so the reply goes without Terrain.
    if (problem != "out_of_bounds") {
        reply.Terrain = planet->Map.Summary(OriginOf(*choice.Center, data_.Catalog.City.GridSize));
        // Rounds down, and Describe does so again: 1354 of 1600 tiles give 846, shown as 84%.
        landPermille = reply.Terrain->LandTiles * 1000 / reply.Terrain->TotalTiles;
    }
    reply.Description = Describe(problem, landPermille);
    return {.Reply = std::move(reply)};
}

Outcome<Sdk::CityReply> World::Found(int32_t account, const std::optional<Sdk::FoundCityChoice>& choice, int64_t now) {
    Player& player = players_.at(account);
    if (player.Home) return {.Status = 409, .Reply = {.Error = "city_exists", .ServerTime = now}};
    Planet* planet = choice ? Chosen(account, *choice, now) : &Offered(account, now);
    if (!planet) return {.Status = 404, .Reply = {.Error = "planet_not_found", .ServerTime = now}};
    std::optional<Sdk::PlanetPoint> center = choice ? choice->Center : std::nullopt;
    if (!center) {
        const std::vector<Sdk::PlanetPoint> sites = Sites(*planet);
        if (sites.empty()) return {.Reply = {.Error = "no_site", .ServerTime = now}};
        center = sites.front();
    }
    // Tested before Register, so a refused site leaves the planet an offer and uses up no planet
    // id.
    if (const auto problem = SiteProblem(*planet, *center)) return {.Reply = {.Error = problem, .ServerTime = now}};

    if (!planet->Id) planet = &Register(account);
    City& city = AddCity(*planet, *center, account, "", now);
    player.Home = &city;
    // The first computer-run city greets every newcomer with a proposal; without a trading post
    // the newcomer cannot take it yet, but sees what trade offers.
    const Sdk::TradeTerms& opening = data_.Service.NeighbourOpening;
    // Open is called without TermsProblem, so the greeting appears even when the newcomer has no
    // station. Empty terms in the game data turn it off.
    const auto opener = std::ranges::find_if(planet->Cities, [](const auto& c) { return c->IsComputerRun(); });
    if (opener != planet->Cities.end() && !(opening.Give.empty() && opening.Want.empty()))
        Open(**opener, city, "welcome-" + std::to_string(nextTrade_++), opening, now);
    return {.Reply = ReplyFor(city, now)};
}

// ---- the planet and visits ----

Sdk::PlanetRoute World::RouteBetween(const City& a, const City& b) const {
    // The larger of the two axis distances, the same in both directions: centres (25, 25) and
    // (125, 75) are 100 tiles apart, so a fee of 3 per tile comes to 300.
    const int32_t distance = std::max(std::abs(a.Center.X - b.Center.X), std::abs(a.Center.Y - b.Center.Y));
    return {.Distance = distance, .TravelMs = distance * data_.Service.RouteMsPerTile,
            .FeeMilliCoins = distance * data_.Service.RouteFeePerTile};
}

// Trades are settled once for the whole planet, then each city is advanced, so all entries show
// the same moment. An offered planet has no id and no trades to settle; without a viewer no entry
// gets a route.
std::vector<Sdk::PlanetCity> World::CitiesOf(const Planet& planet, const City* you, int64_t now) {
    if (planet.Id) SettleTrades(*planet.Id, now);
    std::vector<Sdk::PlanetCity> cities;
    for (const auto& city : planet.Cities) {
        Economy::Advance(*city, data_, now);
        Sdk::PlanetCity entry{.CityId = city->Id, .Name = DisplayName(*city),
                              .Population = city->State.Population->Residents, .Center = city->Center,
                              .You = city.get() == you, .HasStation = Economy::TransportOf(*city, data_).has_value(),
                              .LocalTradeUnlocked = Sdk::LocalTradeRules::IsUnlocked(&data_.Catalog, &city->State)};
        if (you && city.get() != you) entry.Route = RouteBetween(*you, *city);
        cities.push_back(std::move(entry));
    }
    return cities;
}

// Expects a city on a registered planet, as HomePlanet answers null for any other.
Sdk::PlanetReply World::ReadPlanet(const City& city, int64_t now) {
    const Planet& planet = *HomePlanet(city);
    return {.Ok = true, .PlanetId = planet.Id, .JoinKey = planet.JoinKey, .CityId = city.Id, .ServerTime = now,
            .Cities = CitiesOf(planet, &city, now), .Map = planet.Map.MapData()};
}

// A city on another planet gets the same answer as an unknown id. The target is settled before its
// state is copied.
Outcome<Sdk::VisitReply> World::Visit(const City& from, std::string_view cityId, int64_t now) {
    City* target = FindCity(cityId);
    if (!target || target->PlanetId != from.PlanetId) return {.Status = 404, .Reply = {.Error = "unknown_city"}};
    Settle(*target, now);
    return {.Reply = {.Ok = true, .Snapshot = std::make_shared<const Sdk::CitySnapshot>(target->State),
                      .Terrain = target->Terrain}};
}

}  // namespace Fernvale::StandIn
