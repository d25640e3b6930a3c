/*
 * Prints a call to another function of the program, taking the function's id from the first source
 * and the arguments from the rest.
 */
#include "Graphics.Shader/CodeGen/Glsl/Instructions/InstGenCall.h"

#include "Common/Exception.h"
#include "Graphics.Shader/CodeGen/Glsl/CodeGenContext.h"
#include "Graphics.Shader/CodeGen/Glsl/Instructions/InstGenSource.h"
#include "Graphics.Shader/StructuredIr/AstOperand.h"
#include "Graphics.Shader/StructuredIr/AstOperation.h"
#include "Graphics.Shader/StructuredIr/StructuredFunction.h"
#include "Graphics.Shader/Translation/HostCapabilities.h"

namespace Shader::CodeGen::Glsl::Instructions {

using IR::Instruction;
using StructuredIr::AstOperation;

std::string InstGenCall::Call(CodeGenContext& context, AstOperation& operation) {
    StructuredIr::AstOperand* id = operation.GetSource(0)->AsOperand();
    if (id == nullptr) {
        throw Common::InvalidCastException();
    }
    StructuredIr::StructuredFunction* function = context.GetFunction(id->Value());
    std::string args;
    // Source i fills parameter i - 1 and is printed in that parameter's type, so sources 1 and 2
    // give name(a, b). An operation with only the id gives name().
    for (std::int32_t i = 1; i < operation.SourcesCount(); i++) {
        if (i > 1) {
            args += ", ";
        }
        args += SourceAt(context, operation.GetSource(i), function->GetArgumentType(i - 1));
    }
    return context.GetFunctionName(id->Value()) + "(" + args + ")";
}

} // namespace Shader::CodeGen::Glsl::Instructions
