/*
 * Turns resource paths into files by searching a list of folders, newest overlay first and the
 * base folder last. The loaders go through Resolve, which checks the path and tries each folder in
 * turn, while List merges one folder's names across the whole search list. The root and overlays
 * are shared state behind a mutex, and searches work on a copy of them, so no disk access happens
 * under the lock.
 */
#include "Engine/Core/Resources.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "Engine/Core/Log.h"

#ifndef FV_RESOURCES_DIR
#define FV_RESOURCES_DIR "Resources"
#endif

namespace Engine::Resources {
namespace {

std::mutex mutex;
std::optional<std::filesystem::path> root;
std::vector<std::filesystem::path> overlays;  // newest last

// The empty entry comes first so that a name given with its extension is tried as it stands.
constexpr std::string_view extensions[] = {"", ".json", ".txt", ".css", ".png", ".glsl", ".bytes"};

// Builds the search order afresh on each call. With overlays A then B added, the result is B, A,
// base. Exactly one base folder is appended, so the list is never empty and Root can take its last
// element.
std::vector<std::filesystem::path> Folders() {
    std::lock_guard lock(mutex);
    std::vector<std::filesystem::path> folders(overlays.rbegin(), overlays.rend());
    if (root) {
        folders.push_back(*root);
    } else if (const char* env = std::getenv("FERNVALE_RESOURCES"); env && *env) {
        folders.emplace_back(env);
    } else {
        folders.emplace_back(FV_RESOURCES_DIR);
    }
    return folders;
}

}  // namespace

void SetRoot(const std::filesystem::path& folder) {
    std::lock_guard lock(mutex);
    root = folder;
}

std::filesystem::path Root() { return Folders().back(); }

void AddOverlay(const std::filesystem::path& folder) {
    std::lock_guard lock(mutex);
    overlays.push_back(folder);
}

void ClearOverlays() {
    std::lock_guard lock(mutex);
    overlays.clear();
}

bool IsSafePath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos ||
        path.find('\0') != std::string_view::npos)
        return false;
    size_t start = 0;
    // The <= lets the loop look at the empty segment after a trailing slash. For "a/b/", start
    // reaches 4, which equals the size, and the empty segment is refused; for "a/b" it reaches 4
    // with size 3 and the loop ends.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view segment = path.substr(start, end - start);
        if (segment.empty() || segment == "." || segment == "..") return false;
        start = end + 1;
    }
    return true;
}

std::optional<std::filesystem::path> Resolve(std::string_view resourcePath) {
    if (!IsSafePath(resourcePath)) {
        Log::Warning("Refused a resource path outside the resource folders.");
        return std::nullopt;
    }
    std::error_code ec;
    // Folders are the outer loop, so an overlay's "x.json" wins over a base file named exactly "x"
    // when "x" is asked for.
    for (const auto& folder : Folders()) {
        for (auto ext : extensions) {
            auto candidate = folder / (std::string(resourcePath) + std::string(ext));
            if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
        }
    }
    return std::nullopt;
}

std::optional<std::vector<uint8_t>> LoadBytes(std::string_view resourcePath) {
    auto file = Resolve(resourcePath);
    if (!file) return std::nullopt;
    std::ifstream in(*file, std::ios::binary);
    if (!in) return std::nullopt;
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::optional<std::string> LoadText(std::string_view resourcePath) {
    auto file = Resolve(resourcePath);
    if (!file) return std::nullopt;
    std::ifstream in(*file, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> List(std::string_view folder, std::string_view extension) {
    if (!IsSafePath(folder)) return {};
    std::map<std::string, std::string> byName;  // ordinal order of file names
    auto folders = Folders();
    std::error_code ec;
    // Shipped first, so overlays replace entries of the same name.
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
        auto dir = *it / std::string(folder);
        // An overlay need not contain every folder, so a missing one is passed over.
        if (!std::filesystem::is_directory(dir, ec)) continue;
        for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
            if (!entry.is_regular_file(ec)) continue;
            std::string name = entry.path().filename().string();
            if (name.size() < extension.size() || name.compare(name.size() - extension.size(), extension.size(), extension) != 0)
                continue;
            std::string stem = name.substr(0, name.size() - extension.size());
            // The value holds no root folder, so a name found in two places gives one entry, and
            // Resolve picks the folder at load time. For folder "Settings" and extension ".json",
            // the file "A.json" becomes "Settings/A".
            byName[name] = std::string(folder) + "/" + stem;
        }
    }
    std::vector<std::string> out;
    out.reserve(byName.size());
    for (auto& [name, path] : byName) out.push_back(path);
    return out;
}

}  // namespace Engine::Resources
