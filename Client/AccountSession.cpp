/*
 * Holds the account in static members and mirrors it as a JSON record in a store. SignIn fills
 * memory and then saves through Persist; Reset chooses the store and loads through Restore; Clear
 * empties both. Token, address and e-mail are set and dropped together, while the message has its
 * own life and is never saved.
 */
#include "Client/AccountSession.h"

#include <exception>
#include <utility>

#include "Client/PlatformAccountSessionStore.h"
#include "Engine/Core/Exceptions.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Utf8.h"
#include "Engine/Json/Json.h"
#include "Sdk/FernvaleAuthClient.h"

namespace Fernvale::Client {

using Engine::Net::Uri;
using Sdk::FernvaleAuthClient;

// The saved record; its keys and their order are the stored format.
struct AccountSession::StoredAccountSession {
    static constexpr int32_t CurrentVersion = 1;

    // The default differs from CurrentVersion, so a record whose version was never filled in is
    // rejected by Restore.
    int32_t Version = 0;
    std::optional<std::string> Token;
    std::optional<std::string> Email;
    std::optional<std::string> BaseUrl;

    // Self is deduced, so one field list serves both the const record that Persist writes and the
    // mutable one that Restore fills.
    template <class Io, class Self>
    static void JsonFields(Io& io, Self& self) {
        io("Version", self.Version);
        io("Token", self.Token);
        io("Email", self.Email);
        io("BaseUrl", self.BaseUrl);
    }
};

namespace {

bool IsBlank(const std::optional<std::string>& text) { return !text || Engine::Utf8::IsNullOrWhiteSpace(*text); }

IAccountSessionStore& StoreOrPlatform(std::shared_ptr<IAccountSessionStore>& store) {
    // Falls back to the platform's store when none is set, so Clear and SignIn work before any
    // Reset, and a null store passed to Reset is replaced.
    if (!store) store = PlatformAccountSessionStore::Instance();
    return *store;
}

}  // namespace

void AccountSession::Reset() { Reset(PlatformAccountSessionStore::Instance()); }

void AccountSession::Reset(std::shared_ptr<IAccountSessionStore> store) {
    // The store has to be in place before Restore, which reads through it. Memory is emptied first
    // because an absent record makes Restore return without touching it.
    store_ = std::move(store);
    ResetMemory();
    Restore();
    message_.reset();
}

void AccountSession::SignIn(const Sdk::AuthReply& reply, const Uri& baseUrl) {
    if (!FernvaleAuthClient::IsValidSessionToken(reply.Token) || !reply.User || reply.User->Id <= 0 || IsBlank(reply.User->Email))
        throw Engine::ArgumentException("A valid signed-in account is required.", "reply");
    // Normalising may throw, so it comes before the first assignment and a refused address leaves
    // the old account whole.
    Uri normalized = FernvaleAuthClient::NormalizeBaseUrl(baseUrl);
    token_ = *reply.Token;
    email_ = *reply.User->Email;
    baseUrl_ = std::move(normalized);
    message_.reset();
    Persist();
}

std::optional<std::string> AccountSession::TokenFor(const Uri& baseUrl) {
    // The signed-in test must come first: it guards the dereference of baseUrl_.
    if (!IsSignedIn() || *baseUrl_ != FernvaleAuthClient::NormalizeBaseUrl(baseUrl)) return std::nullopt;
    return token_;
}

void AccountSession::Clear(std::optional<std::string> reason) {
    // Memory goes first, so the account is gone from this process even when the store fails to
    // delete.
    ResetMemory();
    message_ = std::move(reason);
    if (!StoreOrPlatform(store_).Delete()) Engine::Log::Warning("Couldn't remove the saved Fernvale session from secure storage.");
}

std::optional<std::string> AccountSession::ConsumeMessage() { return std::exchange(message_, std::nullopt); }

void AccountSession::Persist() {
    // Needs baseUrl_ to be set; SignIn, the only caller, has just done so.
    const StoredAccountSession record{StoredAccountSession::CurrentVersion, token_, email_, baseUrl_->ToString()};
    if (!StoreOrPlatform(store_).Write(Engine::Json::WriteText(record)))
        Engine::Log::Warning("Couldn't save the Fernvale session in secure storage; this sign-in will last until the app closes.");
}

void AccountSession::Restore() {
    IAccountSessionStore& store = StoreOrPlatform(store_);
    const std::optional<std::string> text = store.Read();
    if (!text || text->empty()) return;
    // Every failure below names the problem, never the text it found: the text holds the token.
    try {
        const auto record = Engine::Json::ReadText<StoredAccountSession>(*text);
        const std::optional<Uri> address = record.BaseUrl ? Uri::TryParse(*record.BaseUrl) : std::nullopt;
        if (record.Version != StoredAccountSession::CurrentVersion || !FernvaleAuthClient::IsValidSessionToken(record.Token) ||
            IsBlank(record.Email) || !address)
            throw Engine::FormatException("The saved account session is invalid.");
        Uri normalized = FernvaleAuthClient::NormalizeBaseUrl(*address);
        token_ = record.Token;
        email_ = record.Email;
        baseUrl_ = std::move(normalized);
    } catch (const std::exception& e) {
        // An unusable record is deleted as well as ignored, and the player simply starts signed
        // out.
        ResetMemory();
        store.Delete();
        Engine::Log::Warning(std::string("Discarded an invalid saved Fernvale session: ") + e.what());
    }
}

void AccountSession::ResetMemory() {
    token_.reset();
    email_.reset();
    baseUrl_.reset();
}

}  // namespace Fernvale::Client
