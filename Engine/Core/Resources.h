#pragma once
// Assets loaded by resource path, such as "Settings/ConnectionSettings": overlay folders first
// (the newest added wins), then the shipped Resources folder. A missing resource is an ordinary
// result; a path that would leave its folder is treated as missing.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine::Resources {

// The shipped folder; by default the build's Resources folder, or $FERNVALE_RESOURCES when set.
void SetRoot(const std::filesystem::path& folder);
std::filesystem::path Root();
void AddOverlay(const std::filesystem::path& folder);
void ClearOverlays();

// True when the path is relative, free of "." and ".." segments, back slashes and empty segments.
bool IsSafePath(std::string_view resourcePath);

// The file for a resource path, trying the name as given and then with the usual extensions.
std::optional<std::filesystem::path> Resolve(std::string_view resourcePath);
std::optional<std::string> LoadText(std::string_view resourcePath);
std::optional<std::vector<uint8_t>> LoadBytes(std::string_view resourcePath);

// Resource paths of the files directly in a folder whose name ends with the extension, in ordinal
// order of their names; entries of overlays replace shipped ones of the same name.
std::vector<std::string> List(std::string_view folder, std::string_view extension);

}  // namespace Engine::Resources
