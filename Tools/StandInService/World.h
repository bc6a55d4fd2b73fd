#pragma once
// Everything the service plays: planets with their cities, the players' names and cities, and
// the local trades between cities. Not thread-safe: the service calls it under one lock.
//
// A new planet comes with a few computer-run cities. They produce like any city, accept a
// proposed trade after NeighbourReplyMs when what they get is at least as much as what they give
// (all goods counted alike) and decline it otherwise, and the first of them proposes a trade to
// every city founded on its planet.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Sdk/ServiceRecords.h"
#include "Sdk/TradeRecords.h"
#include "Sdk/WorldRecords.h"
#include "Tools/StandInService/City.h"
#include "Tools/StandInService/GameData.h"
#include "Tools/StandInService/PlanetMap.h"

namespace Fernvale::StandIn {

struct Planet {
    explicit Planet(PlanetMap map) : Map(std::move(map)) {}
    std::optional<std::string> Id{};  // none while the planet is only offered
    std::string JoinKey{};           // four capital letters
    PlanetMap Map;
    std::vector<std::unique_ptr<City>> Cities{};
};

// The answer of a world operation: a reply record, or an error code with its HTTP status.
template <class T>
struct Outcome {
    int Status = 200;
    T Reply{};
};

class World {
public:
    // seed: where the planets offered to new players come from.
    World(const GameData& data, int64_t seed);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Players. A new player is named after the start of the e-mail address.
    void AddPlayer(int32_t account, std::string_view email);
    const std::string& NameOf(int32_t account) const;
    void Rename(int32_t account, std::string name);
    // The player's city settled up to now, with the trades around it; null when there is none.
    City* CityOf(int32_t account, int64_t now);

    // Founding.
    Outcome<Sdk::FoundingReply> OfferPlanet(int32_t account, int64_t now);
    Outcome<Sdk::FoundingReply> PlanetByKey(int32_t account, std::string_view key, int64_t now);
    Outcome<Sdk::FoundingSiteReply> CheckSite(int32_t account, const Sdk::FoundCityChoice& choice, int64_t now);
    // Without a choice: the planet offered to the player at its suggested site.
    Outcome<Sdk::CityReply> Found(int32_t account, const std::optional<Sdk::FoundCityChoice>& choice, int64_t now);

    // The planet of a city, and another city of it, read-only.
    Sdk::PlanetReply ReadPlanet(const City& city, int64_t now);
    Outcome<Sdk::VisitReply> Visit(const City& from, std::string_view cityId, int64_t now);

    // Local trades (World trades part).
    Sdk::TradesReply TradesOf(const City& city) const;
    Outcome<Sdk::TradeReply> Propose(City& city, const Sdk::ProposeTradeRequest& body, int64_t now);
    Outcome<Sdk::TradeReply> Answer(City& city, std::string_view tradeId, std::string_view action,
                                    const std::optional<Sdk::TradeTerms>& terms, int64_t now);
    // Finishes the travel of every accepted trade of the city (the developer's timer skip).
    void DeliverNow(City& city, int64_t now);

    // The city reply the service answers for a city.
    Sdk::CityReply ReplyFor(const City& city, int64_t now) const;

private:
    struct Player {
        std::string Name{};
        City* Home = nullptr;
    };
    struct LocalTrade {
        Sdk::TradeInfo Info{};
        int64_t DecideAt = 0;  // when a computer-run city answers
    };

    Planet* HomePlanet(const City& city) const;
    Planet& Offered(int32_t account, int64_t now);
    Planet* ByKey(std::string_view key);
    // The planet a choice names: a registered one by id, or one made from a seed.
    Planet* Chosen(int32_t account, const Sdk::FoundCityChoice& choice, int64_t now);
    Planet& Register(int32_t account);
    std::unique_ptr<Planet> MakePlanet(int64_t seed, int64_t now);
    City& AddCity(Planet& planet, Sdk::PlanetPoint center, int32_t owner, std::string name, int64_t now);
    Outcome<Sdk::FoundingReply> FoundingFor(const Planet& planet, int64_t now);
    std::vector<Sdk::PlanetPoint> Sites(const Planet& planet) const;
    std::optional<std::string> SiteProblem(const Planet& planet, Sdk::PlanetPoint center) const;
    std::vector<Sdk::PlanetCity> CitiesOf(const Planet& planet, const City* you, int64_t now);
    Sdk::PlanetRoute RouteBetween(const City& a, const City& b) const;
    City* FindCity(std::string_view id) const;
    const std::string& DisplayName(const City& city) const;
    void Settle(City& city, int64_t now);

    // Trades (World trades part).
    LocalTrade* FindTrade(std::string_view id);
    std::optional<std::string> TermsProblem(const City& by, const City& to, const Amounts& give, const Amounts& want,
                                            int64_t fee, const LocalTrade* replacing, int64_t now) const;
    bool HasFreeSlot(const City& city, const LocalTrade* replacing, const Sdk::TransportInfo& transport,
                     int64_t now) const;
    std::optional<std::string> Accept(LocalTrade& trade, City& acceptor, int64_t now);
    void SettleTrades(const std::string& planetId, int64_t now);
    void Open(City& by, City& to, std::string id, const Sdk::TradeTerms& terms, int64_t now);
    Outcome<Sdk::TradeReply> TradeReplyFor(const City& city, const LocalTrade* trade,
                                           std::optional<std::string> reason, int64_t now) const;

    const GameData& data_;
    int64_t seed_;
    std::map<int32_t, Player> players_;
    std::map<int32_t, std::unique_ptr<Planet>> offered_;  // by account, until founded on
    std::map<std::string, std::unique_ptr<Planet>, std::less<>> planets_;
    std::map<std::string, City*, std::less<>> cities_;  // of registered planets
    std::vector<LocalTrade> trades_;
    int64_t nextCity_ = 1;
    int64_t nextPlanet_ = 1;
    int64_t nextTrade_ = 1;
};

}  // namespace Fernvale::StandIn
