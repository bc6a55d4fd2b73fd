#pragma once
// Key-value player preferences kept in one JSON file. Changes stay in memory until Save, which
// writes the whole file atomically (a temporary file renamed over the old one).
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace Engine {

class Preferences {
public:
    explicit Preferences(std::filesystem::path file);

    // The process-wide preferences, in the user's data folder unless redirected.
    static Preferences& Shared();
    // Points the shared preferences at another file and reloads them (tests, alternative profiles).
    static void UseSharedFile(const std::filesystem::path& file);
    static std::filesystem::path DefaultFile();

    // A value of another type under the key reads as the default.
    int GetInt(std::string_view key, int defaultValue = 0) const;
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
    bool HasKey(std::string_view key) const;

    void SetInt(std::string_view key, int value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Writes the file; false (with a warning) when it cannot be written.
    bool Save();
    // Drops unsaved changes and reads the file again.
    void Reload();

    const std::filesystem::path& File() const { return file_; }

private:
    void LoadLocked();

    std::filesystem::path file_;
    mutable std::mutex mutex_;
    nlohmann::ordered_json values_ = nlohmann::ordered_json::object();
};

}  // namespace Engine
