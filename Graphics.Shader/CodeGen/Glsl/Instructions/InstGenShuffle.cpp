/*
 * Renders a read of another invocation's value, choosing between the ARB ballot built-in and the
 * subgroup one by host capability.
 */
#include "Graphics.Shader/CodeGen/Glsl/Instructions/InstGenShuffle.h"

#include "Common/Exception.h"
#include "Graphics.Shader/CodeGen/Glsl/CodeGenContext.h"
#include "Graphics.Shader/CodeGen/Glsl/Instructions/InstGenSource.h"
#include "Graphics.Shader/StructuredIr/AstOperand.h"
#include "Graphics.Shader/StructuredIr/AstOperation.h"
#include "Graphics.Shader/Translation/HostCapabilities.h"

namespace Shader::CodeGen::Glsl::Instructions {

using IR::Instruction;
using StructuredIr::AstOperation;
using Translation::AggregateType;

// Both types are fixed here rather than taken from the opcode's signature: the value is read as a
// 32-bit float and the invocation index as unsigned, whatever types the source nodes have.
std::string InstGenShuffle::Shuffle(CodeGenContext& context, AstOperation& operation) {
    std::string value = SourceAt(context, operation.GetSource(0), AggregateType::FP32);
    std::string index = SourceAt(context, operation.GetSource(1), AggregateType::U32);
    if (context.HostCapabilities().HasBallot) {
        return "readInvocationARB(" + value + ", " + index + ")";
    }
    return "subgroupShuffle(" + value + ", " + index + ")";
}

} // namespace Shader::CodeGen::Glsl::Instructions
