#include "Graphics.Shader/CodeGen/Glsl/Instructions/InstGenBallot.h"

#include "Common/Exception.h"
#include "Graphics.Shader/CodeGen/Glsl/CodeGenContext.h"
#include "Graphics.Shader/CodeGen/Glsl/OperandManager.h"
#include "Graphics.Shader/CodeGen/Glsl/TypeConversion.h"
#include "Graphics.Shader/StructuredIr/AstOperand.h"
#include "Graphics.Shader/StructuredIr/AstOperation.h"
#include "Graphics.Shader/StructuredIr/InstructionInfo.h"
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

std::string InstGenBallot::Ballot(CodeGenContext& context, AstOperation& operation) {
    std::int32_t index = operation.Index();
    if (index < 0 || index > 3) {
        throw Common::IndexOutOfRangeException();
    }
    std::string value = Src(context, operation, 0);
    char component = "xyzw"[index];
    if (context.HostCapabilities().HasBallot) {
        return "unpackUint2x32(ballotARB(" + value + "))." + component;
    }
    return "subgroupBallot(" + value + ")." + component;
}

} // namespace Shader::CodeGen::Glsl::Instructions
