/*
 * Hands out ids from one atomic counter, starting at 1.
 */
#include "Engine/Render/GpuResource.h"

#include <atomic>

namespace Engine::Render {

uint64_t NextInstanceId() {
    static std::atomic<uint64_t> last{0};
    return ++last;
}

}  // namespace Engine::Render
