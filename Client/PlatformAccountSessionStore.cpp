#include "Client/PlatformAccountSessionStore.h"

#include <libsecret/secret.h>

#include <string_view>

#include "Engine/Core/Log.h"

namespace Fernvale::Client {
namespace {

constexpr const char* RecordAttribute = "record";
constexpr const char* RecordName = "session";
constexpr const char* ItemLabel = "Fernvale session";

// One item in the user's default collection, found by the schema and one fixed attribute.
const SecretSchema& Schema() {
    static const SecretSchema schema = [] {
        SecretSchema s{};
        s.name = "com.fernvale.client.AccountSession";
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0] = {RecordAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return schema;
}

// Logs and frees a failure; true when there was one.
bool Failed(GError* error, std::string_view warning) {
    if (error == nullptr) return false;
    Engine::Log::Warning(std::string(warning) + error->message);
    g_error_free(error);
    return true;
}

}  // namespace

const std::shared_ptr<PlatformAccountSessionStore>& PlatformAccountSessionStore::Instance() {
    static const auto instance = std::make_shared<PlatformAccountSessionStore>();
    return instance;
}

std::optional<std::string> PlatformAccountSessionStore::Read() {
    GError* error = nullptr;
    gchar* secret = secret_password_lookup_sync(&Schema(), nullptr, &error, RecordAttribute, RecordName, nullptr);
    if (Failed(error, "Couldn't read the saved Fernvale session: ") || secret == nullptr) return std::nullopt;
    std::string json(secret);
    secret_password_free(secret);  // wipes the secret's memory
    return json;
}

bool PlatformAccountSessionStore::Write(const std::string& json) {
    GError* error = nullptr;
    const gboolean stored = secret_password_store_sync(&Schema(), SECRET_COLLECTION_DEFAULT, ItemLabel, json.c_str(), nullptr,
                                                       &error, RecordAttribute, RecordName, nullptr);
    if (Failed(error, "Couldn't save the Fernvale session: ")) return false;
    return stored;
}

bool PlatformAccountSessionStore::Delete() {
    GError* error = nullptr;
    // False without an error only means there was nothing to remove.
    secret_password_clear_sync(&Schema(), nullptr, &error, RecordAttribute, RecordName, nullptr);
    return !Failed(error, "Couldn't remove the saved Fernvale session: ");
}

}  // namespace Fernvale::Client
