/*
 * Prints a read of one 32-bit word of a subgroup ballot, the mask of invocations whose condition
 * holds, with the operation's index choosing the word.
 */
#include "Graphics.Shader/CodeGen/Glsl/Instructions/InstGenBallot.h"

#include "Common/Exception.h"
#include "Graphics.Shader/CodeGen/Glsl/CodeGenContext.h"
#include "Graphics.Shader/CodeGen/Glsl/Instructions/InstGenSource.h"
#include "Graphics.Shader/StructuredIr/AstOperand.h"
#include "Graphics.Shader/StructuredIr/AstOperation.h"
#include "Graphics.Shader/Translation/HostCapabilities.h"

namespace Shader::CodeGen::Glsl::Instructions {

using IR::Instruction;
using StructuredIr::AstOperation;

std::string InstGenBallot::Ballot(CodeGenContext& context, AstOperation& operation) {
    std::int32_t index = operation.Index();
    if (index < 0 || index > 3) {
        throw Common::IndexOutOfRangeException();
    }
    std::string value = Src(context, operation, 0);
    char component = "xyzw"[index];
    // ballotARB returns the mask as one 64-bit integer, so it is split into 32-bit words before a
    // component is selected; subgroupBallot already returns a uvec4.
    if (context.HostCapabilities().HasBallot) {
        return "unpackUint2x32(ballotARB(" + value + "))." + component;
    }
    return "subgroupBallot(" + value + ")." + component;
}

} // namespace Shader::CodeGen::Glsl::Instructions
