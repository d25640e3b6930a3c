/*
 * Translates the shader's integer comparisons, the selection by comparison and the minimum and
 * maximum into operations of the intermediate representation. The form emitters gather operands
 * and fields, and one worker per family builds the operations. Comparisons yield the masks 0 and
 * -1, which are then combined bitwise with predicates and flags. Operations on 64-bit values are
 * spread over two instructions that communicate through the condition flags, so their order
 * matters: a comparison handles the lower words first, a minimum or maximum the upper words first.
 */
#include "Graphics.Shader/Instructions/InstEmitters.h"

#include "Common/Exception.h"
#include "Graphics.Shader/Decoders/InstFormats.h"
#include "Graphics.Shader/IGpuAccessor.h"
#include "Graphics.Shader/Instructions/InstEmit.h"
#include "Graphics.Shader/Instructions/InstEmitAluHelper.h"
#include "Graphics.Shader/Instructions/InstEmitHelper.h"
#include "Graphics.Shader/Instructions/Operands.h"
#include "Graphics.Shader/IntermediateRepresentation/IrArena.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Graphics.Shader/Translation/EmitterContext.h"
#include "Graphics.Shader/Translation/EmitterContextInsts.h"

namespace Shader::Instructions {

using Decoders::BoolOp;
using Decoders::IComp;
using IR::Instruction;
using IR::Operand;
using IR::OperandHelper;
using Translation::EmitterContext;
using Insts = Translation::EmitterContextInsts;

namespace {

// Workers of the integer comparison emitters.
void EmitIcmp(Translation::EmitterContext& context, Decoders::IComp cmp, IR::Operand* srcA, IR::Operand* srcB,
              IR::Operand* srcC, int rd, bool isSigned);
void EmitIset(Translation::EmitterContext& context, Decoders::IComp cmp, Decoders::BoolOp logicOp, IR::Operand* srcA,
              IR::Operand* srcB, int srcPred, bool srcPredInv, int rd, bool boolFloat, bool isSigned, bool extended,
              bool writeCC);
// destPredInv is an int that receives op.Pdn(), a predicate number like destPred, and not a switch
// like srcPredInv.
void EmitIsetp(Translation::EmitterContext& context, Decoders::IComp cmp, Decoders::BoolOp logicOp, IR::Operand* srcA,
               IR::Operand* srcB, int srcPred, bool srcPredInv, int destPred, int destPredInv, bool isSigned,
               bool extended);
// xMode is the extended-mode field: 0 a plain 32-bit minimum or maximum, 1 (XLO) the low word
// of a 64-bit one whose high words an XHI step compared, 2 (XMED) unsupported, 3 (XHI) the high
// word, passing its comparison on in the condition flags.
void EmitImnmx(Translation::EmitterContext& context, IR::Operand* srcA, IR::Operand* srcB, IR::Operand* srcPred, int rd,
               bool isSigned, bool writeCC, int xMode = 0);

// The extended modes of IMNMX.
constexpr int XModeLo = 1;
constexpr int XModeMed = 2;
constexpr int XModeHi = 3;

// One comparison into a new local; the builders do not cover every signed and unsigned form.
Operand* Compare(EmitterContext& context, Instruction inst, Operand* a, Operand* b) {
    // Each call gets a local of its own, which is both the destination of the operation and the
    // returned operand, so several comparisons can be alive at once without touching a shader
    // register.
    Operand* result = OperandHelper::Local();
    context.Add(IR::IrArena::New<IR::Operation>(inst, result, std::initializer_list<Operand*>{a, b}));
    return result;
}

std::string ConditionMessage(IComp cmp) {
    return "Unexpected condition \"" + Decoders::ToString(cmp) + "\".";
}

// The sign matters once bit 31 is set: 0xFFFFFFFF is less than 1 as a signed number, but not as an
// unsigned one.
Operand* Less(EmitterContext& context, Operand* a, Operand* b, bool isSigned) {
    return isSigned ? Insts::ICompareLess(context, a, b) : Insts::ICompareLessUnsigned(context, a, b);
}

Operand* Greater(EmitterContext& context, Operand* a, Operand* b, bool isSigned) {
    return isSigned ? Insts::ICompareGreater(context, a, b) : Insts::ICompareGreaterUnsigned(context, a, b);
}

// In the extended case a and b are the upper words and the result also depends on the flags as
// they stand here. Nothing that writes Z or C may come between the lower words' step and this
// call.
Operand* GetComparison(EmitterContext& context, IComp cmp, Operand* a, Operand* b, bool isSigned, bool extended) {
    if (extended) {
        return InstEmit::GetIntComparisonExtended(context, cmp, a, b, isSigned);
    }
    return InstEmit::GetIntComparison(context, cmp, a, b, isSigned);
}

} // namespace

// The result is a mask, 0 for false and -1 for true, so callers can combine it with bitwise and,
// or and not. Eq and Ne have a single form because equal bits are equal under either sign; F and T
// are constants and emit no operation.
Operand* InstEmit::GetIntComparison(EmitterContext& context, IComp cmp, Operand* a, Operand* b, bool isSigned) {
    switch (cmp) {
    case IComp::F:
        return Const(0);
    case IComp::Lt:
        return Compare(context, isSigned ? Instruction::CompareLess : Instruction::CompareLessU32, a, b);
    case IComp::Eq:
        return Compare(context, Instruction::CompareEqual, a, b);
    case IComp::Le:
        return Compare(context, isSigned ? Instruction::CompareLessOrEqual : Instruction::CompareLessOrEqualU32, a, b);
    case IComp::Gt:
        return Compare(context, isSigned ? Instruction::CompareGreater : Instruction::CompareGreaterU32, a, b);
    case IComp::Ne:
        return Compare(context, Instruction::CompareNotEqual, a, b);
    case IComp::Ge:
        return Compare(context, isSigned ? Instruction::CompareGreaterOrEqual : Instruction::CompareGreaterOrEqualU32,
                       a, b);
    case IComp::T:
        return Const(-1);
    }
    throw Common::InvalidOperationException(ConditionMessage(cmp));
}

// Compares two 64-bit values whose upper words are a and b. Differing upper words decide alone;
// equal ones leave the decision to the flags of the lower words. isSigned applies to the upper
// words only, since a lower word has no sign bit. The carry convention is the one SetSubtractFlags
// leaves after a subtraction.
Operand* InstEmit::GetIntComparisonExtended(EmitterContext& context, IComp cmp, Operand* a, Operand* b, bool isSigned) {
    // Z says the lower words were equal and C that they did not borrow (lower a >= lower b).
    switch (cmp) {
    case IComp::F:
        return Const(0);
    case IComp::Lt: {
        // For 0x100000002 against 0x100000005 the lower step 2 - 5 borrows and leaves C clear; the
        // upper words are equal, so the first value is less.
        Operand* notC = Insts::BitwiseNot(context, Flag(IR::Register::FlagCarry));
        Operand* equal = Insts::ICompareEqual(context, a, b);
        Operand* equalAndBorrow = Insts::BitwiseAnd(context, equal, notC);
        Operand* less = Less(context, a, b, isSigned);
        return Insts::BitwiseOr(context, less, equalAndBorrow);
    }
    case IComp::Eq: {
        Operand* equal = Insts::ICompareEqual(context, a, b);
        return Insts::BitwiseAnd(context, equal, Flag(IR::Register::FlagZero));
    }
    case IComp::Le: {
        Operand* notC = Insts::BitwiseNot(context, Flag(IR::Register::FlagCarry));
        // Z has to be included, because equal lower words do not borrow and leave C set, which by
        // itself would read as not less.
        Operand* lowerLessOrEqual = Insts::BitwiseOr(context, Flag(IR::Register::FlagZero), notC);
        Operand* equal = Insts::ICompareEqual(context, a, b);
        Operand* equalAnd = Insts::BitwiseAnd(context, equal, lowerLessOrEqual);
        Operand* less = Less(context, a, b, isSigned);
        return Insts::BitwiseOr(context, less, equalAnd);
    }
    case IComp::Gt: {
        Operand* notZ = Insts::BitwiseNot(context, Flag(IR::Register::FlagZero));
        // C alone means greater or equal, so the equal case is taken out through Z.
        Operand* lowerGreater = Insts::BitwiseAnd(context, notZ, Flag(IR::Register::FlagCarry));
        Operand* equal = Insts::ICompareEqual(context, a, b);
        Operand* equalAnd = Insts::BitwiseAnd(context, equal, lowerGreater);
        Operand* greater = Greater(context, a, b, isSigned);
        return Insts::BitwiseOr(context, greater, equalAnd);
    }
    case IComp::Ne: {
        // The exact opposite of Eq: a difference in either word is enough.
        Operand* notEqual = Insts::ICompareNotEqual(context, a, b);
        Operand* notZ = Insts::BitwiseNot(context, Flag(IR::Register::FlagZero));
        return Insts::BitwiseOr(context, notEqual, notZ);
    }
    case IComp::Ge: {
        Operand* equal = Insts::ICompareEqual(context, a, b);
        // No test of Z is needed here, as C is already set when the lower words are equal.
        Operand* equalAnd = Insts::BitwiseAnd(context, equal, Flag(IR::Register::FlagCarry));
        Operand* greater = Greater(context, a, b, isSigned);
        return Insts::BitwiseOr(context, greater, equalAnd);
    }
    case IComp::T:
        return Const(-1);
    }
    throw Common::ArgumentException(ConditionMessage(cmp));
}

// ICMP

namespace {

// Compares c with 0 and writes a if the condition holds, otherwise b. With Gt, c = 3 selects a and
// c = 0 selects b. For unsigned operands Lt never holds and Ge always does, since no unsigned
// number lies below 0.
void EmitIcmp(EmitterContext& context, IComp cmp, Operand* srcA, Operand* srcB, Operand* srcC, int rd, bool isSigned) {
    Operand* condition = InstEmit::GetIntComparison(context, cmp, srcC, Const(0), isSigned);
    Operand* res = Insts::ConditionalSelect(context, condition, srcA, srcB);
    Insts::Copy(context, Reg(rd), res);
}

} // namespace

void IcmpR(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstIcmpR>();
    Operand* srcA = Reg(op.Ra());
    Operand* srcB = Reg(op.Rb());
    Operand* srcC = Reg(op.Rc());
    EmitIcmp(context, op.IComp(), srcA, srcB, srcC, op.Rd(), op.Signed());
}

void IcmpI(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstIcmpI>();
    Operand* srcA = Reg(op.Ra());
    Operand* srcB = Imm20(op.Imm20());
    Operand* srcC = Reg(op.Rc());
    EmitIcmp(context, op.IComp(), srcA, srcB, srcC, op.Rd(), op.Signed());
}

void IcmpC(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstIcmpC>();
    Operand* srcA = Reg(op.Ra());
    Operand* srcB = Cbuf(op.CbufSlot(), op.CbufOffset());
    Operand* srcC = Reg(op.Rc());
    EmitIcmp(context, op.IComp(), srcA, srcB, srcC, op.Rd(), op.Signed());
}

// The second candidate comes from Rc, and the value tested against 0 comes from the constant
// buffer.
void IcmpRc(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstIcmpRc>();
    Operand* srcA = Reg(op.Ra());
    Operand* srcB = Reg(op.Rc());
    Operand* srcC = Cbuf(op.CbufSlot(), op.CbufOffset());
    EmitIcmp(context, op.IComp(), srcA, srcB, srcC, op.Rd(), op.Signed());
}

// ISET

namespace {

// Combines the comparison with a predicate and writes the outcome to rd, as an integer mask or,
// with boolFloat, as 1.0 or 0.0. The comparison comes first because in the extended case it reads
// flags that this instruction may replace.
void EmitIset(EmitterContext& context, IComp cmp, BoolOp logicOp, Operand* srcA, Operand* srcB, int srcPred,
              bool srcPredInv, int rd, bool boolFloat, bool isSigned, bool extended, bool writeCC) {
    Operand* res = GetComparison(context, cmp, srcA, srcB, isSigned, extended);
    Operand* pred = InstEmitHelper::GetPredicate(context, srcPred, srcPredInv);
    res = InstEmitAluHelper::GetPredLogicalOp(context, logicOp, res, pred);

    if (!boolFloat) {
        Insts::Copy(context, Reg(rd), res);
        // The flags are derived from res and not from the sources, so the copy to rd above cannot
        // disturb them even if rd is a source register.
        InstEmitAluHelper::SetZnFlags(context, res, writeCC, extended);
        return;
    }

    // The integer 0 serves as 0.0 here, since both have the same bit pattern.
    Operand* value = Insts::ConditionalSelect(context, res, OperandHelper::ConstantFloat(1.0f), Const(0));
    Insts::Copy(context, Reg(rd), value);
    if (writeCC) {
        Operand* isZero = Insts::FPCompareEqual(context, value, Const(0), Instruction::FP32);
        Insts::Copy(context, Flag(IR::Register::FlagZero), isZero);
        // value is either 1.0 or 0.0, so N always ends up clear, and Z is set exactly when the
        // combined condition was false.
        Operand* isNegative = Insts::FPCompareLess(context, value, Const(0), Instruction::FP32);
        Insts::Copy(context, Flag(IR::Register::FlagNegative), isNegative);
    }
}

} // namespace

void IsetR(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstIsetR>();
    Operand* srcA = Reg(op.Ra());
    Operand* srcB = Reg(op.Rb());
    EmitIset(context, op.IComp(), op.BoolOp(), srcA, srcB, op.SrcPred(), op.SrcPredInv(), op.Rd(), op.BVal(),
             op.Signed(), op.X(), op.WriteCC());
}

void IsetI(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstIsetI>();
    Operand* srcA = Reg(op.Ra());
    Operand* srcB = Imm20(op.Imm20());
    EmitIset(context, op.IComp(), op.BoolOp(), srcA, srcB, op.SrcPred(), op.SrcPredInv(), op.Rd(), op.BVal(),
             op.Signed(), op.X(), op.WriteCC());
}

void IsetC(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstIsetC>();
    Operand* srcA = Reg(op.Ra());
    Operand* srcB = Cbuf(op.CbufSlot(), op.CbufOffset());
    EmitIset(context, op.IComp(), op.BoolOp(), srcA, srcB, op.SrcPred(), op.SrcPredInv(), op.Rd(), op.BVal(),
             op.Signed(), op.X(), op.WriteCC());
}

// ISETP

namespace {

// Emits the comparison only; SetPredicatePair receives its mask together with the source
// predicate, the logic operation and both destination predicates. No general register is written
// here.
void EmitIsetp(EmitterContext& context, IComp cmp, BoolOp logicOp, Operand* srcA, Operand* srcB, int srcPred,
               bool srcPredInv, int destPred, int destPredInv, bool isSigned, bool extended) {
    Operand* res = GetComparison(context, cmp, srcA, srcB, isSigned, extended);
    InstEmitAluHelper::SetPredicatePair(context, logicOp, res, srcPred, srcPredInv, destPred, destPredInv);
}

} // namespace

void IsetpR(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstIsetpR>();
    Operand* srcA = Reg(op.Ra());
    Operand* srcB = Reg(op.Rb());
    EmitIsetp(context, op.IComp(), op.BoolOp(), srcA, srcB, op.SrcPred(), op.SrcPredInv(), op.Pd(), op.Pdn(),
              op.Signed(), op.X());
}

void IsetpI(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstIsetpI>();
    Operand* srcA = Reg(op.Ra());
    Operand* srcB = Imm20(op.Imm20());
    EmitIsetp(context, op.IComp(), op.BoolOp(), srcA, srcB, op.SrcPred(), op.SrcPredInv(), op.Pd(), op.Pdn(),
              op.Signed(), op.X());
}

void IsetpC(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstIsetpC>();
    Operand* srcA = Reg(op.Ra());
    Operand* srcB = Cbuf(op.CbufSlot(), op.CbufOffset());
    EmitIsetp(context, op.IComp(), op.BoolOp(), srcA, srcB, op.SrcPred(), op.SrcPredInv(), op.Pd(), op.Pdn(),
              op.Signed(), op.X());
}

// IMNMX

namespace {

// Computes both the minimum and the maximum and lets srcPred choose: true takes the minimum, false
// the maximum. A 64-bit operation needs the XHI step first, with writeCC set, and then the XLO
// step, with no other flag writer between them.
void EmitImnmx(EmitterContext& context, Operand* srcA, Operand* srcB, Operand* srcPred, int rd, bool isSigned,
               bool writeCC, int xMode) {
    if (xMode == XModeMed) {
        context.GpuAccessor().Log("Shader instruction Imnmx.XMED is not supported.");
        // Leaves rd and the flags as they were.
        return;
    }
    if (xMode == XModeLo) {
        // The low word follows the high words' outcome, which the XHI step left in the flags: the
        // operand whose high word was less, or, with equal high words, the one whose low word is
        // less as an unsigned number.
        Operand* lowLess = Insts::ICompareLessUnsigned(context, srcA, srcB);
        // For the signed values 0xFFFFFFFF00000005 and 1, the XHI step finds -1 less than 0, so Z
        // is clear and N is set. N then picks the lower word 5 for the minimum, although 5 is
        // greater than 1; a separate minimum of the lower words would mix the two values.
        Operand* aIsLess =
            Insts::ConditionalSelect(context, Flag(IR::Register::FlagZero), lowLess, Flag(IR::Register::FlagNegative));
        Operand* min = Insts::ConditionalSelect(context, aIsLess, srcA, srcB);
        Operand* max = Insts::ConditionalSelect(context, aIsLess, srcB, srcA);
        Operand* res = Insts::ConditionalSelect(context, srcPred, min, max);
        Insts::Copy(context, Reg(rd), res);
        // Replaces the Z and N that the selection above has read, so it must stay behind it.
        InstEmitAluHelper::SetZnFlags(context, res, writeCC, false);
        return;
    }
    // isSigned takes effect from here on. The XLO step ignores it, because the sign was settled
    // when the upper words were compared.
    Operand* min = isSigned ? Insts::IMinimumS32(context, srcA, srcB) : Insts::IMinimumU32(context, srcA, srcB);
    Operand* max = isSigned ? Insts::IMaximumS32(context, srcA, srcB) : Insts::IMaximumU32(context, srcA, srcB);
    Operand* res = Insts::ConditionalSelect(context, srcPred, min, max);
    if (xMode == XModeHi) {
        if (writeCC) {
            // Z: the high words are equal; N: a's is less. That is all the XLO step needs. Both
            // are compared before the result is written, as compilers often give Rd the
            // register of a source.
            Operand* equal = Insts::ICompareEqual(context, srcA, srcB);
            Operand* less =
                isSigned ? Insts::ICompareLess(context, srcA, srcB) : Insts::ICompareLessUnsigned(context, srcA, srcB);
            Insts::Copy(context, Reg(rd), res);
            Insts::Copy(context, Flag(IR::Register::FlagZero), equal);
            Insts::Copy(context, Flag(IR::Register::FlagNegative), less);
        } else {
            // Without writeCC the outcome of the upper words is not recorded, and a following XLO
            // step would read whatever the flags held before.
            Insts::Copy(context, Reg(rd), res);
        }
        return;
    }
    Insts::Copy(context, Reg(rd), res);
    InstEmitAluHelper::SetZnFlags(context, res, writeCC, false);
}

} // namespace

// GetPredicate applies the inversion, so the worker sees one ready truth value; an inverted
// predicate turns a minimum into a maximum.
void ImnmxR(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstImnmxR>();
    Operand* srcA = Reg(op.Ra());
    Operand* srcB = Reg(op.Rb());
    Operand* srcPred = InstEmitHelper::GetPredicate(context, op.SrcPred(), op.SrcPredInv());
    EmitImnmx(context, srcA, srcB, srcPred, op.Rd(), op.Signed(), op.WriteCC(), op.XMode());
}

void ImnmxI(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstImnmxI>();
    Operand* srcA = Reg(op.Ra());
    Operand* srcB = Imm20(op.Imm20());
    Operand* srcPred = InstEmitHelper::GetPredicate(context, op.SrcPred(), op.SrcPredInv());
    EmitImnmx(context, srcA, srcB, srcPred, op.Rd(), op.Signed(), op.WriteCC(), op.XMode());
}

void ImnmxC(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstImnmxC>();
    Operand* srcA = Reg(op.Ra());
    Operand* srcB = Cbuf(op.CbufSlot(), op.CbufOffset());
    Operand* srcPred = InstEmitHelper::GetPredicate(context, op.SrcPred(), op.SrcPredInv());
    EmitImnmx(context, srcA, srcB, srcPred, op.Rd(), op.Signed(), op.WriteCC(), op.XMode());
}

} // namespace Shader::Instructions
