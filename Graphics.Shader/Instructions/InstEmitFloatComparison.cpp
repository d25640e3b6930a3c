/*
 * Emits IR for the floating-point comparison instructions in single, double and packed half
 * precision. An instruction handler decodes the current op, builds its source operands from
 * registers, an immediate or a constant buffer, and passes them to a worker shared by its
 * instruction family. Each worker gets its truth values from InstEmit::GetFPComparison and then
 * selects between two sources, writes a register or writes two predicates. Truth values are
 * integers, -1 for true and 0 for false, and the bitwise steps in the workers depend on that
 * encoding.
 */
#include "Graphics.Shader/Instructions/InstEmitters.h"

#include "Common/Exception.h"
#include "Graphics.Shader/Decoders/InstFormats.h"
#include "Graphics.Shader/Instructions/InstEmit.h"
#include "Graphics.Shader/Instructions/InstEmitAluHelper.h"
#include "Graphics.Shader/Instructions/InstEmitHelper.h"
#include "Graphics.Shader/Instructions/Operands.h"
#include "Graphics.Shader/IntermediateRepresentation/IrArena.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Graphics.Shader/Translation/EmitterContext.h"
#include "Graphics.Shader/Translation/EmitterContextInsts.h"

#include <bit>
#include <cstdint>
#include <initializer_list>

namespace Shader::Instructions {

using Decoders::BoolOp;
using Decoders::FComp;
using Decoders::HalfSwizzle;
using IR::Instruction;
using IR::Operand;
using IR::OperandHelper;
using Translation::EmitterContext;
using Insts = Translation::EmitterContextInsts;
using HalfLanes = InstEmitHelper::HalfPair;

namespace {

// Workers of the floating-point comparison emitters.
void EmitFcmp(Translation::EmitterContext& context, Decoders::FComp condition, IR::Operand* srcA, IR::Operand* srcB,
              IR::Operand* srcC, int rd);
// The type in fpType must match how srcA and srcB were loaded, since modifiers and comparison both
// use it. It does not describe rd, which receives a 32-bit result in either precision.
void EmitFset(Translation::EmitterContext& context, Decoders::FComp condition, Decoders::BoolOp logicOp,
              IR::Operand* srcA, IR::Operand* srcB, int srcPred, bool srcPredInv, int rd, bool absoluteA,
              bool absoluteB, bool negateA, bool negateB, bool boolFloat, bool writeCC, IR::Instruction fpType);
// Despite the similar names, srcPredInv is a flag that inverts the source predicate, while
// destPredInv is the index of a second destination predicate.
void EmitFsetp(Translation::EmitterContext& context, Decoders::FComp condition, Decoders::BoolOp logicOp,
               IR::Operand* srcA, IR::Operand* srcB, int srcPred, bool srcPredInv, int destPred, int destPredInv,
               bool absoluteA, bool absoluteB, bool negateA, bool negateB, bool writeCC, IR::Instruction fpType);
// Index 0 of a HalfLanes is the low half and index 1 the high half. One predicate and one logical
// operation serve both lanes.
void EmitHset2(Translation::EmitterContext& context, Decoders::FComp condition, Decoders::BoolOp logicOp,
               const HalfLanes& srcA, const HalfLanes& srcB, int srcPred, bool srcPredInv, int rd, bool boolFloat);
// With hAnd set, the two destinations no longer stand for one lane each: they are built from the
// conjunction of both lanes and its inverse.
void EmitHsetp2(Translation::EmitterContext& context, Decoders::FComp condition, Decoders::BoolOp logicOp,
                const HalfLanes& srcA, const HalfLanes& srcB, int srcPred, bool srcPredInv, int destPred,
                int destPredInv, bool hAnd);

// The IEEE 754 single-precision encoding of 1.0. It is kept as an integer because Const is given
// raw bits here; Const(0) likewise doubles as +0.0.
constexpr std::int32_t OneFloatBits = 0x3F800000;

// Unpacks a source into its two lanes and applies the modifiers to both. The workers compare the
// lanes as FP32, so the half-precision instructions need no comparison type of their own. FPAbsNeg
// is called for its effect on lanes, so it has to run before they are returned.
HalfLanes Lanes(EmitterContext& context, Operand* source, HalfSwizzle swizzle, bool absolute, bool negate) {
    HalfLanes lanes = InstEmitHelper::GetHalfUnpacked(context, source, swizzle);
    InstEmitHelper::FPAbsNeg(context, lanes, absolute, negate);
    return lanes;
}

// The ordered comparison of a condition whose bit 3 is cleared (1 to 6).
Instruction BaseComparison(std::int32_t condition) {
    // The mask drops the unordered bit, so each pair of conditions shares one operator: 1 and 9
    // both give CompareLess, 4 and 12 both give CompareGreater.
    switch (condition & 7) {
    case 1:
        return Instruction::CompareLess;
    case 2:
        return Instruction::CompareEqual;
    case 3:
        return Instruction::CompareLessOrEqual;
    case 4:
        return Instruction::CompareGreater;
    case 5:
        return Instruction::CompareNotEqual;
    // Reached by 6, and by 14 once masked. A 0 or 7 would land here too, so conditions without a
    // relational operator have to be handled before this call.
    default:
        return Instruction::CompareGreaterOrEqual;
    }
}

} // namespace

// Returns an operand that is -1 where the condition holds and 0 where it does not. Modifiers must
// already be applied to a and b, and fpType must be the type of both. The special conditions are
// settled first, because what remains is read as a three-bit operator plus an unordered bit.
Operand* InstEmit::GetFPComparison(EmitterContext& context, FComp condition, Operand* a, Operand* b,
                                   Instruction fpType) {
    // The two constant conditions emit no operation and ignore both operands, so NaN has no
    // influence on them.
    if (condition == FComp::T) {
        return Const(-1);
    }
    if (condition == FComp::F) {
        return Const(0);
    }
    auto value = static_cast<std::int32_t>(condition);
    // Rejects values that do not fit in four bits; without this, the masking in BaseComparison
    // would silently turn 17 into 1, a less-than.
    if (value < 0 || value > 15) {
        throw Common::ArgumentException("Unexpected condition \"" + Decoders::ToString(condition) + "\".");
    }

    // These two test only whether the operands are numbers. With a = 1.0 and b = NaN, either is
    // -1, so Nan yields -1 and Num yields its complement, 0. The bitwise inversion works as a
    // logical one only because true has all bits set.
    if (condition == FComp::Num || condition == FComp::Nan) {
        Operand* nanA = Insts::IsNan(context, a, fpType);
        Operand* nanB = Insts::IsNan(context, b, fpType);
        Operand* either = Insts::BitwiseOr(context, nanA, nanB);
        return condition == FComp::Num ? Insts::BitwiseNot(context, either) : either;
    }

    // The operator and the precision are combined into one instruction value, and a stays on the
    // left. For example, condition 9 becomes CompareLess on a and b, after which its bit 3 adds
    // the NaN tests below.
    Operand* res = OperandHelper::Local();
    context.Add(
        IR::IrArena::New<IR::Operation>(BaseComparison(value) | fpType, res, std::initializer_list<Operand*>{a, b}));

    // The unordered forms also hold when either operand is NaN.
    if ((value & 8) != 0) {
        // OR can only turn the result on: a true comparison stays -1, and a false one becomes -1
        // if either test finds a NaN.
        Operand* nanA = Insts::IsNan(context, a, fpType);
        res = Insts::BitwiseOr(context, res, nanA);
        Operand* nanB = Insts::IsNan(context, b, fpType);
        res = Insts::BitwiseOr(context, res, nanB);
    }
    return res;
}

// FCMP

namespace {

// Picks srcA when srcC compared with zero satisfies the condition, otherwise srcB. srcC is the
// left operand: for a less-than condition, srcC = -2.0 gives -2.0 < 0, so rd receives srcA. The
// selected value is copied unchanged, with no modifiers and no flags.
void EmitFcmp(EmitterContext& context, FComp condition, Operand* srcA, Operand* srcB, Operand* srcC, int rd) {
    Operand* holds = InstEmit::GetFPComparison(context, condition, srcC, Const(0), Instruction::FP32);
    Operand* res = Insts::ConditionalSelect(context, holds, srcA, srcB);
    Insts::Copy(context, Reg(rd), res);
}

} // namespace

// The value tested against zero is the third source, Rc; Ra and Rb are only the candidates for the
// result.
void FcmpR(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstFcmpR>();
    Operand* a = Reg(op.Ra());
    Operand* b = Reg(op.Rb());
    Operand* c = Reg(op.Rc());
    EmitFcmp(context, op.FComp(), a, b, c, op.Rd());
}

void FcmpI(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstFcmpI>();
    Operand* a = Reg(op.Ra());
    Operand* b = FloatImm20(op.Imm20());
    Operand* c = Reg(op.Rc());
    EmitFcmp(context, op.FComp(), a, b, c, op.Rd());
}

void FcmpC(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstFcmpC>();
    Operand* a = Reg(op.Ra());
    Operand* b = Cbuf(op.CbufSlot(), op.CbufOffset());
    Operand* c = Reg(op.Rc());
    EmitFcmp(context, op.FComp(), a, b, c, op.Rd());
}

// The last two sources trade places compared with FcmpC: here Rc is the value taken when the test
// fails, and the constant buffer supplies the value that is tested.
void FcmpRc(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstFcmpRc>();
    Operand* a = Reg(op.Ra());
    Operand* b = Reg(op.Rc());
    Operand* c = Cbuf(op.CbufSlot(), op.CbufOffset());
    EmitFcmp(context, op.FComp(), a, b, c, op.Rd());
}

// FSET and DSET

namespace {

// Compares, combines the outcome with a source predicate and stores it in one register. For
// example, with a = -3.0, b = 2.0, absoluteA set and a greater-than condition, 3.0 > 2.0 gives -1;
// ANDed with a true predicate it stays -1, and boolFloat turns it into 1.0.
void EmitFset(EmitterContext& context, FComp condition, BoolOp logicOp, Operand* srcA, Operand* srcB, int srcPred,
              bool srcPredInv, int rd, bool absoluteA, bool absoluteB, bool negateA, bool negateB, bool boolFloat,
              bool writeCC, Instruction fpType) {
    // The modifiers come first so that the comparison and its NaN tests see the adjusted operands.
    srcA = AbsNeg(context, srcA, absoluteA, negateA, fpType);
    srcB = AbsNeg(context, srcB, absoluteB, negateB, fpType);

    Operand* res = InstEmit::GetFPComparison(context, condition, srcA, srcB, fpType);
    Operand* pred = InstEmitHelper::GetPredicate(context, srcPred, srcPredInv);
    // This has to precede the conversion to float below: the logical operation works on -1 and 0,
    // not on the bits of 1.0.
    res = InstEmitAluHelper::GetPredLogicalOp(context, logicOp, res, pred);

    if (boolFloat) {
        // The result register holds a 32-bit float even when the comparison was in double
        // precision, so its flags are single-precision ones.
        Operand* value = Insts::ConditionalSelect(context, res, Const(OneFloatBits), Const(0));
        Insts::Copy(context, Reg(rd), value);
        InstEmitAluHelper::SetFPZnFlags(context, value, writeCC, Instruction::FP32);
    } else {
        // Here the register keeps the integer mask, so the flags come from the integer helper
        // rather than the floating-point one.
        Insts::Copy(context, Reg(rd), res);
        InstEmitAluHelper::SetZnFlags(context, res, writeCC, false);
    }
}

} // namespace

void FsetR(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstFsetR>();
    Operand* a = Reg(op.Ra());
    Operand* b = Reg(op.Rb());
    EmitFset(context, op.FComp(), op.BoolOp(), a, b, op.SrcPred(), op.SrcPredInv(), op.Rd(), op.AbsA(), op.AbsB(),
             op.NegA(), op.NegB(), op.BVal(), op.WriteCC(), Instruction::FP32);
}

// The AbsB and NegB modifiers are applied to the immediate as well, just as they are to a
// register.
void FsetI(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstFsetI>();
    Operand* a = Reg(op.Ra());
    Operand* b = FloatImm20(op.Imm20());
    EmitFset(context, op.FComp(), op.BoolOp(), a, b, op.SrcPred(), op.SrcPredInv(), op.Rd(), op.AbsA(), op.AbsB(),
             op.NegA(), op.NegB(), op.BVal(), op.WriteCC(), Instruction::FP32);
}

void FsetC(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstFsetC>();
    Operand* a = Reg(op.Ra());
    Operand* b = Cbuf(op.CbufSlot(), op.CbufOffset());
    EmitFset(context, op.FComp(), op.BoolOp(), a, b, op.SrcPred(), op.SrcPredInv(), op.Rd(), op.AbsA(), op.AbsB(),
             op.NegA(), op.NegB(), op.BVal(), op.WriteCC(), Instruction::FP32);
}

// The double-precision handlers share EmitFset with the single-precision ones. The Double loaders
// and Instruction::FP64 belong together: changing one without the other would compare operands
// under the wrong type.
void DsetR(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstDsetR>();
    Operand* a = DoubleReg(context, op.Ra());
    Operand* b = DoubleReg(context, op.Rb());
    EmitFset(context, op.FComp(), op.BoolOp(), a, b, op.SrcPred(), op.SrcPredInv(), op.Rd(), op.AbsA(), op.AbsB(),
             op.NegA(), op.NegB(), op.BVal(), op.WriteCC(), Instruction::FP64);
}

void DsetI(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstDsetI>();
    Operand* a = DoubleReg(context, op.Ra());
    Operand* b = DoubleImm20(context, op.Imm20());
    EmitFset(context, op.FComp(), op.BoolOp(), a, b, op.SrcPred(), op.SrcPredInv(), op.Rd(), op.AbsA(), op.AbsB(),
             op.NegA(), op.NegB(), op.BVal(), op.WriteCC(), Instruction::FP64);
}

void DsetC(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstDsetC>();
    Operand* a = DoubleReg(context, op.Ra());
    Operand* b = DoubleCbuf(context, op.CbufSlot(), op.CbufOffset());
    EmitFset(context, op.FComp(), op.BoolOp(), a, b, op.SrcPred(), op.SrcPredInv(), op.Rd(), op.AbsA(), op.AbsB(),
             op.NegA(), op.NegB(), op.BVal(), op.WriteCC(), Instruction::FP64);
}

// FSETP and DSETP

namespace {

// Same comparison as EmitFset, but the outcome goes to predicates instead of a register. The raw
// comparison is handed on, since SetPredicatePair receives the logical operation and the source
// predicate itself; combining them here too would apply the predicate twice.
void EmitFsetp(EmitterContext& context, FComp condition, BoolOp logicOp, Operand* srcA, Operand* srcB, int srcPred,
               bool srcPredInv, int destPred, int destPredInv, bool absoluteA, bool absoluteB, bool negateA,
               bool negateB, bool /*writeCC*/, Instruction fpType) {
    srcA = AbsNeg(context, srcA, absoluteA, negateA, fpType);
    srcB = AbsNeg(context, srcB, absoluteB, negateB, fpType);

    Operand* res = InstEmit::GetFPComparison(context, condition, srcA, srcB, fpType);
    InstEmitAluHelper::SetPredicatePair(context, logicOp, res, srcPred, srcPredInv, destPred, destPredInv);
}

} // namespace

// Pd and Pdn are both destination indices and are passed in that order; swapping them would
// exchange the two results.
void FsetpR(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstFsetpR>();
    Operand* a = Reg(op.Ra());
    Operand* b = Reg(op.Rb());
    EmitFsetp(context, op.FComp(), op.BoolOp(), a, b, op.SrcPred(), op.SrcPredInv(), op.Pd(), op.Pdn(), op.AbsA(),
              op.AbsB(), op.NegA(), op.NegB(), op.WriteCC(), Instruction::FP32);
}

void FsetpI(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstFsetpI>();
    Operand* a = Reg(op.Ra());
    Operand* b = FloatImm20(op.Imm20());
    EmitFsetp(context, op.FComp(), op.BoolOp(), a, b, op.SrcPred(), op.SrcPredInv(), op.Pd(), op.Pdn(), op.AbsA(),
              op.AbsB(), op.NegA(), op.NegB(), op.WriteCC(), Instruction::FP32);
}

void FsetpC(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstFsetpC>();
    Operand* a = Reg(op.Ra());
    Operand* b = Cbuf(op.CbufSlot(), op.CbufOffset());
    EmitFsetp(context, op.FComp(), op.BoolOp(), a, b, op.SrcPred(), op.SrcPredInv(), op.Pd(), op.Pdn(), op.AbsA(),
              op.AbsB(), op.NegA(), op.NegB(), op.WriteCC(), Instruction::FP32);
}

// The sources are loaded as doubles, but the comparison still yields an ordinary -1 or 0, so the
// predicate step is the same as for FSETP.
void DsetpR(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstDsetpR>();
    Operand* a = DoubleReg(context, op.Ra());
    Operand* b = DoubleReg(context, op.Rb());
    EmitFsetp(context, op.FComp(), op.BoolOp(), a, b, op.SrcPred(), op.SrcPredInv(), op.Pd(), op.Pdn(), op.AbsA(),
              op.AbsB(), op.NegA(), op.NegB(), false, Instruction::FP64);
}

void DsetpI(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstDsetpI>();
    Operand* a = DoubleReg(context, op.Ra());
    Operand* b = DoubleImm20(context, op.Imm20());
    EmitFsetp(context, op.FComp(), op.BoolOp(), a, b, op.SrcPred(), op.SrcPredInv(), op.Pd(), op.Pdn(), op.AbsA(),
              op.AbsB(), op.NegA(), op.NegB(), false, Instruction::FP64);
}

void DsetpC(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstDsetpC>();
    Operand* a = DoubleReg(context, op.Ra());
    Operand* b = DoubleCbuf(context, op.CbufSlot(), op.CbufOffset());
    EmitFsetp(context, op.FComp(), op.BoolOp(), a, b, op.SrcPred(), op.SrcPredInv(), op.Pd(), op.Pdn(), op.AbsA(),
              op.AbsB(), op.NegA(), op.NegB(), false, Instruction::FP64);
}

// HSET2 and HSETP2

namespace {

// Compares lane by lane and packs both outcomes into one 32-bit register, the low lane in bits 0
// to 15 and the high lane in bits 16 to 31.
void EmitHset2(EmitterContext& context, FComp condition, BoolOp logicOp, const HalfLanes& srcA, const HalfLanes& srcB,
               int srcPred, bool srcPredInv, int rd, bool boolFloat) {
    Operand* low = InstEmit::GetFPComparison(context, condition, srcA[0], srcB[0], Instruction::FP32);
    Operand* high = InstEmit::GetFPComparison(context, condition, srcA[1], srcB[1], Instruction::FP32);

    Operand* pred = InstEmitHelper::GetPredicate(context, srcPred, srcPredInv);
    low = InstEmitAluHelper::GetPredLogicalOp(context, logicOp, low, pred);
    high = InstEmitAluHelper::GetPredLogicalOp(context, logicOp, high, pred);

    Operand* res = nullptr;
    if (boolFloat) {
        // Each lane becomes a 32-bit 1.0 or 0.0 first, because packing converts from single to
        // half precision. A true low lane and a false high lane give 0x00003C00, as 0x3C00 is 1.0
        // in half precision.
        Operand* lowFloat = Insts::ConditionalSelect(context, low, Const(OneFloatBits), Const(0));
        Operand* highFloat = Insts::ConditionalSelect(context, high, Const(OneFloatBits), Const(0));
        res = Insts::PackHalf2x16(context, lowFloat, highFloat);
    } else {
        // The low mask must be cut to 16 bits, or a true low lane would fill the high half as
        // well. The shift already clears the low bits of the other: low true and high false give
        // 0x0000FFFF, the reverse 0xFFFF0000.
        Operand* lowMask = Insts::BitwiseAnd(context, low, Const(0xFFFF));
        Operand* highMask = Insts::ShiftLeft(context, high, Const(16));
        res = Insts::BitwiseOr(context, lowMask, highMask);
    }
    Insts::Copy(context, Reg(rd), res);
}

// Writes one predicate per lane, or with hAnd set, one for both lanes holding and one for the
// opposite.
void EmitHsetp2(EmitterContext& context, FComp condition, BoolOp logicOp, const HalfLanes& srcA, const HalfLanes& srcB,
                int srcPred, bool srcPredInv, int destPred, int destPredInv, bool hAnd) {
    Operand* low = InstEmit::GetFPComparison(context, condition, srcA[0], srcB[0], Instruction::FP32);
    Operand* high = InstEmit::GetFPComparison(context, condition, srcA[1], srcB[1], Instruction::FP32);

    if (hAnd) {
        // The order matters: high is the inverse of the combined value, not of the low lane alone.
        // With low = -1 and high = 0, low becomes 0 and high becomes -1.
        low = Insts::BitwiseAnd(context, low, high);
        high = Insts::BitwiseNot(context, low);
    }

    Operand* pred = InstEmitHelper::GetPredicate(context, srcPred, srcPredInv);
    // Both results are computed before either copy, since a destination may be the same predicate
    // as the source; writing it early could change the input of the second operation. If both
    // destinations are the same, the second copy decides.
    Operand* first = InstEmitAluHelper::GetPredLogicalOp(context, logicOp, low, pred);
    Operand* second = InstEmitAluHelper::GetPredLogicalOp(context, logicOp, high, pred);
    Insts::Copy(context, Pred(destPred), first);
    Insts::Copy(context, Pred(destPredInv), second);
}

} // namespace

void Hset2R(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstHset2R>();
    HalfLanes a = Lanes(context, Reg(op.Ra()), op.ASwizzle(), op.AbsA(), op.NegA());
    HalfLanes b = Lanes(context, Reg(op.Rb()), op.BSwizzle(), op.AbsB(), op.NegB());
    EmitHset2(context, op.FComp(), op.BoolOp(), a, b, op.SrcPred(), op.SrcPredInv(), op.Rd(), op.Bval());
}

// The immediate supplies a separate value for each lane, so it goes through neither Lanes nor any
// modifiers.
void Hset2I(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstHset2I>();
    HalfLanes a = Lanes(context, Reg(op.Ra()), op.ASwizzle(), op.AbsA(), op.NegA());
    HalfLanes b = InstEmitHelper::GetHalfSrc(context, op.BimmH0(), op.BimmH1());
    EmitHset2(context, op.FComp(), op.BoolOp(), a, b, op.SrcPred(), op.SrcPredInv(), op.Rd(), op.Bval());
}

// The swizzle of the constant buffer source is fixed to F32, and its absolute modifier is fixed to
// false; only the negation comes from the instruction.
void Hset2C(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstHset2C>();
    HalfLanes a = Lanes(context, Reg(op.Ra()), op.ASwizzle(), op.AbsA(), op.NegA());
    HalfLanes b = Lanes(context, Cbuf(op.CbufSlot(), op.CbufOffset()), HalfSwizzle::F32, false, op.NegB());
    EmitHset2(context, op.FComp(), op.BoolOp(), a, b, op.SrcPred(), op.SrcPredInv(), op.Rd(), op.Bval());
}

void Hsetp2R(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstHsetp2R>();
    HalfLanes a = Lanes(context, Reg(op.Ra()), op.ASwizzle(), op.AbsA(), op.NegA());
    HalfLanes b = Lanes(context, Reg(op.Rb()), op.BSwizzle(), op.AbsB(), op.NegB());
    EmitHsetp2(context, op.FComp(), op.BoolOp(), a, b, op.SrcPred(), op.SrcPredInv(), op.Pd(), op.Pdn(), op.HAnd());
}

void Hsetp2I(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstHsetp2I>();
    HalfLanes a = Lanes(context, Reg(op.Ra()), op.ASwizzle(), op.AbsA(), op.NegA());
    HalfLanes b = InstEmitHelper::GetHalfSrc(context, op.BimmH0(), op.BimmH1());
    EmitHsetp2(context, op.FComp(), op.BoolOp(), a, b, op.SrcPred(), op.SrcPredInv(), op.Pd(), op.Pdn(), op.HAnd());
}

// Unlike Hset2C, this form takes the absolute modifier of the constant buffer source from the
// instruction.
void Hsetp2C(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstHsetp2C>();
    HalfLanes a = Lanes(context, Reg(op.Ra()), op.ASwizzle(), op.AbsA(), op.NegA());
    HalfLanes b = Lanes(context, Cbuf(op.CbufSlot(), op.CbufOffset()), HalfSwizzle::F32, op.AbsB(), op.NegB());
    EmitHsetp2(context, op.FComp(), op.BoolOp(), a, b, op.SrcPred(), op.SrcPredInv(), op.Pd(), op.Pdn(), op.HAnd());
}

} // namespace Shader::Instructions
