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

// On hosts with reduced precision, keeps the add under a reciprocal 1 / (x + c) exact: fused or
// relaxed there, the result can jump far enough to break comparisons the game relies on.
class ForcePreciseEnable {
public:
    static bool IsEnabled(IGpuAccessor& gpuAccessor, ShaderStage stage, TargetLanguage targetLanguage,
                          FeatureFlags usedFeatures);
    static IR::NodeCell* RunPass(TransformContext& context, IR::NodeCell* node);
};

} // namespace Shader::Translation::Transforms
