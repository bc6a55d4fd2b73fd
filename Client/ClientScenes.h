#pragma once
// The client's scenes, built in code: "MainMenu", the application's way in, and "World", the city.
namespace Fernvale::Client {

inline constexpr const char* MainMenuSceneName = "MainMenu";
inline constexpr const char* WorldSceneName = "World";

// Registers both scenes with the scene manager; refused like any registration of a name that is
// registered already.
void RegisterClientScenes();

}  // namespace Fernvale::Client
