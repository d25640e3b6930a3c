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

// Notes that a vertex shader reads the draw parameters (base vertex, base instance, draw index)
// from the words where the host keeps them in constant buffer 0, so that the host fills them.
class DrawParametersReplace {
public:
    static bool IsEnabled(IGpuAccessor& gpuAccessor, ShaderStage stage, TargetLanguage targetLanguage,
                          FeatureFlags usedFeatures);
    static IR::NodeCell* RunPass(TransformContext& context, IR::NodeCell* node);
};

} // namespace Shader::Translation::Transforms
