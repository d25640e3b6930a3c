#pragma once

#include "Graphics.Shader/IntermediateRepresentation/NodeCell.h"
#include "Graphics.Shader/ShaderStage.h"
#include "Graphics.Shader/Translation/FeatureFlags.h"
#include "Graphics.Shader/Translation/TargetLanguage.h"

#include <cstdint>

namespace Shader {
class IGpuAccessor;
} // namespace Shader

namespace Shader::IR {
class Operand;
class Operation;
} // namespace Shader::IR

namespace Shader::Translation {
class ResourceManager;
struct TransformContext;
} // namespace Shader::Translation

namespace Shader::Translation::Transforms {

// Makes a vertex shader runnable as a compute shader, one invocation per vertex and instance:
// attributes are fetched from buffer textures, the draw's vertex, instance and base values come from
// "vb_info", and outputs live in the local memory "local_vertex_data" instead of output variables.
class VertexToCompute {
public:
    static bool IsEnabled(IGpuAccessor& gpuAccessor, ShaderStage stage, TargetLanguage targetLanguage,
                          FeatureFlags usedFeatures);
    static IR::NodeCell* RunPass(TransformContext& context, IR::NodeCell* node);

private:
    // Each inserts before the node and returns the last cell it inserted.
    static IR::NodeCell* GenerateBaseVertexLoad(ResourceManager& resourceManager, IR::NodeCell* node,
                                                IR::Operand* dest);
    static IR::NodeCell* GenerateBaseInstanceLoad(ResourceManager& resourceManager, IR::NodeCell* node,
                                                  IR::Operand* dest);
    static IR::NodeCell* GenerateVertexIndexLoad(ResourceManager& resourceManager, IR::NodeCell* node,
                                                 IR::Operand* dest);
    static IR::NodeCell* GenerateInstanceIndexLoad(ResourceManager& resourceManager, IR::NodeCell* node,
                                                   IR::Operand* dest);
    static IR::NodeCell* GenerateVertexIdVertexRateLoad(ResourceManager& resourceManager, IR::NodeCell* node,
                                                        IR::Operand* dest);
    static IR::NodeCell* GenerateVertexIdInstanceRateLoad(ResourceManager& resourceManager, IR::NodeCell* node,
                                                          IR::Operand* dest);
    static IR::NodeCell* GenerateInstanceIdLoad(IR::NodeCell* node, IR::Operand* dest);

    // The texel index of a component of the attribute at a location, inserted before the node.
    static IR::Operand* GenerateVertexOffset(ResourceManager& resourceManager, IR::NodeCell* node,
                                             std::int32_t location, std::int32_t component);

    // These insert after the node and return the last cell they inserted.
    static IR::NodeCell* CopySignExtendedNormalized(IR::NodeCell* node, std::int32_t bits, bool normalize,
                                                    IR::Operand* dest, IR::Operand* source);
    static IR::NodeCell* CopyMasked(ResourceManager& resourceManager, IR::NodeCell* node, std::int32_t location,
                                    std::int32_t component, IR::Operand* dest, IR::Operand* source);
};

} // namespace Shader::Translation::Transforms
