/*
 * Finds a building's deletion among a reply's raw JSON events, then reads the returned amounts
 * from that event; missing or mistyped members count as absent.
 */
#include "Sdk/CommandRecords.h"

namespace Fernvale::Sdk {
namespace {

bool StringMemberEquals(const Engine::Json::Value& object, std::string_view key, std::string_view expected) {
    const Engine::Json::Value* member = Engine::Json::Member(object, key);
    const std::string* text = member ? Engine::Json::AsString(*member) : nullptr;
    return text && *text == expected;
}

}  // namespace

// The result points into Events, so it must not outlive this reply or a change to that list.
const Engine::Json::Value* CommandReply::DeletionEvent(std::optional<std::string_view> instanceId) const {
    if (!Ok || !instanceId || instanceId->empty()) return nullptr;
    for (const Engine::Json::Value& event : Events)
        if (StringMemberEquals(event, "type", "BuildingDeleted") && StringMemberEquals(event, "instanceId", *instanceId))
            return &event;
    return nullptr;
}

Amounts CommandReply::RecoveredFromDeletion(std::optional<std::string_view> instanceId) const {
    Amounts recovered;
    const Engine::Json::Value* event = DeletionEvent(instanceId);
    const Engine::Json::Value* amounts = event ? Engine::Json::Member(*event, "recovered") : nullptr;
    if (amounts && amounts->is_object())
        for (const auto& [resource, amount] : amounts->items())
            if (const auto milli = Engine::Json::AsInt64(amount)) recovered.Add(resource, *milli);
    return recovered;
}

}  // namespace Fernvale::Sdk
