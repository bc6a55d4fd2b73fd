#pragma once
// The game service's small replies and the request bodies of its routes that are not records of
// their own elsewhere. Wire conventions: Sdk/Wire.h.
#include <cstdint>
#include <optional>
#include <string>

#include "Engine/Json/Rule.h"
#include "Sdk/Wire.h"

namespace Fernvale::Sdk {

// The answer of "health".
struct HealthReply {
    bool Ok = false;
    int32_t CatalogVersion = 0;
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("ok", self.Ok);
        io("catalogVersion", self.CatalogVersion);
    }
};

// The answer of "v1/player", read and changed.
struct PlayerNameReply {
    bool Ok = false;
    std::optional<std::string> Error{};  // a reason code such as "invalid_display_name"
    std::optional<std::string> DisplayName{};
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("ok", self.Ok);
        io("error", self.Error);
        io("displayName", self.DisplayName);
    }
};

// The answer of "client-version", and the body of a 426 that demands a newer build.
struct ClientReleaseReply {
    bool Ok = false;
    std::optional<std::string> Error{};
    int32_t MinimumBuild = 0;
    std::optional<std::string> UpdateUrl{};

    bool UpdateRequired() const { return Error == "update_required"; }

    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("ok", self.Ok);
        io("error", self.Error);
        io("minimumBuild", self.MinimumBuild);
        io("updateUrl", self.UpdateUrl);
    }
};

// The body of PATCH "v1/player".
struct PlayerNameRequest {
    std::optional<std::string> DisplayName{};
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) { io("displayName", self.DisplayName); }
};

// The body of "v1/dev/city/timers/finish": {"scope": "all"}, or one building's timers.
struct FinishTimersRequest {
    std::optional<std::string> Scope{};  // "all" or "building"
    std::optional<std::string> InstanceId{};
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("scope", self.Scope);
        io("instanceId", self.InstanceId, Engine::Json::Rule::LeaveOut);
    }
};

// The body of POST "v1/trades": a new proposal to another city.
struct ProposeTradeRequest {
    std::optional<std::string> TradeId{};  // made by the client when the proposal form opens
    std::optional<std::string> ToCityId{};
    Amounts Give{};
    Amounts Want{};
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("tradeId", self.TradeId);
        io("toCityId", self.ToCityId);
        io("give", self.Give);
        io("want", self.Want);
    }
};

// The new terms of a counter-offer ("edit" of "v1/trades/{id}/{action}").
struct TradeTerms {
    Amounts Give{};
    Amounts Want{};
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("give", self.Give);
        io("want", self.Want);
    }
};

}  // namespace Fernvale::Sdk
