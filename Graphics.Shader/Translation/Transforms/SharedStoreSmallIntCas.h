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

// Turns 8- and 16-bit shared-memory stores into calls of a helper that merges the bits into their
// word with a compare-and-swap loop, so that neighbouring bytes written by other invocations survive.
class SharedStoreSmallIntCas {
public:
    static bool IsEnabled(IGpuAccessor& gpuAccessor, ShaderStage stage, TargetLanguage targetLanguage,
                          FeatureFlags usedFeatures);
    static IR::NodeCell* RunPass(TransformContext& context, IR::NodeCell* node);
};

} // namespace Shader::Translation::Transforms
