/*
 * Translates the shader's floating-point add, multiply and fused multiply-add instructions, in
 * single and double precision, into IR operations appended to the emitter context. Each public
 * emitter decodes its operation, builds operands from registers, an immediate or a constant
 * buffer, and hands them with the modifier flags to a shared worker. The worker applies the sign
 * modifiers, computes, settles the FMZ zero case and saturation where the form has them, writes rd
 * and last sets the condition flags. That order matters: the flags and rd must both see the
 * finished value. No state is kept here between calls; everything goes through the context.
 */
#include "Graphics.Shader/Instructions/InstEmitters.h"

#include "Graphics.Shader/Decoders/InstFormats.h"
#include "Graphics.Shader/IGpuAccessor.h"
#include "Graphics.Shader/Instructions/InstEmitAluHelper.h"
#include "Graphics.Shader/Instructions/InstEmitHelper.h"
#include "Graphics.Shader/Instructions/Operands.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Graphics.Shader/Translation/EmitterContext.h"
#include "Graphics.Shader/Translation/EmitterContextInsts.h"

#include <bit>
#include <cstdint>

namespace Shader::Instructions {

using Decoders::MultiplyScale;
using IR::Instruction;
using IR::Operand;
using IR::OperandHelper;
using Translation::EmitterContext;
using Insts = Translation::EmitterContextInsts;

namespace {

// Workers of the floating-point arithmetic emitters.
void EmitFmul(Translation::EmitterContext& context, IR::Instruction fpType, Decoders::MultiplyScale scale,
              IR::Operand* srcA, IR::Operand* srcB, int rd, bool negate, bool saturate, bool writeCC,
              bool zeroWins = false);

// FMZ: a product with a +0 or -0 factor is +0, even when the other factor is an infinity or a
// NaN. The plain operation runs on the factors as they are, so signs, rounding and fusion stay
// those of the plain form, and the zero case is selected after it: +0 for FMUL, +0 + c for FFMA.
// That sum is built from c's bits (c itself, or +0 where c is -0) rather than computed: a driver
// that keeps no signed zeros may fold fma(+0, +0, c) or +0 + c to c, which is -0 where the
// hardware gives +0.
Operand* AnyFactorIsZero(EmitterContext& context, Operand* a, Operand* b) {
    // Floating-point equality treats +0 and -0 as equal, so one comparison per factor covers both
    // signs, and a NaN factor compares false. The constant and the comparison are single
    // precision, so the factors must be 32-bit values.
    Operand* aIsZero = Insts::FPCompareEqual(context, a, OperandHelper::ConstantFloat(0.0f), Instruction::FP32);
    Operand* bIsZero = Insts::FPCompareEqual(context, b, OperandHelper::ConstantFloat(0.0f), Instruction::FP32);
    return Insts::BitwiseOr(context, aIsZero, bIsZero);
}

Operand* PositiveZeroPlus(EmitterContext& context, Operand* c) {
    // The test compares bits as integers because a floating-point comparison could not tell -0
    // from +0.
    Operand* isNegativeZero =
        Insts::ICompareEqual(context, c, OperandHelper::Constant(static_cast<std::int32_t>(0x80000000u)));
    // With c = 0x80000000 this gives 0x00000000, while 0x3F800000 (1.0) comes back unchanged, as
    // does a NaN or an infinity in c.
    return Insts::ConditionalSelect(context, isNegativeZero, OperandHelper::Constant(0), c);
}

// Bit 1 of the field is FMZ; the value 3, which names nothing, is read by that bit too.
bool IsZeroWins(Decoders::Fmz fmz) {
    // Masking instead of comparing for equality is what lets 3 count as FMZ: 3 & 2 is 2, while 1 &
    // 2 is 0 and selects the plain form.
    return (static_cast<std::int32_t>(fmz) & static_cast<std::int32_t>(Decoders::Fmz::Fmz)) != 0;
}

// Worker of the FADD forms. Subtraction has no path of its own: 5 - 3 arrives as 5 and 3 with
// negateB set and is added as 5 + (-3).
void EmitFadd(EmitterContext& context, Operand* a, Operand* b, std::int32_t rd, bool absoluteA, bool negateA,
              bool absoluteB, bool negateB, bool saturate, bool writeCC) {
    // The modifiers yield new operands and leave the source registers as they were, so an
    // instruction may name the same register for a and b with different modifiers.
    a = AbsNeg(context, a, absoluteA, negateA, Instruction::FP32);
    b = AbsNeg(context, b, absoluteB, negateB, Instruction::FP32);
    Operand* res = Insts::FPAdd(context, a, b, Instruction::FP32);
    if (saturate) {
        res = InstEmitHelper::Saturate(context, res, Instruction::FP32);
    }
    // The last argument says whether the result is a double; false writes the single register rd.
    InstEmitHelper::SetDest(context, res, rd, false);
    // The flags are derived from the computed value, after saturation, and not from a read of rd.
    InstEmitAluHelper::SetFPZnFlags(context, res, writeCC, Instruction::FP32);
}

// The negation named for A applies to B: negating either factor negates the product.
void EmitFfma(EmitterContext& context, Operand* a, Operand* b, Operand* c, std::int32_t rd, bool negateA, bool negateC,
              bool saturate, bool writeCC, bool zeroWins) {
    // For a = 2, b = 3, c = 10 this computes 2 * -3 + 10 = 4; the addend keeps its sign.
    if (negateA) {
        b = Insts::FPNegate(context, b, Instruction::FP32);
    }
    if (negateC) {
        c = Insts::FPNegate(context, c, Instruction::FP32);
    }
    // Testing b after its negation is harmless, since -0 still equals zero. Without FMZ no
    // comparison is emitted, and the null pointer tells the code below to skip the selection.
    Operand* anyZero = zeroWins ? AnyFactorIsZero(context, a, b) : nullptr;
    Operand* res = Insts::FPFusedMultiplyAdd(context, a, b, c, Instruction::FP32);
    if (anyZero != nullptr) {
        // c must already carry its negation here: a +0 addend under negateC is -0 by now, and the
        // sum with the +0 product is +0. With a = 0, b = infinity and c = 2.5 the fused operation
        // gives NaN, and the selection replaces it with 2.5.
        Operand* zeroSum = PositiveZeroPlus(context, c);
        res = Insts::ConditionalSelect(context, anyZero, zeroSum, res);
    }
    // Saturation follows the zero selection so that an addend passed through by FMZ is saturated
    // too.
    if (saturate) {
        res = InstEmitHelper::Saturate(context, res, Instruction::FP32);
    }
    InstEmitHelper::SetDest(context, res, rd, false);
    InstEmitAluHelper::SetFPZnFlags(context, res, writeCC, Instruction::FP32);
}

// Double-precision counterpart of EmitFadd, without saturation. a and b must already be 64-bit
// values joined from their two words, which the callers do with the Double operand helpers.
void EmitDadd(EmitterContext& context, Operand* a, Operand* b, std::int32_t rd, bool absoluteA, bool negateA,
              bool absoluteB, bool negateB, bool writeCC) {
    a = AbsNeg(context, a, absoluteA, negateA, Instruction::FP64);
    b = AbsNeg(context, b, absoluteB, negateB, Instruction::FP64);
    Operand* res = Insts::FPAdd(context, a, b, Instruction::FP64);
    // Passing true makes this a double write, which fills a pair of registers and not just rd.
    InstEmitHelper::SetDest(context, res, rd, true);
    InstEmitAluHelper::SetFPZnFlags(context, res, writeCC, Instruction::FP64);
}

// Double-precision counterpart of EmitFfma. It takes neither saturation nor FMZ, so the result of
// the fused operation is written as it is.
void EmitDfma(EmitterContext& context, Operand* a, Operand* b, Operand* c, std::int32_t rd, bool negateA, bool negateC,
              bool writeCC) {
    // As in the single-precision worker, the flag named for A flips b, which gives the same
    // product sign.
    if (negateA) {
        b = Insts::FPNegate(context, b, Instruction::FP64);
    }
    if (negateC) {
        c = Insts::FPNegate(context, c, Instruction::FP64);
    }
    Operand* res = Insts::FPFusedMultiplyAdd(context, a, b, c, Instruction::FP64);
    InstEmitHelper::SetDest(context, res, rd, true);
    InstEmitAluHelper::SetFPZnFlags(context, res, writeCC, Instruction::FP64);
}

} // namespace

// FADD

void FaddR(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstFaddR>();
    Operand* a = Reg(op.Ra());
    Operand* b = Reg(op.Rb());
    EmitFadd(context, a, b, op.Rd(), op.AbsA(), op.NegA(), op.AbsB(), op.NegB(), op.Sat(), op.WriteCC());
}

void FaddI(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstFaddI>();
    Operand* a = Reg(op.Ra());
    // The short immediate carries only the upper bits of a float, so 1.0 (0x3F800000) fits but a
    // value with low mantissa bits set needs the 32-bit immediate form.
    Operand* b = FloatImm20(op.Imm20());
    EmitFadd(context, a, b, op.Rd(), op.AbsA(), op.NegA(), op.AbsB(), op.NegB(), op.Sat(), op.WriteCC());
}

void FaddC(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstFaddC>();
    Operand* a = Reg(op.Ra());
    Operand* b = Cbuf(op.CbufSlot(), op.CbufOffset());
    EmitFadd(context, a, b, op.Rd(), op.AbsA(), op.NegA(), op.AbsB(), op.NegB(), op.Sat(), op.WriteCC());
}

// The 32-bit immediate supplies the whole bit pattern of b. This form passes false for saturation,
// unlike the other FADD forms, which take it from the operation.
void Fadd32i(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstFadd32i>();
    Operand* a = Reg(op.Ra());
    Operand* b = Imm32(op.Imm32());
    EmitFadd(context, a, b, op.Rd(), op.AbsA(), op.NegA(), op.AbsB(), op.NegB(), false, op.WriteCC());
}

// FFMA

void FfmaR(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstFfmaR>();
    Operand* a = Reg(op.Ra());
    Operand* b = Reg(op.Rb());
    Operand* c = Reg(op.Rc());
    EmitFfma(context, a, b, c, op.Rd(), op.NegA(), op.NegC(), op.Sat(), op.WriteCC(), IsZeroWins(op.Fmz()));
}

void FfmaI(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstFfmaI>();
    Operand* a = Reg(op.Ra());
    Operand* b = FloatImm20(op.Imm20());
    Operand* c = Reg(op.Rc());
    EmitFfma(context, a, b, c, op.Rd(), op.NegA(), op.NegC(), op.Sat(), op.WriteCC(), IsZeroWins(op.Fmz()));
}

void FfmaC(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstFfmaC>();
    Operand* a = Reg(op.Ra());
    Operand* b = Cbuf(op.CbufSlot(), op.CbufOffset());
    Operand* c = Reg(op.Rc());
    EmitFfma(context, a, b, c, op.Rd(), op.NegA(), op.NegC(), op.Sat(), op.WriteCC(), IsZeroWins(op.Fmz()));
}

// The roles of the last two sources are swapped against FfmaC: register Rc is the second factor
// and the constant buffer value is the addend. NegA therefore flips the value from Rc, and NegC
// the one from the constant buffer.
void FfmaRc(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstFfmaRc>();
    Operand* a = Reg(op.Ra());
    Operand* b = Reg(op.Rc());
    Operand* c = Cbuf(op.CbufSlot(), op.CbufOffset());
    EmitFfma(context, a, b, c, op.Rd(), op.NegA(), op.NegC(), op.Sat(), op.WriteCC(), IsZeroWins(op.Fmz()));
}

void Ffma32i(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstFfma32i>();
    Operand* a = Reg(op.Ra());
    Operand* b = Imm32(op.Imm32());
    // Rd is both addend and destination, so the instruction accumulates: rd = a * imm + rd. This
    // relies on EmitFfma emitting its reads of c, including the one for the FMZ case, before it
    // writes rd.
    Operand* c = Reg(op.Rd());
    EmitFfma(context, a, b, c, op.Rd(), op.NegA(), op.NegC(), op.Sat(), op.WriteCC(), IsZeroWins(op.Fmz()));
}

// FMUL and DMUL

void FmulR(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstFmulR>();
    Operand* a = Reg(op.Ra());
    Operand* b = Reg(op.Rb());
    EmitFmul(context, Instruction::FP32, op.Scale(), a, b, op.Rd(), op.NegA(), op.Sat(), op.WriteCC(),
             IsZeroWins(op.Fmz()));
}

void FmulI(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstFmulI>();
    Operand* a = Reg(op.Ra());
    Operand* b = FloatImm20(op.Imm20());
    EmitFmul(context, Instruction::FP32, op.Scale(), a, b, op.Rd(), op.NegA(), op.Sat(), op.WriteCC(),
             IsZeroWins(op.Fmz()));
}

void FmulC(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstFmulC>();
    Operand* a = Reg(op.Ra());
    Operand* b = Cbuf(op.CbufSlot(), op.CbufOffset());
    EmitFmul(context, Instruction::FP32, op.Scale(), a, b, op.Rd(), op.NegA(), op.Sat(), op.WriteCC(),
             IsZeroWins(op.Fmz()));
}

// This form has no scale and no negation to pass on, but keeps saturation and FMZ.
void Fmul32i(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstFmul32i>();
    Operand* a = Reg(op.Ra());
    Operand* b = Imm32(op.Imm32());
    EmitFmul(context, Instruction::FP32, MultiplyScale::NoScale, a, b, op.Rd(), false, op.Sat(), op.WriteCC(),
             IsZeroWins(op.Fmz()));
}

// The DMUL forms leave zeroWins at its default of false. They have to, because the zero test and
// the +0 it selects are single precision.
void DmulR(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstDmulR>();
    // A double spans two 32-bit words, so the operand is assembled through the context and not
    // simply named as in FmulR.
    Operand* a = DoubleReg(context, op.Ra());
    Operand* b = DoubleReg(context, op.Rb());
    EmitFmul(context, Instruction::FP64, MultiplyScale::NoScale, a, b, op.Rd(), op.NegA(), false, op.WriteCC());
}

void DmulI(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstDmulI>();
    Operand* a = DoubleReg(context, op.Ra());
    Operand* b = DoubleImm20(context, op.Imm20());
    EmitFmul(context, Instruction::FP64, MultiplyScale::NoScale, a, b, op.Rd(), op.NegA(), false, op.WriteCC());
}

void DmulC(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstDmulC>();
    Operand* a = DoubleReg(context, op.Ra());
    Operand* b = DoubleCbuf(context, op.CbufSlot(), op.CbufOffset());
    EmitFmul(context, Instruction::FP64, MultiplyScale::NoScale, a, b, op.Rd(), op.NegA(), false, op.WriteCC());
}

namespace {

// Shared by FMUL and DMUL, with fpType choosing the precision. The default for zeroWins stands on
// the declaration near the top, which the callers above rely on, and must not be repeated here.
void EmitFmul(EmitterContext& context, Instruction fpType, MultiplyScale scale, Operand* srcA, Operand* srcB, int rd,
              bool negate, bool saturate, bool writeCC, bool zeroWins) {
    // The sign goes on B and the scale on A, so the two do not interfere: 2 * 3 with M2 and negate
    // becomes (2 * 2) * -3 = -12.
    if (negate) {
        srcB = Insts::FPNegate(context, srcB, fpType);
    }
    // The zero test reads the factors before the scale, which could turn a tiny A into a zero.
    Operand* anyZero = zeroWins ? AnyFactorIsZero(context, srcA, srcB) : nullptr;

    // NoScale skips the extra multiplication altogether, so an unscaled product is rounded only
    // once.
    if (scale != MultiplyScale::NoScale) {
        float factor = 1.0f;
        switch (scale) {
        case MultiplyScale::D2:
            factor = 0.5f;
            break;
        case MultiplyScale::D4:
            factor = 0.25f;
            break;
        case MultiplyScale::D8:
            factor = 0.125f;
            break;
        case MultiplyScale::M8:
            factor = 8.0f;
            break;
        case MultiplyScale::M4:
            factor = 4.0f;
            break;
        case MultiplyScale::M2:
            factor = 2.0f;
            break;
        default:
            // An unknown scale is logged and translation goes on with the factor still 1.0, so rd
            // and the flags are written as for an unscaled product.
            context.GpuAccessor().Log("Invalid FP multiply scale \"" + Decoders::ToString(scale) + "\".");
            break;
        }

        Operand* factorOperand = OperandHelper::ConstantFloat(factor);
        // The factors are powers of two, so widening them to double is exact.
        if (fpType == Instruction::FP64) {
            factorOperand = Insts::FP32ConvertToFP64(context, factorOperand);
        }
        // Scaling A ahead of the product gives 3 * 0.5 * 4 = 6 for D2. The order shows at the ends
        // of the range: 1e38 with M8 exceeds the largest float before B is applied.
        srcA = Insts::FPMultiply(context, srcA, factorOperand, fpType);
    }

    Operand* res = Insts::FPMultiply(context, srcA, srcB, fpType);
    if (anyZero != nullptr) {
        // The selected zero ignores negation and scale, so 0 times infinity gives +0 even with
        // negate set. It comes before saturation and the flags so that both work on this zero and
        // not on the NaN of the plain product.
        res = Insts::ConditionalSelect(context, anyZero, OperandHelper::ConstantFloat(0.0f), res);
    }
    if (saturate) {
        res = InstEmitHelper::Saturate(context, res, fpType);
    }
    // The destination width follows fpType: one register for FP32, a pair for FP64.
    InstEmitHelper::SetDest(context, res, rd, fpType == Instruction::FP64);
    InstEmitAluHelper::SetFPZnFlags(context, res, writeCC, fpType);
}

} // namespace

// DADD

void DaddR(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstDaddR>();
    Operand* a = DoubleReg(context, op.Ra());
    Operand* b = DoubleReg(context, op.Rb());
    EmitDadd(context, a, b, op.Rd(), op.AbsA(), op.NegA(), op.AbsB(), op.NegB(), op.WriteCC());
}

void DaddI(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstDaddI>();
    Operand* a = DoubleReg(context, op.Ra());
    // Here the short immediate supplies the upper bits of the double's high word, so 1.0 (high
    // word 0x3FF00000) can be given exactly.
    Operand* b = DoubleImm20(context, op.Imm20());
    EmitDadd(context, a, b, op.Rd(), op.AbsA(), op.NegA(), op.AbsB(), op.NegB(), op.WriteCC());
}

void DaddC(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstDaddC>();
    Operand* a = DoubleReg(context, op.Ra());
    Operand* b = DoubleCbuf(context, op.CbufSlot(), op.CbufOffset());
    EmitDadd(context, a, b, op.Rd(), op.AbsA(), op.NegA(), op.AbsB(), op.NegB(), op.WriteCC());
}

// DFMA

void DfmaR(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstDfmaR>();
    Operand* a = DoubleReg(context, op.Ra());
    Operand* b = DoubleReg(context, op.Rb());
    Operand* c = DoubleReg(context, op.Rc());
    EmitDfma(context, a, b, c, op.Rd(), op.NegA(), op.NegC(), op.WriteCC());
}

void DfmaI(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstDfmaI>();
    Operand* a = DoubleReg(context, op.Ra());
    Operand* b = DoubleImm20(context, op.Imm20());
    Operand* c = DoubleReg(context, op.Rc());
    EmitDfma(context, a, b, c, op.Rd(), op.NegA(), op.NegC(), op.WriteCC());
}

// The constant buffer supplies the second factor and Rc the addend; DfmaRc exchanges these two.
void DfmaC(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstDfmaC>();
    Operand* a = DoubleReg(context, op.Ra());
    Operand* b = DoubleCbuf(context, op.CbufSlot(), op.CbufOffset());
    Operand* c = DoubleReg(context, op.Rc());
    EmitDfma(context, a, b, c, op.Rd(), op.NegA(), op.NegC(), op.WriteCC());
}

void DfmaRc(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstDfmaRc>();
    Operand* a = DoubleReg(context, op.Ra());
    // Rc is a factor in this form, so NegA acts on it through EmitDfma, while NegC acts on the
    // constant buffer value.
    Operand* b = DoubleReg(context, op.Rc());
    Operand* c = DoubleCbuf(context, op.CbufSlot(), op.CbufOffset());
    EmitDfma(context, a, b, c, op.Rd(), op.NegA(), op.NegC(), op.WriteCC());
}

} // namespace Shader::Instructions
