#pragma once
// A store whose answers a test sets, and which records what it was asked.
#include <optional>
#include <string>
#include <vector>

#include "Client/IAccountSessionStore.h"

namespace Fernvale::Testing {

class ScriptedStore final : public Client::IAccountSessionStore {
public:
    std::optional<std::string> saved;  // what Read answers
    bool writeSucceeds = true;
    bool deleteSucceeds = true;
    std::vector<std::string> writes;
    int deletes = 0;

    std::optional<std::string> Read() override { return saved; }
    bool Write(const std::string& json) override {
        writes.push_back(json);
        if (writeSucceeds) saved = json;
        return writeSucceeds;
    }
    bool Delete() override {
        ++deletes;
        if (deleteSucceeds) saved.reset();
        return deleteSucceeds;
    }
};

}  // namespace Fernvale::Testing
