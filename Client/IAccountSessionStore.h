#pragma once
// Where the signed-in account's record is kept between runs.
#include <optional>
#include <string>

namespace Fernvale::Client {

class IAccountSessionStore {
public:
    virtual ~IAccountSessionStore() = default;
    // The saved JSON text; none when there is none or it cannot be read.
    virtual std::optional<std::string> Read() = 0;
    // True when the text was saved.
    virtual bool Write(const std::string& json) = 0;
    // True when no saved text remains.
    virtual bool Delete() = 0;
};

}  // namespace Fernvale::Client
