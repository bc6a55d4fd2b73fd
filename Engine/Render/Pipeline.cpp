/*
 * Holds the one shared settings object, built on first use.
 */
#include "Engine/Render/Pipeline.h"

namespace Engine::Render {

PipelineSettings& Pipeline::Settings() {
    static PipelineSettings settings;
    return settings;
}

}  // namespace Engine::Render
