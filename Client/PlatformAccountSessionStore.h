#pragma once
// The platform's secure storage for the account record. On the desktop it is the Secret Service
// (the user's keyring, over the session bus); where none answers, nothing is kept, so a sign-in
// lasts until the app closes. The record, which holds the bearer token, is never written in the
// clear. Every failure is logged (never with the record) and answered with none or false.
// Main thread; the calls block while the keyring answers.
#include <memory>

#include "Client/IAccountSessionStore.h"

namespace Fernvale::Client {

class PlatformAccountSessionStore final : public IAccountSessionStore {
public:
    static const std::shared_ptr<PlatformAccountSessionStore>& Instance();

    std::optional<std::string> Read() override;
    bool Write(const std::string& json) override;
    bool Delete() override;
};

}  // namespace Fernvale::Client
