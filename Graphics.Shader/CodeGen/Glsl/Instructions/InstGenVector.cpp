/*
 * Renders the reading of one vector component, as a swizzle when the index is a constant and as a
 * subscript when it is known only at run time.
 */
#include "Graphics.Shader/CodeGen/Glsl/Instructions/InstGenVector.h"

#include "Common/Exception.h"
#include "Graphics.Shader/CodeGen/Glsl/CodeGenContext.h"
#include "Graphics.Shader/CodeGen/Glsl/Instructions/InstGenSource.h"
#include "Graphics.Shader/CodeGen/Glsl/OperandManager.h"
#include "Graphics.Shader/StructuredIr/AstOperand.h"
#include "Graphics.Shader/StructuredIr/AstOperation.h"
#include "Graphics.Shader/StructuredIr/InstructionInfo.h"
#include "Graphics.Shader/Translation/HostCapabilities.h"

namespace Shader::CodeGen::Glsl::Instructions {

using IR::Instruction;
using StructuredIr::AstOperation;
using StructuredIr::IAstNode;
using StructuredIr::InstructionInfo;

std::string InstGenVector::VectorExtract(CodeGenContext& context, AstOperation& operation) {
    IAstNode* vector = operation.GetSource(0);
    // Asking for the node's own type leaves the vector as it is, with no reinterpretation.
    std::string vectorText = SourceAt(context, vector, OperandManager::GetNodeDestType(context, vector));
    IAstNode* indexNode = operation.GetSource(1);
    StructuredIr::AstOperand* index = indexNode->AsOperand();
    // AsOperand gives null for a node that is not an operand, such as a nested operation, and that
    // goes to the subscript form below.
    if (index != nullptr && index->Type() == IR::OperandType::Constant) {
        // Keeps the lookup inside the four letters: constant 2 gives ".z", and 4 throws instead of
        // producing broken text.
        if (index->Value() < 0 || index->Value() > 3) {
            throw Common::IndexOutOfRangeException();
        }
        return vectorText + "." + "xyzw"[index->Value()];
    }
    std::string indexText = SourceAt(context, indexNode, InstructionInfo::GetSrcVarType(Instruction::VectorExtract, 1));
    return vectorText + "[" + indexText + "]";
}

} // namespace Shader::CodeGen::Glsl::Instructions
