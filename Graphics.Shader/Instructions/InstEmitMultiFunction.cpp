/*
 * Turns MUFU, the three RRO forms and NOP into IR. Mufu applies the operand's modifiers, picks one
 * IR computation by function code, then sends the result through a shared optional saturation and
 * a single write to Rd. The RRO emitters differ only in where their operand comes from and hand it
 * to EmitRro.
 */
#include "Graphics.Shader/Instructions/InstEmitters.h"

#include "Graphics.Shader/Decoders/InstFormats.h"
#include "Graphics.Shader/IGpuAccessor.h"
#include "Graphics.Shader/Instructions/InstEmitHelper.h"
#include "Graphics.Shader/Instructions/Operands.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Graphics.Shader/Translation/EmitterContext.h"
#include "Graphics.Shader/Translation/EmitterContextInsts.h"

#include <cstdint>

namespace Shader::Instructions {

using Decoders::MufuOp;
using IR::Instruction;
using IR::Operand;
using IR::OperandHelper;
using Translation::EmitterContext;
using Insts = Translation::EmitterContextInsts;

namespace {

// The double whose high word is the operand and whose low word is 0.
Operand* HighWordDouble(EmitterContext& context, Operand* high) {
    // The low word is the first argument and the high word the second; swapped, the operand would
    // land in the low half.
    return Insts::PackDouble2x32(context, OperandHelper::Constant(0), high);
}

// The functions take their operand unreduced, so the range reduction is a copy with the
// operand's modifiers.
void EmitRro(EmitterContext& context, Operand* value, std::int32_t rd, bool absolute, bool negate) {
    value = AbsNeg(context, value, absolute, negate, Instruction::FP32);
    Insts::Copy(context, Reg(rd), value);
}

} // namespace

void Mufu(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstMufu>();
    // The modifiers act on the 32-bit value for the 64-bit functions too: there it is the high
    // word of a double, whose top bit is the sign just as in a float.
    Operand* value = AbsNeg(context, Reg(op.Ra()), op.AbsA(), op.NegA(), Instruction::FP32);

    switch (op.MufuOp()) {
    case MufuOp::Cos:
        value = Insts::FPCosine(context, value);
        break;
    case MufuOp::Sin:
        value = Insts::FPSine(context, value);
        break;
    case MufuOp::Ex2:
        value = Insts::FPExponentB2(context, value);
        break;
    case MufuOp::Lg2:
        value = Insts::FPLogarithmB2(context, value);
        break;
    case MufuOp::Rcp:
        value = Insts::FPDivide(context, OperandHelper::ConstantFloat(1.0f), value, Instruction::FP32);
        break;
    case MufuOp::Rsq:
        value = Insts::FPReciprocalSquareRoot(context, value, Instruction::FP32);
        break;
    // Works from the high word alone and returns only the high word of the quotient (index 1). For
    // 0x40000000 the divisor is 2.0, the quotient 0.5 and the result 0x3FE00000.
    case MufuOp::Rcp64h: {
        Operand* divisor = HighWordDouble(context, value);
        Operand* one = Insts::PackDouble2x32(context, 1.0);
        Operand* quotient = Insts::FPDivide(context, one, divisor, Instruction::FP64);
        value = Insts::UnpackDouble2x32(context, quotient, 1);
        break;
    }
    // Same scheme as Rcp64h: 0x40100000 stands for 4.0, its reciprocal square root is 0.5, and
    // 0x3FE00000 is kept.
    case MufuOp::Rsq64h: {
        Operand* operand = HighWordDouble(context, value);
        Operand* root = Insts::FPReciprocalSquareRoot(context, operand, Instruction::FP64);
        value = Insts::UnpackDouble2x32(context, root, 1);
        break;
    }
    case MufuOp::Sqrt:
        value = Insts::FPSquareRoot(context, value);
        break;
    // An unknown function is only logged; Rd still receives the operand with its modifiers
    // applied.
    default:
        context.GpuAccessor().Log("Invalid MUFU operation \"" + Decoders::ToString(op.MufuOp()) + "\".");
        break;
    }

    if (op.Sat()) {
        value = InstEmitHelper::Saturate(context, value, Instruction::FP32);
    }
    Insts::Copy(context, Reg(op.Rd()), value);
}

void RroR(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstRroR>();
    EmitRro(context, Reg(op.Rb()), op.Rd(), op.AbsB(), op.NegB());
}

void RroI(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstRroI>();
    // The 20 bits are the top of a float, so they move to bits 12-31: 0x3F800 becomes 0x3F800000,
    // which is 1.0f. Shifting as unsigned lets bit 19 reach the sign position without a signed
    // overflow.
    auto bits = static_cast<std::int32_t>(static_cast<std::uint32_t>(op.Imm20()) << 12);
    EmitRro(context, OperandHelper::Constant(bits), op.Rd(), op.AbsB(), op.NegB());
}

void RroC(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstRroC>();
    EmitRro(context, OperandHelper::ConstantBuffer(op.CbufSlot(), op.CbufOffset()), op.Rd(), op.AbsB(), op.NegB());
}

void Nop(EmitterContext& context) {
    static_cast<void>(context.GetOp<Decoders::InstNop>());
}

} // namespace Shader::Instructions
