#pragma once
// Player commands, the envelope that numbers them for "v1/city/commands", and the replies of the
// city family (every route that reads or changes the city answers a CityReply or a record derived
// from it). Wire conventions: Sdk/Wire.h.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Engine/Json/Json.h"
#include "Sdk/CityRecords.h"
#include "Sdk/Wire.h"

namespace Fernvale::Sdk {

// Each command is written with "type" (its Type) as the first key; that is how the service tells
// them apart.

struct PlaceBuilding {
    static constexpr std::string_view Type = "PlaceBuilding";
    std::optional<std::string> DefinitionId{};
    int32_t X = 0;
    int32_t Y = 0;
    int32_t Rotation = 0;
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("definitionId", self.DefinitionId);
        io("x", self.X);
        io("y", self.Y);
        io("rotation", self.Rotation);
    }
};

struct MoveBuilding {
    static constexpr std::string_view Type = "MoveBuilding";
    std::optional<std::string> InstanceId{};
    int32_t X = 0;
    int32_t Y = 0;
    int32_t Rotation = 0;
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("instanceId", self.InstanceId);
        io("x", self.X);
        io("y", self.Y);
        io("rotation", self.Rotation);
    }
};

struct StashBuilding {
    static constexpr std::string_view Type = "StashBuilding";
    std::optional<std::string> InstanceId{};
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) { io("instanceId", self.InstanceId); }
};

struct DeleteBuilding {
    static constexpr std::string_view Type = "DeleteBuilding";
    std::optional<std::string> InstanceId{};
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) { io("instanceId", self.InstanceId); }
};

// One entry of ApplyLayout; names only what changes.
struct LayoutChange {
    std::optional<std::string> InstanceId{};
    std::optional<int32_t> X{};
    std::optional<int32_t> Y{};
    std::optional<int32_t> Rotation{};
    std::optional<bool> Stash{};
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        using Engine::Json::Rule;
        io("instanceId", self.InstanceId);
        io("x", self.X, Rule::LeaveOut);
        io("y", self.Y, Rule::LeaveOut);
        io("rotation", self.Rotation, Rule::LeaveOut);
        io("stash", self.Stash, Rule::LeaveOut);
    }
};

// Several placements change at once.
struct ApplyLayout {
    static constexpr std::string_view Type = "ApplyLayout";
    std::vector<LayoutChange> Changes{};
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) { io("changes", self.Changes); }
};

struct UpgradeBuilding {
    static constexpr std::string_view Type = "UpgradeBuilding";
    std::optional<std::string> InstanceId{};
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) { io("instanceId", self.InstanceId); }
};

struct StartResearch {
    static constexpr std::string_view Type = "StartResearch";
    std::optional<std::string> TechId{};
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) { io("techId", self.TechId); }
};

// Never sent by this client.
struct TrainIndividual {
    static constexpr std::string_view Type = "TrainIndividual";
    std::optional<std::string> InstanceId{};
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) { io("instanceId", self.InstanceId); }
};

// Never sent by this client.
struct MoveIndividual {
    static constexpr std::string_view Type = "MoveIndividual";
    std::optional<std::string> IndividualId{};
    std::optional<std::string> ToInstanceId{};
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("individualId", self.IndividualId);
        io("toInstanceId", self.ToInstanceId);
    }
};

// Never sent by this client.
struct ConfigureBuilding {
    static constexpr std::string_view Type = "ConfigureBuilding";
    std::optional<std::string> InstanceId{};
    std::optional<std::string> Mode{};
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("instanceId", self.InstanceId);
        io("mode", self.Mode);
    }
};

struct SetWorkforcePriority {
    static constexpr std::string_view Type = "SetWorkforcePriority";
    std::optional<std::string> InstanceId{};
    bool Prioritized = false;
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("instanceId", self.InstanceId);
        io("prioritized", self.Prioritized);
    }
};

struct ClaimShipment {
    static constexpr std::string_view Type = "ClaimShipment";
    std::optional<std::string> DeliveryId{};  // an InboxEntry::Id
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) { io("deliveryId", self.DeliveryId); }
};

struct AcceptForeignOffer {
    static constexpr std::string_view Type = "AcceptForeignOffer";
    std::optional<std::string> OfferId{};
    int32_t Lots = 0;  // lots ordered
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("offerId", self.OfferId);
        io("lots", self.Lots);
    }
};

struct ClearFoliage {
    static constexpr std::string_view Type = "ClearFoliage";
    std::vector<std::string> InstanceIds{};
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) { io("instanceIds", self.InstanceIds); }
};

// Any player command.
using PlayerCommand = std::variant<PlaceBuilding, MoveBuilding, StashBuilding, DeleteBuilding, ApplyLayout,
                                   UpgradeBuilding, StartResearch, TrainIndividual, MoveIndividual, ConfigureBuilding,
                                   SetWorkforcePriority, ClaimShipment, AcceptForeignOffer, ClearFoliage>;

// The body of "v1/city/commands".
struct CommandEnvelope {
    int64_t Seq = 0;  // the client's last known command sequence plus 1
    int32_t CatalogVersion = 0;
    std::optional<PlayerCommand> Command{};  // written with its own members, "type" first
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("seq", self.Seq);
        io("catalogVersion", self.CatalogVersion);
        io("command", self.Command);
    }
};

// The answer of every route that reads or changes the city. Service failures such as "no_city"
// travel inside it as Ok false with an Error code.
struct CityReply {
    bool Ok = false;
    std::optional<std::string> Error{};
    int64_t ServerTime = 0;  // Unix ms; 1 or more feeds the server clock
    int32_t Version = 0;  // carried
    std::shared_ptr<const CitySnapshot> Snapshot{};  // the city after the request
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("ok", self.Ok);
        io("error", self.Error);
        io("serverTime", self.ServerTime);
        io("version", self.Version);
        io("snapshot", self.Snapshot);
    }
};

// The answer to one posted command.
struct CommandReply : CityReply {
    int64_t Seq = 0;  // carried
    bool Duplicate = false;  // carried
    std::optional<std::string> Reason{};  // the service's reason code for a refused command
    int32_t CatalogVersion = 0;  // carried
    // What the command caused, each event a raw JSON object. Read leniently: an element that is
    // not an object is dropped, because failing the read here, after the service has applied the
    // command, would make the client post it again and tell the player it is offline.
    std::vector<Engine::Json::Value> Events{};

    // The first "BuildingDeleted" event for the instance, or null (also when the reply is not ok
    // or the id is empty). Only string members match.
    const Engine::Json::Value* DeletionEvent(std::optional<std::string_view> instanceId) const;
    bool HasDeletionResult(std::optional<std::string_view> instanceId) const {
        return DeletionEvent(instanceId) != nullptr;
    }
    // The deletion event's "recovered" amounts. Never fails: the building is already gone, so a
    // malformed member gives what can be read (entries that are not 64-bit integers are skipped)
    // and anything else an empty map.
    Amounts RecoveredFromDeletion(std::optional<std::string_view> instanceId) const;

    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        CityReply::JsonFields(io, self);
        io("seq", self.Seq);
        io("duplicate", self.Duplicate);
        io("reason", self.Reason);
        io("catalogVersion", self.CatalogVersion);
        io("events", self.Events, Engine::Json::Rule::ObjectsOnly);
    }
};

}  // namespace Fernvale::Sdk
