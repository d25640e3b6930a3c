#pragma once

#include "Graphics.Shader/IntermediateRepresentation/IoVariable.h"
#include "Graphics.Shader/IntermediateRepresentation/NodeCell.h"
#include "Graphics.Shader/IntermediateRepresentation/StorageKind.h"

#include <cstdint>

namespace Shader {
class IGpuAccessor;
} // namespace Shader

namespace Shader::IR {
class Operation;
} // namespace Shader::IR

namespace Shader::Translation {
class ResourceManager;
} // namespace Shader::Translation

namespace Shader::Translation::Transforms {

// What the vertex and geometry stages share when they run as compute shaders: the current output
// vertex lives in "local_vertex_data", each output at the word the reservations give it.
class VtgAsCompute {
public:
    // Rewrites a load or store of an output (the operation of the node) into local vertex data,
    // before the node. The last cell inserted, or null, with a log line, when the output has no
    // word of its own.
    static IR::NodeCell* RedirectOutput(ResourceManager& resourceManager, IGpuAccessor& gpuAccessor, IR::NodeCell* node,
                                        IR::Operation* operation);
    // Ends a stage's rewrite of the node: a load or store of an output goes to local vertex data,
    // and the operation goes once something stands in its place. last is the last cell the stage
    // inserted for it, null for none; the walk goes on from the cell returned.
    static IR::NodeCell* FinishNode(ResourceManager& resourceManager, IGpuAccessor& gpuAccessor, IR::NodeCell* node,
                                    IR::Operation* operation, IR::NodeCell* last);
    // Built-ins a compute shader has as they are, so their loads stay.
    static bool IsComputeInput(IR::IoVariable variable);
    // Logs a load or store ("input" or "output" side) that cannot be rewritten.
    static void LogInvalid(IGpuAccessor& gpuAccessor, const char* side, IR::IoVariable variable);
    // The word of the accessed variable and component in the reservations' table of that kind.
    static bool TryGetOffset(const ResourceManager& resourceManager, IR::Operation* operation,
                             IR::StorageKind storageKind, std::int32_t& offset);
};

} // namespace Shader::Translation::Transforms
