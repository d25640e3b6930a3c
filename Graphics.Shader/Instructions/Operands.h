#pragma once

#include "Graphics.Shader/IntermediateRepresentation/Instruction.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Graphics.Shader/IntermediateRepresentation/Register.h"

#include <cstdint>

namespace Shader::Translation {
class EmitterContext;
} // namespace Shader::Translation

namespace Shader::Instructions {

// The source and destination operands the emitters build from instruction fields. Each call
// makes a new operand (operands are never shared); the ones that take a context append IR.

inline IR::Operand* Reg(std::int32_t index) {
    return IR::OperandHelper::Register(index, IR::RegisterType::Gpr);
}

inline IR::Operand* Pred(std::int32_t index) {
    return IR::OperandHelper::Register(index, IR::RegisterType::Predicate);
}

inline IR::Operand* Flag(std::int32_t index) {
    return IR::OperandHelper::Register(index, IR::RegisterType::Flag);
}

inline IR::Operand* Const(std::int32_t value) {
    return IR::OperandHelper::Constant(value);
}

inline IR::Operand* Cbuf(std::int32_t slot, std::int32_t offset) {
    return IR::OperandHelper::ConstantBuffer(slot, offset);
}

// The 20-bit immediate of the integer forms, sign-extended from its bit 19.
inline IR::Operand* Imm20(std::int32_t imm20) {
    return Const(static_cast<std::int32_t>(static_cast<std::uint32_t>(imm20) << 12) >> 12);
}

// The single-precision I-form immediate: the 20 bits are the top of the float, bit 19 its sign.
inline IR::Operand* FloatImm20(std::int32_t imm20) {
    return Const(static_cast<std::int32_t>(static_cast<std::uint32_t>(imm20) << 12));
}

inline IR::Operand* Imm32(std::uint32_t imm32) {
    return Const(static_cast<std::int32_t>(imm32));
}

// A double in the register pair r (low word), r | 1 (high word).
IR::Operand* DoubleReg(Translation::EmitterContext& context, std::int32_t r);
// The double I-form immediate: the top 20 bits of the high word; the low word is 0.
IR::Operand* DoubleImm20(Translation::EmitterContext& context, std::int32_t imm20);
// A double in two consecutive constant-buffer words, low word first.
IR::Operand* DoubleCbuf(Translation::EmitterContext& context, std::int32_t slot, std::int32_t offset);

// The absolute value, then the negation, of a floating-point value of type fpType.
IR::Operand* AbsNeg(Translation::EmitterContext& context, IR::Operand* value, bool absolute, bool negate,
                    IR::Instruction fpType);

} // namespace Shader::Instructions
