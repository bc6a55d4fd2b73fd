// The command queue with its predictions, and the periodic refresh.
#include <exception>
#include <stdexcept>
#include <utility>

#include "Client/Session/CitySession.h"
#include "Engine/Async/Async.h"
#include "Engine/Core/Log.h"

namespace Fernvale::Client {

using Engine::Task;
using Sdk::CommandReply;
using Sdk::Reply;

namespace {

// Only Reason is filled in: ReasonOf reports a non-empty reason whatever Ok says, so the text
// alone marks the refusal.
Reply<CommandReply> Refusal(const char* reason) {
    auto reply = std::make_shared<CommandReply>();
    reply->Reason = reason;
    return reply;
}

bool IsSet(const std::optional<std::string>& text) { return text && !text->empty(); }

}  // namespace

// Predictions edit their snapshot in place, so they are given a fork and never the confirmed
// snapshot itself.
std::shared_ptr<Sdk::CitySnapshot> CitySession::Fork(const Sdk::CitySnapshot& snapshot) {
    // Placements, jobs and stocks are held by value, so the copy owns every one of them.
    return std::make_shared<Sdk::CitySnapshot>(snapshot);
}

// Turns a reply into Send's answer, where no value means accepted. A missing reply counts as a
// failure, and a reply with Ok set but a non-empty Reason still counts as a refusal.
std::optional<std::string> CitySession::ReasonOf(const Reply<CommandReply>& reply) {
    if (!reply) return FailedReason;
    if (reply->Ok && !IsSet(reply->Reason)) return std::nullopt;
    // A refusal never answers the empty text, which callers take for acceptance.
    if (IsSet(reply->Reason)) return reply->Reason;
    if (IsSet(reply->Error)) return reply->Error;
    return FailedReason;
}

// Not a coroutine: the command is queued and its prediction shown before this returns, while the
// returned task completes later, when Pump or AnswerQueuedOffline answers the entry. A read-only
// or unready session gives a finished refusal and queues nothing.
Task<Reply<CommandReply>> CitySession::SendWithReply(Sdk::PlayerCommand command, Prediction predict) {
    if (ReadOnly()) return Task<Reply<CommandReply>>::FromResult(Refusal(ReadOnlyReason));
    if (!ready_ || destroyed_) return Task<Reply<CommandReply>>::FromResult(Refusal(NotReadyReason));
    auto entry = std::make_shared<PendingCommand>(PendingCommand{std::move(command), std::move(predict), {}});
    Task<Reply<CommandReply>> answer = entry->Answer.GetTask();
    pending_.push_back(entry);
    // RunRefresh notes this count before its read and checks it afterwards, so a command sent
    // meanwhile can be detected.
    ++commandsSent_;
    if (entry->Predict) {
        // With nothing queued behind it, Pump leaves snapshot_ and confirmed_ pointing at one
        // object; predicting without a fork would alter the confirmed state too.
        std::shared_ptr<Sdk::CitySnapshot> fork = Fork(*snapshot_);
        entry->Predict(*fork);
        snapshot_ = std::move(fork);
        Present();
    }
    // A running pump reaches the new entry in its own loop; a second one would send the same head
    // twice.
    if (!pumping_) Engine::Spawn(Pump(shared_from_this()), "Command pump");
    return answer;
}

Task<std::optional<std::string>> CitySession::Send(Sdk::PlayerCommand command, Prediction predict) {
    return MapSend(SendWithReply(std::move(command), std::move(predict)));
}

Task<std::optional<std::string>> CitySession::MapSend(Task<Reply<CommandReply>> sending) {
    Reply<CommandReply> reply = co_await sending;
    co_return ReasonOf(reply);
}

// Delivers the queue one command at a time, in order. The head stays in pending_ while it is in
// flight, and self, held by value, keeps the session alive across the awaits.
Task<void> CitySession::Pump(std::shared_ptr<CitySession> self) {
    self->pumping_ = true;
    Engine::Finally idle([&self] { self->pumping_ = false; });
    while (!self->pending_.empty()) {
        // A shared copy, so the entry outlives its removal from the queue.
        const std::shared_ptr<PendingCommand> entry = self->pending_.front();
        // Whatever happens to this frame, the caller hears of its command.
        Engine::Finally answered([&entry] { entry->Answer.TrySetValue(Refusal(OfflineReason)); });
        Reply<CommandReply> reply;
        try {
            Task<Reply<CommandReply>> delivery = SendQueuedCommand(self, entry->Command);
            reply = co_await delivery;
        } catch (const std::exception& e) {
            if (!self->destroyed_) Engine::Log::Warning(std::string("Command failed: ") + e.what());
            // A failed delivery becomes an ordinary refusal, so the loop goes on to the next
            // command.
            reply = Refusal(OfflineReason);
        }
        // After destruction the caller is still answered, but the snapshots and the views are left
        // alone.
        if (self->destroyed_) {
            entry->Answer.TrySetValue(reply);
            co_return;
        }
        // Without a snapshot in the reply the old confirmed state stands, and rebuilding from it
        // below drops this command's prediction.
        if (reply && reply->Snapshot) self->confirmed_ = reply->Snapshot;
        // The queue can change during the await, so the entry is removed only if it is still the
        // head.
        if (!self->pending_.empty() && self->pending_.front() == entry) self->pending_.pop_front();
        SnapshotPtr basis = self->confirmed_;
        // Replays what is still waiting. With A, B and C queued and A just answered, the shown
        // city becomes the confirmed one plus the predictions of B and C.
        if (!self->pending_.empty() && self->confirmed_) {
            std::shared_ptr<Sdk::CitySnapshot> fork = Fork(*self->confirmed_);
            for (const auto& queued : self->pending_)
                if (queued->Predict) queued->Predict(*fork);
            basis = std::move(fork);
        }
        self->snapshot_ = std::move(basis);
        self->Present();
        self->PutOffRefresh();
        // Answered last, so the caller finds the new snapshot already in place; the guard above
        // then has nothing left to set.
        entry->Answer.TrySetValue(reply);
    }
}

Task<Reply<CommandReply>> CitySession::SendQueuedCommand(std::shared_ptr<CitySession> self, Sdk::PlayerCommand command) {
    // Set when an earlier command's outcome is unknown. The city is read again first, and if that
    // fails the throw reaches Pump before this command is sent.
    if (self->commandSyncNeeded_) {
        Task<Reply<Sdk::CityReply>> read = self->client_->GetCityAsync();
        Reply<Sdk::CityReply> city = co_await read;
        if (self->destroyed_) throw Engine::OperationCanceled();
        if (!city || !city->Ok || !city->Snapshot) throw std::runtime_error("Couldn't synchronize the city's commands.");
        self->confirmed_ = city->Snapshot;
        self->commandSyncNeeded_ = false;
    }
    const Sdk::CommandEnvelope envelope = self->client_->Envelope(std::move(command), self->catalog_->Version);
    // Raised before sending and lowered only by a reply with a snapshot, so a throw, a destroyed
    // session or a bare reply makes the next command synchronize first.
    self->commandSyncNeeded_ = true;
    Reply<CommandReply> reply;
    bool again = false;
    try {
        Task<Reply<CommandReply>> post = self->client_->SendCommandAsync(envelope);
        reply = co_await post;
    } catch (const Sdk::FernvaleAuthException&) {
        // An authentication failure skips the retry that other exceptions get.
        throw;
    } catch (...) {
        // C++ forbids co_await inside a handler, so the second attempt waits until after it. If
        // that one throws too, the exception goes to Pump.
        again = true;
    }
    if (again) {
        // The same envelope: one command never travels under two numbers.
        if (self->destroyed_) throw Engine::OperationCanceled();
        Task<Reply<CommandReply>> post = self->client_->SendCommandAsync(envelope);
        reply = co_await post;
    }
    if (self->destroyed_) co_return reply;
    if (reply && reply->Snapshot) self->commandSyncNeeded_ = false;
    co_return reply;
}

// Works from the newest entry back. With three queued and the pump running, the last two are
// refused and one remains; with no pump, all three are refused.
void CitySession::AnswerQueuedOffline() {
    // The head is in flight: its delivery, cancelled with the client, answers it.
    while (pending_.size() > (pumping_ ? 1u : 0u)) {
        pending_.back()->Answer.TrySetValue(Refusal(OfflineReason));
        pending_.pop_back();
    }
}

void CitySession::Refresh() {
    if (destroyed_ || !client_) return;
    Engine::Spawn(RunRefresh(shared_from_this()), "City refresh");
}

Task<void> CitySession::RunRefresh(std::shared_ptr<CitySession> self) {
    self->refreshing_ = true;
    // Runs on each way out, including failure, so the next refresh is put off again unless the
    // session is destroyed.
    Engine::Finally done([&self] {
        self->refreshing_ = false;
        if (!self->destroyed_) self->PutOffRefresh();
    });
    // Both are taken before the read: a reply requested before a command or a change of view must
    // not replace what is shown now.
    const int32_t sent = self->commandsSent_;
    const int32_t generation = self->viewGeneration_;
    Reply<Sdk::CityReply> reply;
    try {
        Task<Reply<Sdk::CityReply>> read = self->client_->GetCityAsync();
        reply = co_await read;
    } catch (const std::exception& e) {
        if (!self->destroyed_) Engine::Log::Warning(std::string("City refresh failed: ") + e.what());
        co_return;
    }
    if (self->destroyed_) co_return;
    if (!reply || !reply->Ok || !reply->Snapshot || !self->Unchanged(sent, generation)) co_return;
    self->Adopt(reply->Snapshot);
    Engine::Spawn(RefreshTimerShipments(self), "Timer shipments");
}

}  // namespace Fernvale::Client
