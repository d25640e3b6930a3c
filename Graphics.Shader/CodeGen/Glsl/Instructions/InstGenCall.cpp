#include "Graphics.Shader/CodeGen/Glsl/Instructions/InstGenCall.h"

#include "Common/Exception.h"
#include "Graphics.Shader/CodeGen/Glsl/CodeGenContext.h"
#include "Graphics.Shader/CodeGen/Glsl/OperandManager.h"
#include "Graphics.Shader/CodeGen/Glsl/TypeConversion.h"
#include "Graphics.Shader/StructuredIr/AstOperand.h"
#include "Graphics.Shader/StructuredIr/AstOperation.h"
#include "Graphics.Shader/StructuredIr/InstructionInfo.h"
#include "Graphics.Shader/StructuredIr/StructuredFunction.h"
#include "Graphics.Shader/Translation/HostCapabilities.h"

namespace Shader::CodeGen::Glsl::Instructions {

using IR::Instruction;
using StructuredIr::AstOperation;
using StructuredIr::IAstNode;
using StructuredIr::InstructionInfo;
using Translation::AggregateType;

namespace {

[[maybe_unused]] std::string SourceAt(CodeGenContext& context, IAstNode* source, AggregateType type) {
    AggregateType srcType = OperandManager::GetNodeDestType(context, source);
    return TypeConversion::ReinterpretCast(context, source, srcType, type);
}

[[maybe_unused]] std::string Src(CodeGenContext& context, const AstOperation& operation, std::int32_t index) {
    return SourceAt(context, operation.GetSource(index), InstructionInfo::GetSrcVarType(operation.Inst(), index));
}

} // namespace

std::string InstGenCall::Call(CodeGenContext& context, AstOperation& operation) {
    StructuredIr::AstOperand* id = operation.GetSource(0)->AsOperand();
    if (id == nullptr) {
        throw Common::InvalidCastException();
    }
    StructuredIr::StructuredFunction* function = context.GetFunction(id->Value());
    std::string args;
    for (std::int32_t i = 1; i < operation.SourcesCount(); i++) {
        if (i > 1) {
            args += ", ";
        }
        args += SourceAt(context, operation.GetSource(i), function->GetArgumentType(i - 1));
    }
    return context.GetFunctionName(id->Value()) + "(" + args + ")";
}

} // namespace Shader::CodeGen::Glsl::Instructions
