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

// Turns signed minimum and maximum atomics on shared memory into calls of a compare-and-swap
// helper, for targets whose shared-memory atomics are unsigned only.
class SharedAtomicSignedCas {
public:
    static bool IsEnabled(IGpuAccessor& gpuAccessor, ShaderStage stage, TargetLanguage targetLanguage,
                          FeatureFlags usedFeatures);
    static IR::NodeCell* RunPass(TransformContext& context, IR::NodeCell* node);
};

} // namespace Shader::Translation::Transforms
