/*
 * Builds the double-precision source operands by packing two 32-bit halves, and applies the
 * floating-point sign modifiers.
 */
#include "Graphics.Shader/Instructions/Operands.h"

#include "Graphics.Shader/Translation/EmitterContextInsts.h"

namespace Shader::Instructions {

using IR::Operand;
using Translation::EmitterContext;
using Insts = Translation::EmitterContextInsts;

// An even r, such as 4, gives registers 4 and 5; an odd r gives itself for both halves.
Operand* DoubleReg(EmitterContext& context, std::int32_t r) {
    Operand* low = Reg(r);
    Operand* high = Reg(r | 1);
    return Insts::PackDouble2x32(context, low, high);
}

// 0x3FF00 becomes the high word 0x3FF00000, which is the double 1.0.
Operand* DoubleImm20(EmitterContext& context, std::int32_t imm20) {
    Operand* low = Const(0);
    Operand* high = FloatImm20(imm20);
    return Insts::PackDouble2x32(context, low, high);
}

Operand* DoubleCbuf(EmitterContext& context, std::int32_t slot, std::int32_t offset) {
    Operand* low = Cbuf(slot, offset);
    Operand* high = Cbuf(slot, offset + 1);
    return Insts::PackDouble2x32(context, low, high);
}

// The order makes both flags together give -|x|; the other way round the absolute value would undo
// the negation.
Operand* AbsNeg(EmitterContext& context, Operand* value, bool absolute, bool negate, IR::Instruction fpType) {
    if (absolute) {
        value = Insts::FPAbsolute(context, value, fpType);
    }
    if (negate) {
        value = Insts::FPNegate(context, value, fpType);
    }
    return value;
}

} // namespace Shader::Instructions
