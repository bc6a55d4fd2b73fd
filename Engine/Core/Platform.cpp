/*
 * Answers which kind of device the program runs on from one atomic value, which starts as the kind
 * the build targets and which tests can override and restore.
 */
#include "Engine/Core/Platform.h"

#include <atomic>

namespace Engine::Platform {
namespace {

constexpr PlatformKind Native() {
#if defined(__ANDROID__)
    return PlatformKind::Android;
#elif defined(__APPLE__) && defined(TARGET_OS_IOS) && TARGET_OS_IOS
    return PlatformKind::IOS;
#else
    return PlatformKind::Other;
#endif
}

std::atomic<PlatformKind> kind{Native()};

}  // namespace

PlatformKind Kind() { return kind.load(); }
void SetKindForTesting(PlatformKind k) { kind.store(k); }
void ResetKindForTesting() { kind.store(Native()); }

}  // namespace Engine::Platform
