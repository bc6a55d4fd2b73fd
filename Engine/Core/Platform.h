#pragma once
// What kind of device the program runs on. Only Android and iOS change behaviour (headers the
// game service expects from phones); the desktop build answers Other.
namespace Engine {

enum class PlatformKind { Other, Android, IOS };

namespace Platform {
PlatformKind Kind();
void SetKindForTesting(PlatformKind kind);
void ResetKindForTesting();
}  // namespace Platform

}  // namespace Engine
