/*
 * Hands out successive registers as copied operands, moving the cursor on by one with each read.
 */
#include "Graphics.Shader/Instructions/RegisterCursor.h"

#include "Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Graphics.Shader/IntermediateRepresentation/Register.h"
#include "Graphics.Shader/Translation/EmitterContextInsts.h"

namespace Shader::Instructions {

IR::Operand* RegisterCursor::Next() {
    // Tested before the increment, so the zero register itself is still read once and the index
    // stops just past it.
    if (index_ > IR::Register::ZeroIndex) {
        return IR::OperandHelper::Constant(0);
    }
    IR::Operand* reg = IR::OperandHelper::Register(index_++, IR::RegisterType::Gpr);
    return Translation::EmitterContextInsts::Copy(*context_, reg);
}

} // namespace Shader::Instructions
