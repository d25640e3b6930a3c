/*
 * Translates the funnel shift SHF and the single-word shifts SHL and SHR into intermediate
 * operations. The public emitters choose where the count comes from (register, immediate or
 * constant buffer) and call one worker per instruction. The workers share a rule for large counts:
 * with the mask flag the count wraps at the operand width, and without it the shift is still
 * emitted but its value is replaced when the count is out of range. That replacement is needed
 * because the target itself takes counts modulo 32.
 */
#include "Graphics.Shader/Instructions/InstEmitters.h"

#include "Graphics.Shader/Decoders/InstFormats.h"
#include "Graphics.Shader/Instructions/InstEmitAluHelper.h"
#include "Graphics.Shader/Instructions/Operands.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/Translation/EmitterContext.h"
#include "Graphics.Shader/Translation/EmitterContextInsts.h"

namespace Shader::Instructions {

using Decoders::MaxShift;
using IR::Operand;
using IR::OperandHelper;
using Translation::EmitterContext;
using Insts = Translation::EmitterContextInsts;

namespace {

// Workers of the shift emitters.
// high (the right shift's .HI) asks for the high word of c:a >> count instead of the low one.
void EmitShf(Translation::EmitterContext& context, Decoders::MaxShift maxShift, IR::Operand* srcA, IR::Operand* srcB,
             IR::Operand* srcC, int rd, bool mask, bool left, bool writeCC, bool high = false);
void EmitShl(Translation::EmitterContext& context, IR::Operand* srcA, IR::Operand* srcB, int rd, bool mask);
void EmitShr(Translation::EmitterContext& context, IR::Operand* srcA, IR::Operand* srcB, int rd, bool mask,
             bool bitReverse, bool isSigned);

// The bits a funnel shift moves from one word into the other. For a count of 0 the complementary
// shift would be by 32, which the target takes modulo 32 and so would merge the whole word in;
// nothing crosses over then.
Operand* CrossTerm(EmitterContext& context, Operand* crossed, Operand* count) {
    Operand* isShifted = Insts::ICompareNotEqual(context, count, Const(0));
    return Insts::ConditionalSelect(context, isShifted, crossed, Const(0));
}

} // namespace

// SHF

namespace {

// Treats c:a as one 64-bit value, with c as the high word. A left shift returns the high word of
// the result; a right shift returns the low word, or the high one when asked. 32-bit operations
// must handle counts up to 63, so the cases are computed side by side and chosen by emitted
// selects.
void EmitShf(EmitterContext& context, MaxShift maxShift, Operand* srcA, Operand* srcB, Operand* srcC, int rd, bool mask,
             bool left, bool writeCC, bool high) {
    // The width only sets the limit of the count; both words take part in the shift in either
    // case.
    bool isLong = maxShift == MaxShift::U64 || maxShift == MaxShift::S64;
    std::int32_t width = isLong ? 64 : 32;
    Operand* count = srcB;
    if (mask) {
        // A count of 33 becomes 1 for the 32-bit types and stays 33 for the 64-bit ones.
        count = Insts::BitwiseAnd(context, count, Const(width - 1));
    }

    Operand* res = nullptr;
    if (left) {
        // The high word of c:a << count.
        Operand* high = Insts::ShiftLeft(context, srcC, count);
        // For a count of 8 the result is (c << 8) | (a >> 24): the top byte of a fills the space c
        // leaves.
        Operand* complement = Insts::ISubtract(context, Const(32), count);
        Operand* crossed = Insts::ShiftRightU32(context, srcA, complement);
        crossed = CrossTerm(context, crossed, count);
        res = Insts::BitwiseOr(context, high, crossed);
        if (isLong) {
            // From 32 on the high word comes from a alone: a count of 40 gives a << 8. For smaller
            // counts the excess wraps below zero, and the select discards the value made from it.
            Operand* excess = Insts::ISubtract(context, count, Const(32));
            Operand* fromLow = Insts::ShiftLeft(context, srcA, excess);
            Operand* isBeyondWord = Insts::ICompareGreaterOrEqualUnsigned(context, count, Const(32));
            res = Insts::ConditionalSelect(context, isBeyondWord, fromLow, res);
        }
    } else if (high) {
        // The high word of c:a >> count: only c contributes, and counts of a word or more leave
        // its fill (zeros, or the sign for the arithmetic form).
        const bool isArithmetic = maxShift == MaxShift::S64;
        res = isArithmetic ? Insts::ShiftRightS32(context, srcC, count) : Insts::ShiftRightU32(context, srcC, count);
        if (isLong) {
            // Shifting by 31 spreads the sign bit of c over the whole word.
            Operand* fill = isArithmetic ? Insts::ShiftRightS32(context, srcC, Const(31)) : Const(0);
            Operand* isBeyondWord = Insts::ICompareGreaterOrEqualUnsigned(context, count, Const(32));
            res = Insts::ConditionalSelect(context, isBeyondWord, fill, res);
        }
    } else {
        // The low word of c:a >> count.
        Operand* low = Insts::ShiftRightU32(context, srcA, count);
        // The mirror image of the left shift: a count of 8 gives (a >> 8) | (c << 24).
        Operand* complement = Insts::ISubtract(context, Const(32), count);
        Operand* crossed = Insts::ShiftLeft(context, srcC, complement);
        crossed = CrossTerm(context, crossed, count);
        res = Insts::BitwiseOr(context, low, crossed);
        if (isLong) {
            Operand* excess = Insts::ISubtract(context, count, Const(32));
            // From 32 on the low word comes from c alone, so this is where signedness matters: a
            // count of 40 gives c >> 8, filled with the sign for S64 and with zeros otherwise.
            Operand* fromHigh = maxShift == MaxShift::S64 ? Insts::ShiftRightS32(context, srcC, excess)
                                                          : Insts::ShiftRightU32(context, srcC, excess);
            Operand* isBeyondWord = Insts::ICompareGreaterOrEqualUnsigned(context, count, Const(32));
            res = Insts::ConditionalSelect(context, isBeyondWord, fromHigh, res);
        }
    }

    if (!mask) {
        // The comparison is unsigned, so a count with its top bit set is out of range as well. A
        // masked count is below the width already and skips this step.
        Operand* isInRange = Insts::ICompareLessUnsigned(context, count, Const(width));
        res = Insts::ConditionalSelect(context, isInRange, res, Const(0));
    }

    Insts::Copy(context, Reg(rd), res);
    InstEmitAluHelper::SetZnFlags(context, res, writeCC, false);
}

} // namespace

// Leaves the high argument at its default, since the left shift has no choice of result word.
void ShfLR(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstShfLR>();
    Operand* srcA = Reg(op.Ra());
    Operand* srcB = Reg(op.Rb());
    Operand* srcC = Reg(op.Rc());
    EmitShf(context, op.MaxShift(), srcA, srcB, srcC, op.Rd(), op.M(), true, op.WriteCC());
}

void ShfRR(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstShfRR>();
    Operand* srcA = Reg(op.Ra());
    Operand* srcB = Reg(op.Rb());
    Operand* srcC = Reg(op.Rc());
    EmitShf(context, op.MaxShift(), srcA, srcB, srcC, op.Rd(), op.M(), false, op.WriteCC(), op.Hi());
}

// The immediate count passes through the same masking or range check as a register count.
void ShfLI(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstShfLI>();
    Operand* srcA = Reg(op.Ra());
    Operand* srcB = Const(op.Imm6());
    Operand* srcC = Reg(op.Rc());
    EmitShf(context, op.MaxShift(), srcA, srcB, srcC, op.Rd(), op.M(), true, op.WriteCC());
}

void ShfRI(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstShfRI>();
    Operand* srcA = Reg(op.Ra());
    Operand* srcB = Const(op.Imm6());
    Operand* srcC = Reg(op.Rc());
    EmitShf(context, op.MaxShift(), srcA, srcB, srcC, op.Rd(), op.M(), false, op.WriteCC(), op.Hi());
}

// SHL

namespace {

// Shifts a single word, with zeros coming in from the right. Unlike SHF it sets no condition
// flags.
void EmitShl(EmitterContext& context, Operand* srcA, Operand* srcB, int rd, bool mask) {
    Operand* count = srcB;
    if (mask) {
        count = Insts::BitwiseAnd(context, count, Const(31));
    }
    Operand* res = Insts::ShiftLeft(context, srcA, count);
    if (!mask) {
        // Without this select an unmasked count of 33 would act as a shift by 1, because the
        // target wraps it; here it gives 0.
        Operand* isInRange = Insts::ICompareLessUnsigned(context, count, Const(32));
        res = Insts::ConditionalSelect(context, isInRange, res, Const(0));
    }
    Insts::Copy(context, Reg(rd), res);
}

} // namespace

void ShlR(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstShlR>();
    Operand* srcA = Reg(op.Ra());
    Operand* srcB = Reg(op.Rb());
    EmitShl(context, srcA, srcB, op.Rd(), op.M());
}

void ShlI(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstShlI>();
    Operand* srcA = Reg(op.Ra());
    Operand* srcB = Imm20(op.Imm20());
    EmitShl(context, srcA, srcB, op.Rd(), op.M());
}

void ShlC(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstShlC>();
    Operand* srcA = Reg(op.Ra());
    Operand* srcB = Cbuf(op.CbufSlot(), op.CbufOffset());
    EmitShl(context, srcA, srcB, op.Rd(), op.M());
}

// SHR

namespace {

// The optional bit reversal comes first, so the shift and its sign fill work on the reversed word.
// In a signed shift with reversal, bit 0 of the source is therefore the bit that fills from the
// left.
void EmitShr(EmitterContext& context, Operand* srcA, Operand* srcB, int rd, bool mask, bool bitReverse, bool isSigned) {
    Operand* a = srcA;
    if (bitReverse) {
        a = Insts::BitfieldReverse(context, a);
    }
    Operand* count = srcB;
    if (mask) {
        count = Insts::BitwiseAnd(context, count, Const(31));
    }
    // Signed 0x80000000 with a count of 40 gives 0xFF800000 when masked, as 40 & 31 is 8, and
    // 0xFFFFFFFF when not, through the fill below.
    Operand* res = isSigned ? Insts::ShiftRightS32(context, a, count) : Insts::ShiftRightU32(context, a, count);
    if (!mask) {
        // A count of 32 or more leaves only the sign fill.
        Operand* fill = isSigned ? Insts::ShiftRightS32(context, a, Const(31)) : Const(0);
        Operand* isInRange = Insts::ICompareLessUnsigned(context, count, Const(32));
        res = Insts::ConditionalSelect(context, isInRange, res, fill);
    }
    Insts::Copy(context, Reg(rd), res);
}

} // namespace

// The mask, reversal and sign flags are independent of one another, and the worker accepts them in
// any combination.
void ShrR(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstShrR>();
    Operand* srcA = Reg(op.Ra());
    Operand* srcB = Reg(op.Rb());
    EmitShr(context, srcA, srcB, op.Rd(), op.M(), op.Brev(), op.Signed());
}

void ShrI(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstShrI>();
    Operand* srcA = Reg(op.Ra());
    Operand* srcB = Imm20(op.Imm20());
    EmitShr(context, srcA, srcB, op.Rd(), op.M(), op.Brev(), op.Signed());
}

void ShrC(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstShrC>();
    Operand* srcA = Reg(op.Ra());
    Operand* srcB = Cbuf(op.CbufSlot(), op.CbufOffset());
    EmitShr(context, srcA, srcB, op.Rd(), op.M(), op.Brev(), op.Signed());
}

} // namespace Shader::Instructions
