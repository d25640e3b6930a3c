#pragma once

#include "Graphics.Shader/IntermediateRepresentation/NodeCell.h"
#include "Graphics.Shader/ShaderStage.h"
#include "Graphics.Shader/Translation/FeatureFlags.h"
#include "Graphics.Shader/Translation/TargetLanguage.h"

namespace Shader {
class IGpuAccessor;
} // namespace Shader

namespace Shader::Translation {
struct TransformContext;
} // namespace Shader::Translation

namespace Shader::Translation::Transforms {

// Turns the warp shuffles into calls of helpers that apply Maxwell's clamp and segment rules and
// report whether the source lane was in range.
class ShufflePass {
public:
    static bool IsEnabled(IGpuAccessor& gpuAccessor, ShaderStage stage, TargetLanguage targetLanguage,
                          FeatureFlags usedFeatures);
    static IR::NodeCell* RunPass(TransformContext& context, IR::NodeCell* node);
};

} // namespace Shader::Translation::Transforms
