#pragma once

#include "Graphics.Shader/IntermediateRepresentation/NodeCell.h"
#include "Graphics.Shader/Translation/HelperFunctionName.h"

namespace Shader::Translation {
struct TransformContext;
} // namespace Shader::Translation

namespace Shader::Translation::Transforms {

// Replaces a shared-memory operation (memory id, offset, value) with a call of the helper that
// does it with a compare-and-swap loop on that memory; the call keeps the operation's result.
class SharedMemoryHelperCall {
public:
    // The call's cell, or the node itself when the memory is not known here (a memory id that is
    // not a constant): the operation then stays as it is.
    static IR::NodeCell* Replace(TransformContext& context, IR::NodeCell* node, HelperFunctionName name);
};

} // namespace Shader::Translation::Transforms
