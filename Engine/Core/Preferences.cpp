/*
 * Keeps preferences as one JSON object in memory, guarded by a mutex, and moves it to and from a
 * file. Loading replaces the whole object, getters check the stored type before converting, and
 * setters change memory only. Save copies the text under the lock and does its disk work after
 * releasing it. The shared instance has a second mutex, which is taken before the instance's own.
 */
#include "Engine/Core/Preferences.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <system_error>

#include <unistd.h>

#include "Engine/Core/Log.h"

namespace Engine {
namespace {

std::mutex sharedMutex;
std::unique_ptr<Preferences> shared;

}  // namespace

Preferences::Preferences(std::filesystem::path file) : file_(std::move(file)) {
    std::lock_guard lock(mutex_);
    LoadLocked();
}

std::filesystem::path Preferences::DefaultFile() {
    std::filesystem::path base;
    // A variable that is set but empty counts as unset, so the next choice is tried.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::filesystem::path(home) / ".local" / "share";
    } else {
        base = std::filesystem::temp_directory_path();
    }
    return base / "fernvale" / "preferences.json";
}

Preferences& Preferences::Shared() {
    std::lock_guard lock(sharedMutex);
    if (!shared) shared = std::make_unique<Preferences>(DefaultFile());
    return *shared;
}

void Preferences::UseSharedFile(const std::filesystem::path& file) {
    std::lock_guard lock(sharedMutex);
    if (!shared) {
        shared = std::make_unique<Preferences>(file);
        return;
    }
    // The existing object is redirected in place because callers may still hold the reference
    // Shared gave them. Its own lock holds off getters and setters until the new values are in.
    std::lock_guard inner(shared->mutex_);
    shared->file_ = file;
    shared->LoadLocked();
}

// The caller must hold mutex_. Starting from an empty object means that each early return below
// leaves usable, empty preferences; a missing file is normal and gives no warning.
void Preferences::LoadLocked() {
    values_ = nlohmann::ordered_json::object();
    std::error_code ec;
    if (!std::filesystem::exists(file_, ec)) return;
    std::ifstream in(file_, std::ios::binary);
    if (!in) {
        Log::Warning("Preferences could not be read; starting with none.");
        return;
    }
    std::stringstream text;
    text << in.rdbuf();
    // The false argument turns off exceptions, so bad text comes back as a discarded value. Valid
    // JSON such as [1] is refused too, because key lookups need an object.
    auto parsed = nlohmann::ordered_json::parse(text.str(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        Log::Warning("Preferences file is corrupt; starting with none.");
        return;
    }
    values_ = std::move(parsed);
}

void Preferences::Reload() {
    std::lock_guard lock(mutex_);
    LoadLocked();
}

int Preferences::GetInt(std::string_view key, int defaultValue) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end() || !it->is_number_integer()) return defaultValue;
    // The parser stores non-negative numbers as unsigned, so a 5 from SetInt is signed in memory
    // but unsigned after a reload. Both forms need a range check: 3000000000 does not fit a 32-bit
    // int and reads as the default.
    if (it->is_number_unsigned()) {
        auto v = it->get<uint64_t>();
        return v <= static_cast<uint64_t>(std::numeric_limits<int>::max()) ? static_cast<int>(v) : defaultValue;
    }
    auto v = it->get<int64_t>();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return defaultValue;
    return static_cast<int>(v);
}

float Preferences::GetFloat(std::string_view key, float defaultValue) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    // An integer does not pass: 5 typed into the file gives the default. SetFloat stores a double,
    // which is written as 5.0 and so still reads back after a reload.
    if (it == values_.end() || !it->is_number_float()) return defaultValue;
    // A hand-edited file may hold a number no float can take; converting it would be undefined.
    const double value = it->get<double>();
    if (!(std::fabs(value) <= std::numeric_limits<float>::max())) return defaultValue;
    return static_cast<float>(value);
}

std::string Preferences::GetString(std::string_view key, std::string_view defaultValue) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end() || !it->is_string()) return std::string(defaultValue);
    return it->get<std::string>();
}

bool Preferences::HasKey(std::string_view key) const {
    std::lock_guard lock(mutex_);
    return values_.contains(key);
}

void Preferences::SetInt(std::string_view key, int value) {
    std::lock_guard lock(mutex_);
    values_[std::string(key)] = value;
}

void Preferences::SetFloat(std::string_view key, float value) {
    std::lock_guard lock(mutex_);
    // JSON has no NaN or infinity; such a value is not kept.
    if (!std::isfinite(value)) {
        values_.erase(std::string(key));
        return;
    }
    values_[std::string(key)] = static_cast<double>(value);
}

void Preferences::SetString(std::string_view key, std::string_view value) {
    std::lock_guard lock(mutex_);
    values_[std::string(key)] = std::string(value);
}

void Preferences::DeleteKey(std::string_view key) {
    std::lock_guard lock(mutex_);
    values_.erase(std::string(key));
}

void Preferences::DeleteAll() {
    std::lock_guard lock(mutex_);
    values_ = nlohmann::ordered_json::object();
}

bool Preferences::Save() {
    std::string text;
    std::filesystem::path file;
    {
        std::lock_guard lock(mutex_);
        // Invalid UTF-8 in a stored string would make dump throw; the replace handler writes
        // U+FFFD instead.
        text = values_.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
        file = file_;
    }
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    auto temp = file;
    // The temporary file sits beside the target so that the rename stays on one file system, and
    // the process id keeps two processes from sharing it.
    temp += ".tmp" + std::to_string(::getpid());
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text << '\n';
        // Buffered write errors, such as a full disk, may show only after the flush.
        out.flush();
        if (!out) {
            Log::Warning("Preferences could not be saved.");
            std::filesystem::remove(temp, ec);
            return false;
        }
    }
    std::filesystem::rename(temp, file, ec);
    if (ec) {
        Log::Warning("Preferences could not be saved.");
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

}  // namespace Engine
