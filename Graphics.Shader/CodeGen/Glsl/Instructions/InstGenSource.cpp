/*
 * Turns a source node into GLSL text of a wanted type, as the other instruction generators here
 * need for their arguments. Src finds the type from the opcode and hands over to SourceAt, which
 * compares it with the node's own.
 */
#include "Graphics.Shader/CodeGen/Glsl/Instructions/InstGenSource.h"

#include "Graphics.Shader/CodeGen/Glsl/OperandManager.h"
#include "Graphics.Shader/CodeGen/Glsl/TypeConversion.h"
#include "Graphics.Shader/StructuredIr/AstOperation.h"
#include "Graphics.Shader/StructuredIr/InstructionInfo.h"

namespace Shader::CodeGen::Glsl::Instructions {

using StructuredIr::AstOperation;
using StructuredIr::IAstNode;
using StructuredIr::InstructionInfo;
using Translation::AggregateType;

// The node's own type has to be found first, because ReinterpretCast needs both ends of the
// conversion.
std::string SourceAt(CodeGenContext& context, IAstNode* source, AggregateType type) {
    AggregateType srcType = OperandManager::GetNodeDestType(context, source);
    return TypeConversion::ReinterpretCast(context, source, srcType, type);
}

std::string Src(CodeGenContext& context, const AstOperation& operation, std::int32_t index) {
    return SourceAt(context, operation.GetSource(index), InstructionInfo::GetSrcVarType(operation.Inst(), index));
}

} // namespace Shader::CodeGen::Glsl::Instructions
