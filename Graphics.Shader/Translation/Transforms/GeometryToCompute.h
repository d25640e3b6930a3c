#pragma once

#include "Graphics.Shader/IntermediateRepresentation/NodeCell.h"
#include "Graphics.Shader/IntermediateRepresentation/StorageKind.h"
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
class ShaderDefinitions;
struct TransformContext;
} // namespace Shader::Translation

namespace Shader::Translation::Transforms {

// Makes a geometry shader runnable as a compute shader, one invocation per input primitive,
// instance and geometry invocation: inputs come from the buffer the vertex stage wrote as a compute
// shader, the current output vertex lives in "local_vertex_data", and every emitted vertex is
// appended to the geometry vertex output buffer and its number to the index output buffer.
class GeometryToCompute {
public:
    static bool IsEnabled(IGpuAccessor& gpuAccessor, ShaderStage stage, TargetLanguage targetLanguage,
                          FeatureFlags usedFeatures);
    static IR::NodeCell* RunPass(TransformContext& context, IR::NodeCell* node);

private:
    // All insert before the node; the cell results are the last cell inserted.
    static IR::NodeCell* GenerateEmitVertex(const ShaderDefinitions& definitions, ResourceManager& resourceManager,
                                            IR::NodeCell* node);
    static IR::NodeCell* GenerateEndPrimitive(const ShaderDefinitions& definitions, ResourceManager& resourceManager,
                                              IR::NodeCell* node);
    static IR::Operand* GenerateBaseOffset(ResourceManager& resourceManager, IR::NodeCell* node, std::uint32_t stride,
                                           std::int32_t threadsPerInputPrimitive);
    // The memory's value before the increment.
    static IR::Operand* IncrementLocalMemory(IR::NodeCell* node, std::int32_t memoryId);
    static IR::Operand* GenerateVertexOffset(ResourceManager& resourceManager, IR::NodeCell* node,
                                             std::int32_t elementOffset, IR::Operand* vertexInPrimitive);
    static IR::NodeCell* GeneratePrimitiveId(ResourceManager& resourceManager, IR::NodeCell* node, IR::Operand* dest);
    static IR::NodeCell* GenerateInvocationId(IR::NodeCell* node, IR::Operand* dest);
};

} // namespace Shader::Translation::Transforms
