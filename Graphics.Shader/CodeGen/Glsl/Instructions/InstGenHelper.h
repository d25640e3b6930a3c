#pragma once

#include "Graphics.Shader/CodeGen/Glsl/Instructions/InstInfo.h"
#include "Graphics.Shader/IntermediateRepresentation/Instruction.h"

namespace Shader::StructuredIr {
class IAstNode;
}

namespace Shader::CodeGen::Glsl::Instructions {

// The rendering table and the parenthesis rule.
class InstGenHelper {
public:
    // The row of the instruction's opcode (type flags ignored); IndexOutOfRangeException past the
    // table.
    static const InstInfo& GetInstructionInfo(IR::Instruction inst);
    static bool NeedsParenthesis(StructuredIr::IAstNode* node, IR::Instruction parentInst, const InstInfo& parentInfo,
                                 bool isLhs);
    static bool IsNegativeConst(StructuredIr::IAstNode* node);
};

} // namespace Shader::CodeGen::Glsl::Instructions
