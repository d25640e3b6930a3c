#include "Graphics.Shader/Instructions/InstEmitters.h"

#include "Graphics.Shader/Decoders/InstFormats.h"
#include "Graphics.Shader/Instructions/InstEmit.h"
#include "Graphics.Shader/Instructions/InstEmitAluHelper.h"
#include "Graphics.Shader/Instructions/InstEmitHelper.h"
#include "Graphics.Shader/Instructions/Operands.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Graphics.Shader/Translation/EmitterContext.h"
#include "Graphics.Shader/Translation/EmitterContextInsts.h"

#include <cstdint>

namespace Shader::Instructions {

using Decoders::IComp;
using Decoders::VectorSelect;
using IR::Operand;
using IR::OperandHelper;
using IR::RegisterType;
using Translation::EmitterContext;
using Insts = Translation::EmitterContextInsts;

namespace {

// Bit 3 of a selection makes it signed; below it, U32 and the unnamed 7 take the whole register.
constexpr std::int32_t SelectSigned = static_cast<std::int32_t>(VectorSelect::Sb0);
constexpr std::int32_t SelectWholeWord = static_cast<std::int32_t>(VectorSelect::U32);

bool IsSigned(VectorSelect select) {
    return (static_cast<std::int32_t>(select) & SelectSigned) != 0;
}

bool IsWholeWord(VectorSelect select) {
    return (static_cast<std::int32_t>(select) & (SelectSigned - 1)) >= SelectWholeWord;
}

// The sign mode of VMAD (2 bits): which side is negated before the sum, or a 1 added after it.
enum class VmadSignMode : int {
    None = 0,
    NegateC = 1,
    NegateProduct = 2,
    PlusOne = 3,
};

// The right shift of VMAD's 64-bit result (2 bits); 3 shifts nothing.
enum class VmadShift : int {
    None = 0,
    Shr7 = 1,
    Shr15 = 2,
};

// The secondary operation of VMNMX with C (3 bits): merge the result into a part of C, or
// accumulate, or take a minimum or maximum with C; 7 leaves the result alone.
enum class VmnmxSecondOp : int {
    Mrg16h = 0,
    Mrg16l = 1,
    Mrg8b0 = 2,
    Mrg8b2 = 3,
    Acc = 4,
    Min = 5,
    Max = 6,
};

// Source B: the selected part of Rb, or the 16-bit immediate, sign-extended when B is signed.
// The immediate is not a register part, so it is not passed through Extend.
Operand* GetVideoSourceB(EmitterContext& context, int rb, bool bVideo, VectorSelect bSelect, int imm16) {
    if (bVideo) {
        return InstEmitAluHelper::Extend(context, Reg(rb), bSelect);
    }
    std::uint32_t value = static_cast<std::uint32_t>(imm16) & 0xFFFFu;
    if (IsSigned(bSelect)) {
        value = (value ^ 0x8000u) - 0x8000u;
    }
    return Const(static_cast<std::int32_t>(value));
}

// The truth of the comparison when its first operand is the smaller one.
bool HoldsWhenLess(IComp cmp) {
    return cmp == IComp::Lt || cmp == IComp::Le || cmp == IComp::Ne || cmp == IComp::T;
}

bool HoldsWhenGreater(IComp cmp) {
    return cmp == IComp::Gt || cmp == IComp::Ge || cmp == IComp::Ne || cmp == IComp::T;
}

} // namespace

void Vmad(EmitterContext& context) {
    Decoders::InstVmad op = context.GetOp<Decoders::InstVmad>();

    const bool aSigned = IsSigned(op.ASelect());
    const bool bSigned = IsSigned(op.BSelect());
    const auto signMode = static_cast<VmadSignMode>(op.SignMode());

    Operand* srcA = InstEmitAluHelper::Extend(context, Reg(op.Ra()), op.ASelect());
    Operand* srcC = Reg(op.Rc());
    if (signMode == VmadSignMode::NegateC) {
        srcC = Insts::INegate(context, srcC);
    }
    Operand* srcB = GetVideoSourceB(context, op.Rb(), op.BVideo(), op.BSelect(), op.Imm16());

    // The 64-bit product as two words.
    Operand* lo = Insts::IMultiply(context, srcA, srcB);
    Operand* hi;
    if (aSigned != bSigned) {
        // Signed times unsigned: the unsigned high product, less the unsigned operand when the
        // signed one is negative.
        Operand* signedSrc = aSigned ? srcA : srcB;
        Operand* unsignedSrc = aSigned ? srcB : srcA;
        Operand* sign = Insts::ShiftRightS32(context, signedSrc, Const(31));
        Operand* correction = Insts::IMultiply(context, unsignedSrc, sign);
        Operand* high = Insts::MultiplyHighU32(context, srcA, srcB);
        hi = Insts::IAdd(context, correction, high);
    } else if (bSigned) {
        hi = Insts::MultiplyHighS32(context, srcA, srcB);
    } else {
        hi = Insts::MultiplyHighU32(context, srcA, srcB);
    }

    if (signMode == VmadSignMode::NegateProduct) {
        auto negated = InstEmitAluHelper::NegateLong(context, lo, hi);
        lo = negated.first;
        hi = negated.second;
    }

    // C is added as an unsigned word.
    Operand* carry = nullptr;
    lo = InstEmitAluHelper::AddWithCarry(context, lo, srcC, carry);
    hi = Insts::IAdd(context, hi, carry);

    if (signMode == VmadSignMode::PlusOne) {
        lo = InstEmitAluHelper::AddWithCarry(context, lo, Const(1), carry);
        hi = Insts::IAdd(context, hi, carry);
    }

    // Among the selections only S32 counts, not the unnamed 15 nor the narrower signed parts.
    const bool isSigned = op.ASelect() == VectorSelect::S32 || op.BSelect() == VectorSelect::S32 ||
                          signMode == VmadSignMode::NegateC || signMode == VmadSignMode::NegateProduct;

    std::int32_t shift = 0;
    const auto shiftMode = static_cast<VmadShift>(op.Shift());
    if (shiftMode == VmadShift::Shr7) {
        shift = 7;
    } else if (shiftMode == VmadShift::Shr15) {
        shift = 15;
    }

    if (shift > 0) {
        Operand* loShifted = Insts::ShiftRightU32(context, lo, Const(shift));
        Operand* hiBits = Insts::ShiftLeft(context, hi, Const(32 - shift));
        lo = Insts::BitwiseOr(context, loShifted, hiBits);
        hi = isSigned ? Insts::ShiftRightS32(context, hi, Const(shift))
                      : Insts::ShiftRightU32(context, hi, Const(shift));
    }

    if (op.Sat()) {
        Operand* hiSign = Insts::ShiftRightS32(context, hi, Const(31));
        if (isSigned) {
            // The 64-bit value fits a signed word exactly when hi is the sign extension of lo.
            Operand* loSign = Insts::ShiftRightS32(context, lo, Const(31));
            Operand* overflow = Insts::ICompareNotEqual(context, hi, loSign);
            Operand* limit = Insts::ConditionalSelect(context, hiSign, Const(static_cast<std::int32_t>(0x80000000u)),
                                                      Const(0x7FFFFFFF));
            lo = Insts::ConditionalSelect(context, overflow, limit, lo);
        } else {
            Operand* overflow = Insts::ICompareNotEqual(context, hi, Const(0));
            Operand* limit = Insts::BitwiseNot(context, hiSign);
            lo = Insts::ConditionalSelect(context, overflow, limit, lo);
        }
    }

    Insts::Copy(context, Reg(op.Rd()), lo);
}

void Vmnmx(EmitterContext& context) {
    Decoders::InstVmnmx op = context.GetOp<Decoders::InstVmnmx>();

    const bool aSigned = IsSigned(op.ASelect());
    const bool bSigned = IsSigned(op.BSelect());

    Operand* srcA = InstEmitAluHelper::Extend(context, Reg(op.Ra()), op.ASelect());
    Operand* srcC = Reg(op.Rc());
    Operand* srcB = GetVideoSourceB(context, op.Rb(), op.BVideo(), op.BSelect(), op.Imm16());

    Operand* result;
    bool isSigned;
    if (aSigned == bSigned) {
        isSigned = aSigned;
        if (op.Mn()) {
            result = isSigned ? Insts::IMaximumS32(context, srcA, srcB) : Insts::IMaximumU32(context, srcA, srcB);
        } else {
            result = isSigned ? Insts::IMinimumS32(context, srcA, srcB) : Insts::IMinimumU32(context, srcA, srcB);
        }
    } else {
        // One signed and one unsigned operand. An unsigned operand with its top bit set is larger
        // than any signed value; otherwise both fit the signed range and compare as signed.
        isSigned = !op.Mn();
        Operand* signedSrc = aSigned ? srcA : srcB;
        Operand* unsignedSrc = aSigned ? srcB : srcA;
        Operand* inRange = op.Mn() ? Insts::IMaximumS32(context, srcA, srcB) : Insts::IMinimumS32(context, srcA, srcB);
        Operand* unsignedIsLarge = Insts::ICompareLess(context, unsignedSrc, Const(0));
        result = Insts::ConditionalSelect(context, unsignedIsLarge, op.Mn() ? unsignedSrc : signedSrc, inRange);
    }

    if (op.Sat()) {
        if (op.DFormat() && !isSigned) {
            result = Insts::IMinimumU32(context, result, Const(0x7FFFFFFF));
        } else if (!op.DFormat() && isSigned) {
            result = Insts::IMaximumS32(context, result, Const(0));
        }
    }

    switch (static_cast<VmnmxSecondOp>(op.VideoOp())) {
    case VmnmxSecondOp::Mrg16h:
        result = Insts::BitfieldInsert(context, srcC, result, Const(16), Const(16));
        break;
    case VmnmxSecondOp::Mrg16l:
        result = Insts::BitfieldInsert(context, srcC, result, Const(0), Const(16));
        break;
    case VmnmxSecondOp::Mrg8b0:
        result = Insts::BitfieldInsert(context, srcC, result, Const(0), Const(8));
        break;
    case VmnmxSecondOp::Mrg8b2:
        result = Insts::BitfieldInsert(context, srcC, result, Const(16), Const(8));
        break;
    case VmnmxSecondOp::Acc:
        result = Insts::IAdd(context, result, srcC);
        break;
    case VmnmxSecondOp::Min:
        result = op.DFormat() ? Insts::IMinimumS32(context, result, srcC) : Insts::IMinimumU32(context, result, srcC);
        break;
    case VmnmxSecondOp::Max:
        result = op.DFormat() ? Insts::IMaximumS32(context, result, srcC) : Insts::IMaximumU32(context, result, srcC);
        break;
    default:
        break;
    }

    Insts::Copy(context, Reg(op.Rd()), result);
}

void Vsetp(EmitterContext& context) {
    Decoders::InstVsetp op = context.GetOp<Decoders::InstVsetp>();

    const bool aSigned = IsSigned(op.ASelect());
    const bool bSigned = IsSigned(op.BSelect());
    const IComp cmp = op.VComp();

    Operand* srcA = InstEmitAluHelper::Extend(context, Reg(op.Ra()), op.ASelect());
    Operand* srcB = GetVideoSourceB(context, op.Rb(), op.BVideo(), op.BSelect(), op.Imm16());

    Operand* result;
    if (aSigned == bSigned) {
        result = InstEmit::GetIntComparison(context, cmp, srcA, srcB, aSigned);
    } else if (!IsWholeWord(op.ASelect()) && !IsWholeWord(op.BSelect())) {
        // Extended bytes and half-words all fit the signed range.
        result = InstEmit::GetIntComparison(context, cmp, srcA, srcB, true);
    } else {
        // A whole word on either side: the signed comparison is right while both values lie in
        // 0 to 0x7FFFFFFF. When either has its top bit set, the signed operand is the smaller one
        // (it is negative, or the unsigned one is at least 2^31).
        result = InstEmit::GetIntComparison(context, cmp, srcA, srcB, true);
        if (result->Type() != IR::OperandType::Constant) {
            const bool holds = aSigned ? HoldsWhenLess(cmp) : HoldsWhenGreater(cmp);
            Operand* topBits = Insts::BitwiseOr(context, srcA, srcB);
            Operand* outOfRange = Insts::ICompareLess(context, topBits, Const(0));
            result = Insts::ConditionalSelect(context, outOfRange, Const(holds ? -1 : 0), result);
        }
    }

    Operand* inverted = Insts::BitwiseNot(context, result);
    Operand* pred = InstEmitHelper::GetPredicate(context, op.SrcPred(), op.SrcPredInv());

    // Both are combined before either is written: Pd may be the source predicate.
    Operand* first = InstEmitAluHelper::GetPredLogicalOp(context, op.BoolOp(), result, pred);
    Operand* second = InstEmitAluHelper::GetPredLogicalOp(context, op.BoolOp(), inverted, pred);
    Insts::Copy(context, OperandHelper::Register(op.Pd(), RegisterType::Predicate), first);
    Insts::Copy(context, OperandHelper::Register(op.Pdn(), RegisterType::Predicate), second);
}

} // namespace Shader::Instructions
