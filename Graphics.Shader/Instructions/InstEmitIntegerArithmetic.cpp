/*
 * Translates the shader's integer additions, multiply-adds, scaled additions and 16-bit
 * multiply-adds into operations of the intermediate representation. A form emitter fetches the
 * decoded instruction, builds its operands from registers, an immediate or a constant buffer word,
 * and hands them to the worker of its family; Iscadd32i alone does the work itself. The Insts
 * calls append operations to the context, so the order of the calls is the order in which the
 * shader carries them out. Instructions are linked through the condition flags: an extended
 * addition reads the carry that an earlier one left, so that read has to come before the flags are
 * replaced.
 */
#include "Graphics.Shader/Instructions/InstEmitters.h"

#include "Graphics.Shader/Decoders/InstFormats.h"
#include "Graphics.Shader/IGpuAccessor.h"
#include "Graphics.Shader/Instructions/InstEmit.h"
#include "Graphics.Shader/Instructions/InstEmitAluHelper.h"
#include "Graphics.Shader/Instructions/Operands.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/Translation/EmitterContext.h"
#include "Graphics.Shader/Translation/EmitterContextInsts.h"

namespace Shader::Instructions {

using Decoders::AvgMode;
using Decoders::HalfSelect;
using Decoders::Lrs;
using Decoders::XmadCop;
using Decoders::XmadCop2;
using IR::Operand;
using IR::OperandHelper;
using IR::OperandType;
using Translation::EmitterContext;
using Insts = Translation::EmitterContextInsts;

namespace {

// Workers of the integer arithmetic emitters; the form emitters read the fields and call them.
void EmitIadd(Translation::EmitterContext& context, IR::Operand* srcA, IR::Operand* srcB, int rd,
              Decoders::AvgMode avgMode, bool extended, bool writeCC);
void EmitIadd3(Translation::EmitterContext& context, Decoders::Lrs mode, IR::Operand* srcA, IR::Operand* srcB,
               IR::Operand* srcC, Decoders::HalfSelect partA, Decoders::HalfSelect partB, Decoders::HalfSelect partC,
               int rd, bool negateA, bool negateB, bool negateC);
void EmitImad(Translation::EmitterContext& context, IR::Operand* srcA, IR::Operand* srcB, IR::Operand* srcC, int rd,
              Decoders::AvgMode avgMode, bool signedA, bool signedB, bool high);
void EmitIscadd(Translation::EmitterContext& context, IR::Operand* srcA, IR::Operand* srcB, int rd, int shift,
                Decoders::AvgMode avgMode, bool writeCC);
void EmitLea(Translation::EmitterContext& context, IR::Operand* srcA, IR::Operand* srcB, int rd, bool negateA,
             int shift);
void EmitLeaHi(Translation::EmitterContext& context, IR::Operand* srcA, IR::Operand* srcB, IR::Operand* srcC, int rd,
               bool negateA, int shift);
void EmitXmad(Translation::EmitterContext& context, Decoders::XmadCop2 mode, IR::Operand* srcA, IR::Operand* srcB,
              IR::Operand* srcC, int rd, bool signedA, bool signedB, bool highA, bool highB, bool productShiftLeft,
              bool merge, bool extended, bool writeCC);
void EmitXmad(Translation::EmitterContext& context, Decoders::XmadCop mode, IR::Operand* srcA, IR::Operand* srcB,
              IR::Operand* srcC, int rd, bool signedA, bool signedB, bool highA, bool highB, bool productShiftLeft,
              bool merge, bool extended, bool writeCC);
// Condition flags of res = a + b (+ the carry flag when extended).
void SetIaddFlags(Translation::EmitterContext& context, IR::Operand* res, IR::Operand* srcA, IR::Operand* srcB,
                  bool setCC, bool extended);

// The incoming carry flag as the integer 0 or 1.
Operand* CarryIn(EmitterContext& context) {
    // A set flag is held as the mask -1, the same truth value the comparisons yield. Adding it
    // unmasked would take one off the sum instead of adding one.
    return Insts::BitwiseAnd(context, Flag(IR::Register::FlagCarry), Const(1));
}

// The signed overflow of x + y: the addends agree in sign and the result does not.
void SetOverflowFlag(EmitterContext& context, Operand* res, Operand* x, Operand* y) {
    // Bit 31 of t1 says that res and x differ in sign, bit 31 of t3 that x and y agree. For
    // 0x7FFFFFFF + 1 = 0x80000000, t1 is 0xFFFFFFFF, t2 is 0x7FFFFFFE and t3 is 0x80000001, so t4
    // is 0x80000001 and the flag is set.
    Operand* t1 = Insts::BitwiseExclusiveOr(context, res, x);
    Operand* t2 = Insts::BitwiseExclusiveOr(context, x, y);
    Operand* t3 = Insts::BitwiseNot(context, t2);
    Operand* t4 = Insts::BitwiseAnd(context, t1, t3);
    // The lower bits of t4 have no meaning; the signed comparison with 0 looks at bit 31 alone.
    Operand* overflow = Insts::ICompareLess(context, t4, Const(0));
    Insts::Copy(context, Flag(IR::Register::FlagOverflow), overflow);
}

// Flags of a subtraction without incoming carry. The adder computes x + y + 1 with y the
// complement of the subtrahend, so the carry means "no borrow" (x - 0 sets it), and the overflow
// is that of x + y.
void SetSubtractFlags(EmitterContext& context, Operand* res, Operand* x, Operand* y) {
    // 5 - 3 gives 2, which is not above 5, so the carry is set; 3 - 5 gives 0xFFFFFFFE, which is
    // above 3, so it is clear. The comparison has to include equality: 5 - 0 gives 5 again and
    // still does not borrow.
    Operand* carry = Insts::ICompareLessOrEqualUnsigned(context, res, x);
    Insts::Copy(context, Flag(IR::Register::FlagCarry), carry);
    SetOverflowFlag(context, res, x, y);
    InstEmitAluHelper::SetZnFlags(context, res, true, false);
}

// The flags of a + b (one of them negated by the addend mode, never both) without carry in.
// origA and origB are the addends before the negation.
void SetAddOrSubtractFlags(EmitterContext& context, Operand* res, Operand* a, Operand* b, Operand* origA,
                           Operand* origB, bool negatedA, bool negatedB, bool writeCC) {
    if (!writeCC) {
        return;
    }
    // The carry test compares res with the adder's own input, so x has to be the complement of a,
    // not its negation. With a = 0 and b = 5, x is 0xFFFFFFFF and res is 5, which sets the carry;
    // the negated a, 0, would leave it clear.
    if (negatedA) {
        Operand* notA = Insts::BitwiseNot(context, origA);
        SetSubtractFlags(context, res, notA, b);
    } else if (negatedB) {
        // The complement matters to the overflow test here. In 0 - 0x80000000 the negated b is
        // 0x80000000 again and would hide the overflow, while its complement 0x7FFFFFFF agrees in
        // sign with 0 and the result 0x80000000 does not.
        Operand* notB = Insts::BitwiseNot(context, origB);
        SetSubtractFlags(context, res, a, notB);
    } else {
        SetIaddFlags(context, res, a, b, true, false);
    }
}

// Picks the part of an addend that takes part in the sum; a half-word is widened with zeros. From
// 0x1234ABCD, H0 takes 0xABCD and H1 takes 0x1234. EmitIadd3 negates afterwards, so the sign
// applies to the widened value.
Operand* ExtendIadd3(EmitterContext& context, Operand* src, HalfSelect part) {
    switch (part) {
    case HalfSelect::B32:
        return src;
    case HalfSelect::H0:
        return Insts::BitwiseAnd(context, src, Const(0xFFFF));
    case HalfSelect::H1:
        return Insts::ShiftRightU32(context, src, Const(16));
    }
    // Only a value outside the three parts gets here. It is logged and the whole word is used, so
    // the translation goes on.
    context.GpuAccessor().Log("Iadd3 has invalid component selection " + Decoders::ToString(part) + ".");
    return src;
}

// Widens one half of src to 32 bits for EmitXmad. From 0x8001FFFE the lower half becomes 0xFFFE,
// or 0xFFFFFFFE when signed, and the upper half 0x8001, or 0xFFFF8001 when signed. The upper half
// needs no mask, since the shift itself fills the vacated bits with zeros or with copies of bit
// 31.
Operand* Extend16To32(EmitterContext& context, Operand* src, bool high, bool isSigned) {
    if (!high) {
        if (isSigned) {
            return Insts::BitfieldExtractS32(context, src, Const(0), Const(16));
        }
        return Insts::BitwiseAnd(context, src, Const(0xFFFF));
    }
    if (isSigned) {
        return Insts::ShiftRightS32(context, src, Const(16));
    }
    return Insts::ShiftRightU32(context, src, Const(16));
}

} // namespace

// IADD

namespace {

// The two branches differ in where the +1 of a negation comes from: INegate contains it, while the
// extended branch takes it from the carry flag. For the 64-bit 0x100000000 - 1, the plain lower
// step computes 0 - 1 = 0xFFFFFFFF and clears the carry; the extended upper step then computes 1 +
// ~0 + 0 = 0.
void EmitIadd(EmitterContext& context, Operand* srcA, Operand* srcB, int rd, AvgMode avgMode, bool extended,
              bool writeCC) {
    bool negateA = avgMode == AvgMode::NegA;
    bool negateB = avgMode == AvgMode::NegB;
    Operand* a = srcA;
    Operand* b = srcB;
    Operand* res = nullptr;

    if (extended) {
        // In a carry chain the incoming carry replaces the +1 of the two's complement: the
        // hardware computes a + ~b + C, so a 64-bit subtraction borrows exactly once.
        if (negateA) {
            a = Insts::BitwiseNot(context, a);
        }
        if (negateB) {
            b = Insts::BitwiseNot(context, b);
        }
        res = Insts::IAdd(context, a, b);
        Operand* carry = CarryIn(context);
        res = Insts::IAdd(context, res, carry);
        // a and b go in already complemented, so the flags describe the addition that was carried
        // out. CarryIn has to be emitted before this call, which overwrites the carry flag when
        // writeCC is set.
        SetIaddFlags(context, res, a, b, writeCC, true);
    } else {
        if (negateA) {
            a = Insts::INegate(context, a);
        }
        if (negateB) {
            b = Insts::INegate(context, b);
        }
        res = Insts::IAdd(context, a, b);
        // The operands before the negation go along with the negated ones, because the flags of a
        // subtraction are derived from the complement of the original value.
        SetAddOrSubtractFlags(context, res, a, b, srcA, srcB, negateA, negateB, writeCC);
    }

    // The destination is written last: rd may be the register of a source, and the flag operations
    // above still read the sources.
    Insts::Copy(context, Reg(rd), res);
}

// Recovers the carry from the wrapped 32-bit sum: without a carry in, the sum falls below an
// addend exactly when it passed 32 bits, as 0xFFFFFFFF + 2 = 1 does. srcA and srcB have to be the
// values really added, with any complement applied, and in the extended case the carry flag must
// still hold the incoming carry.
void SetIaddFlags(EmitterContext& context, Operand* res, Operand* srcA, Operand* srcB, bool setCC, bool extended) {
    if (!setCC) {
        return;
    }
    if (extended) {
        // With a carry in, a sum equal to the first addend means the addition wrapped exactly.
        Operand* equal = Insts::ICompareEqual(context, res, srcA);
        Operand* less = Insts::ICompareLessUnsigned(context, res, srcA);
        // 5 + 0xFFFFFFFF + 1 gives 5 again, so less is false and only this term reports the carry.
        // If the incoming carry is 0, an equal sum means that the second addend was 0, and the
        // mask clears the term.
        Operand* carried = Insts::BitwiseAnd(context, equal, Flag(IR::Register::FlagCarry));
        Operand* carry = Insts::BitwiseOr(context, carried, less);
        Insts::Copy(context, Flag(IR::Register::FlagCarry), carry);
    } else {
        Operand* carry = Insts::ICompareLessUnsigned(context, res, srcA);
        Insts::Copy(context, Flag(IR::Register::FlagCarry), carry);
    }
    SetOverflowFlag(context, res, srcA, srcB);
    InstEmitAluHelper::SetZnFlags(context, res, true, extended);
}

} // namespace

// The IADD forms differ only in where the second addend comes from. X selects the branch of
// EmitIadd that consumes the carry flag, so such an instruction depends on the last one that wrote
// it.
void IaddR(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstIaddR>();
    Operand* srcA = Reg(op.Ra());
    Operand* srcB = Reg(op.Rb());
    EmitIadd(context, srcA, srcB, op.Rd(), op.AvgMode(), op.X(), op.WriteCC());
}

void IaddI(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstIaddI>();
    Operand* srcA = Reg(op.Ra());
    Operand* srcB = Imm20(op.Imm20());
    EmitIadd(context, srcA, srcB, op.Rd(), op.AvgMode(), op.X(), op.WriteCC());
}

void IaddC(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstIaddC>();
    Operand* srcA = Reg(op.Ra());
    Operand* srcB = Cbuf(op.CbufSlot(), op.CbufOffset());
    EmitIadd(context, srcA, srcB, op.Rd(), op.AvgMode(), op.X(), op.WriteCC());
}

void Iadd32i(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstIadd32i>();
    Operand* srcA = Reg(op.Ra());
    Operand* srcB = Imm32(op.Imm32());
    EmitIadd(context, srcA, srcB, op.Rd(), op.AvgMode(), op.X(), op.WriteCC());
}

// IADD3

namespace {

// Emits ((a + b), optionally shifted by 16) + c. The halves are picked first and negated next, and
// c joins after the shift, so it is never shifted itself. With a = 0x18000, b = 0x8000 and c = 1,
// the right shift gives 2 + 1 = 3; the left shift pushes the set bit out and gives 0 + 1 = 1.
void EmitIadd3(EmitterContext& context, Lrs mode, Operand* srcA, Operand* srcB, Operand* srcC, HalfSelect partA,
               HalfSelect partB, HalfSelect partC, int rd, bool negateA, bool negateB, bool negateC) {
    Operand* a = ExtendIadd3(context, srcA, partA);
    if (negateA) {
        a = Insts::INegate(context, a);
    }
    Operand* b = ExtendIadd3(context, srcB, partB);
    if (negateB) {
        b = Insts::INegate(context, b);
    }
    Operand* c = ExtendIadd3(context, srcC, partC);
    if (negateC) {
        c = Insts::INegate(context, c);
    }

    Operand* sum = Insts::IAdd(context, a, b);
    if (mode == Lrs::RightShift) {
        sum = Insts::ShiftRightU32(context, sum, Const(16));
    } else if (mode == Lrs::LeftShift) {
        sum = Insts::ShiftLeft(context, sum, Const(16));
    }

    Operand* res = Insts::IAdd(context, sum, c);
    Insts::Copy(context, Reg(rd), res);
}

} // namespace

// Of the three IADD3 forms only this one reads half-word selectors and a shift mode; the other two
// pass whole words and Lrs::None, which leaves a plain three-way sum.
void Iadd3R(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstIadd3R>();
    Operand* srcA = Reg(op.Ra());
    Operand* srcB = Reg(op.Rb());
    Operand* srcC = Reg(op.Rc());
    EmitIadd3(context, op.Lrs(), srcA, srcB, srcC, op.Apart(), op.Bpart(), op.Cpart(), op.Rd(), op.NegA(), op.NegB(),
              op.NegC());
}

void Iadd3I(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstIadd3I>();
    Operand* srcA = Reg(op.Ra());
    Operand* srcB = Imm20(op.Imm20());
    Operand* srcC = Reg(op.Rc());
    EmitIadd3(context, Lrs::None, srcA, srcB, srcC, HalfSelect::B32, HalfSelect::B32, HalfSelect::B32, op.Rd(),
              op.NegA(), op.NegB(), op.NegC());
}

void Iadd3C(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstIadd3C>();
    Operand* srcA = Reg(op.Ra());
    Operand* srcB = Cbuf(op.CbufSlot(), op.CbufOffset());
    Operand* srcC = Reg(op.Rc());
    EmitIadd3(context, Lrs::None, srcA, srcB, srcC, HalfSelect::B32, HalfSelect::B32, HalfSelect::B32, op.Rd(),
              op.NegA(), op.NegB(), op.NegC());
}

// IMAD, IMUL

namespace {

// Emits the lower or upper word of a * b, plus c. The signs matter only for the upper word:
// 0xFFFFFFFF * 2 ends in 0xFFFFFFFE whether the first factor means -1 or 4294967295, but the upper
// word is 0xFFFFFFFF in the first case and 1 in the second.
void EmitImad(EmitterContext& context, Operand* srcA, Operand* srcB, Operand* srcC, int rd, AvgMode avgMode,
              bool signedA, bool signedB, bool high) {
    Operand* a = srcA;
    Operand* b = srcB;
    Operand* c = srcC;
    // NegA refers to the first term of the sum, the product, and not to the factor a. In the lower
    // word a * -b equals -(a * b), so negating one factor is enough. NegB refers to the second
    // term, c.
    if (avgMode == AvgMode::NegA) {
        b = Insts::INegate(context, b);
    } else if (avgMode == AvgMode::NegB) {
        c = Insts::INegate(context, c);
    }

    Operand* product = nullptr;
    if (!high) {
        product = Insts::IMultiply(context, a, b);
    } else if (signedA && signedB) {
        product = Insts::MultiplyHighS32(context, a, b);
    } else {
        product = Insts::MultiplyHighU32(context, a, b);
        // A negative signed operand of an otherwise unsigned product takes the other operand off
        // the high word once.
        if (signedA) {
            // sign is 0 or -1, so the correction is 0 or -b without a branch. With a = -1 and b =
            // 2 the unsigned upper word is 1, and adding -2 gives -1, the upper word of -2.
            Operand* sign = Insts::ShiftRightS32(context, a, Const(31));
            Operand* correction = Insts::IMultiply(context, b, sign);
            product = Insts::IAdd(context, product, correction);
        } else if (signedB) {
            // The mirrored case: read as unsigned, a negative b is 2^32 too large, which puts one
            // a too many into the upper word.
            Operand* sign = Insts::ShiftRightS32(context, b, Const(31));
            Operand* correction = Insts::IMultiply(context, a, sign);
            product = Insts::IAdd(context, product, correction);
        }
    }

    // Only an addend known to be 0 at translation time is dropped, such as the one the IMUL forms
    // pass. A register that merely happens to hold 0 is still added.
    bool zeroAddend = c->Type() == OperandType::Constant && c->Value() == 0;
    if (!zeroAddend) {
        product = Insts::IAdd(context, product, c);
    }

    Insts::Copy(context, Reg(rd), product);
}

} // namespace

void ImadR(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstImadR>();
    Operand* srcA = Reg(op.Ra());
    Operand* srcB = Reg(op.Rb());
    Operand* srcC = Reg(op.Rc());
    EmitImad(context, srcA, srcB, srcC, op.Rd(), op.AvgMode(), op.ASigned(), op.BSigned(), op.Hilo());
}

void ImadI(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstImadI>();
    Operand* srcA = Reg(op.Ra());
    Operand* srcB = Imm20(op.Imm20());
    Operand* srcC = Reg(op.Rc());
    EmitImad(context, srcA, srcB, srcC, op.Rd(), op.AvgMode(), op.ASigned(), op.BSigned(), op.Hilo());
}

void ImadC(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstImadC>();
    Operand* srcA = Reg(op.Ra());
    Operand* srcB = Cbuf(op.CbufSlot(), op.CbufOffset());
    Operand* srcC = Reg(op.Rc());
    EmitImad(context, srcA, srcB, srcC, op.Rd(), op.AvgMode(), op.ASigned(), op.BSigned(), op.Hilo());
}

// Rc and the constant buffer trade places compared with ImadC: the register is the second factor
// and the buffer word is the addend.
void ImadRc(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstImadRc>();
    Operand* srcA = Reg(op.Ra());
    Operand* srcB = Reg(op.Rc());
    Operand* srcC = Cbuf(op.CbufSlot(), op.CbufOffset());
    EmitImad(context, srcA, srcB, srcC, op.Rd(), op.AvgMode(), op.ASigned(), op.BSigned(), op.Hilo());
}

// This form accumulates: rd is the addend as well as the destination, so its old value has to be
// read before the final copy in EmitImad replaces it.
void Imad32i(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstImad32i>();
    Operand* srcA = Reg(op.Ra());
    Operand* srcB = Imm32(op.Imm32());
    Operand* srcC = Reg(op.Rd());
    EmitImad(context, srcA, srcB, srcC, op.Rd(), op.AvgMode(), op.ASigned(), op.BSigned(), op.Hilo());
}

// The IMUL forms are IMADs with a constant addend of 0. NoNeg leaves that constant untouched, so
// EmitImad can recognise it and emit no addition.
void ImulR(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstImulR>();
    Operand* srcA = Reg(op.Ra());
    Operand* srcB = Reg(op.Rb());
    Operand* srcC = Const(0);
    EmitImad(context, srcA, srcB, srcC, op.Rd(), AvgMode::NoNeg, op.ASigned(), op.BSigned(), op.Hilo());
}

void ImulI(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstImulI>();
    Operand* srcA = Reg(op.Ra());
    Operand* srcB = Imm20(op.Imm20());
    Operand* srcC = Const(0);
    EmitImad(context, srcA, srcB, srcC, op.Rd(), AvgMode::NoNeg, op.ASigned(), op.BSigned(), op.Hilo());
}

void ImulC(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstImulC>();
    Operand* srcA = Reg(op.Ra());
    Operand* srcB = Cbuf(op.CbufSlot(), op.CbufOffset());
    Operand* srcC = Const(0);
    EmitImad(context, srcA, srcB, srcC, op.Rd(), AvgMode::NoNeg, op.ASigned(), op.BSigned(), op.Hilo());
}

void Imul32i(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstImul32i>();
    Operand* srcA = Reg(op.Ra());
    Operand* srcB = Imm32(op.Imm32());
    Operand* srcC = Const(0);
    EmitImad(context, srcA, srcB, srcC, op.Rd(), AvgMode::NoNeg, op.ASigned(), op.BSigned(), op.Hilo());
}

// ISCADD

namespace {

// Emits (a << shift) + b, negating after the shift. With a = 3, shift = 2, b = 20 and NegA, the
// scaled value 12 becomes -12 and the result is 8.
void EmitIscadd(EmitterContext& context, Operand* srcA, Operand* srcB, int rd, int shift, AvgMode avgMode,
                bool writeCC) {
    Operand* scaled = Insts::ShiftLeft(context, srcA, Const(shift));
    Operand* s = scaled;
    Operand* b = srcB;
    bool negateA = avgMode == AvgMode::NegA;
    bool negateB = avgMode == AvgMode::NegB;
    if (negateA) {
        s = Insts::INegate(context, s);
    }
    if (negateB) {
        b = Insts::INegate(context, b);
    }

    Operand* res = Insts::IAdd(context, s, b);
    // The value before the negation is scaled, not srcA. In the example above the adder's input is
    // ~12 = 0xFFFFFFF3; the result 8 lies below it, so the carry is set and reports no borrow.
    SetAddOrSubtractFlags(context, res, s, b, scaled, srcB, negateA, negateB, writeCC);
    Insts::Copy(context, Reg(rd), res);
}

} // namespace

void IscaddR(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstIscaddR>();
    Operand* srcA = Reg(op.Ra());
    Operand* srcB = Reg(op.Rb());
    EmitIscadd(context, srcA, srcB, op.Rd(), op.Imm5(), op.AvgMode(), op.WriteCC());
}

void IscaddI(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstIscaddI>();
    Operand* srcA = Reg(op.Ra());
    Operand* srcB = Imm20(op.Imm20());
    EmitIscadd(context, srcA, srcB, op.Rd(), op.Imm5(), op.AvgMode(), op.WriteCC());
}

void IscaddC(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstIscaddC>();
    Operand* srcA = Reg(op.Ra());
    Operand* srcB = Cbuf(op.CbufSlot(), op.CbufOffset());
    EmitIscadd(context, srcA, srcB, op.Rd(), op.Imm5(), op.AvgMode(), op.WriteCC());
}

// No addend mode is read for this form, so the flags are those of a plain addition and
// SetIaddFlags is called directly.
void Iscadd32i(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstIscadd32i>();
    Operand* scaled = Insts::ShiftLeft(context, Reg(op.Ra()), Const(op.Imm5()));
    Operand* immediate = Imm32(op.Imm32());
    Operand* res = Insts::IAdd(context, scaled, immediate);
    SetIaddFlags(context, res, scaled, immediate, op.WriteCC(), false);
    Insts::Copy(context, Reg(op.Rd()), res);
}

// LEA, LEA.HI

namespace {

// Emits (a << shift) + b, the form of an array address: index 5 with shift 3 and base 0x1000 gives
// 0x1028. A negation applies to the scaled value.
void EmitLea(EmitterContext& context, Operand* srcA, Operand* srcB, int rd, bool negateA, int shift) {
    Operand* scaled = Insts::ShiftLeft(context, srcA, Const(shift));
    if (negateA) {
        scaled = Insts::INegate(context, scaled);
    }
    Operand* res = Insts::IAdd(context, scaled, srcB);
    Insts::Copy(context, Reg(rd), res);
}

// Treats srcC and srcA as the upper and lower word of one 64-bit value, shifts it left and adds
// srcB to the upper word. The bits that leave a at the top enter high at the bottom: with shift =
// 4, a = 0x80000001 and c = 2, high is 0x8 | 0x20 = 0x28. The lower word is needed only for the
// negation.
void EmitLeaHi(EmitterContext& context, Operand* srcA, Operand* srcB, Operand* srcC, int rd, bool negateA, int shift) {
    Operand* low = Insts::ShiftLeft(context, srcA, Const(shift));
    // Shifting by 32 would not clear the word, so a zero shift carries nothing out of a.
    Operand* high = shift != 0 ? Insts::ShiftRightU32(context, srcA, Const(32 - shift)) : Const(0);
    Operand* shiftedC = Insts::ShiftLeft(context, srcC, Const(shift));
    high = Insts::BitwiseOr(context, high, shiftedC);

    // Negates the 64-bit pair by complementing both words and adding 1 across them. The 1 reaches
    // the upper word only if the lower word was 0: high 1 and low 0 become 0xFFFFFFFE and
    // 0xFFFFFFFF, and the addition turns them into 0xFFFFFFFF and 0.
    if (negateA) {
        low = Insts::BitwiseNot(context, low);
        high = Insts::BitwiseNot(context, high);
        Operand* carry = nullptr;
        low = InstEmitAluHelper::AddWithCarry(context, low, Const(1), carry);
        high = Insts::IAdd(context, high, carry);
    }

    Operand* res = Insts::IAdd(context, high, srcB);
    Insts::Copy(context, Reg(rd), res);
}

} // namespace

void LeaR(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstLeaR>();
    Operand* srcA = Reg(op.Ra());
    Operand* srcB = Reg(op.Rb());
    EmitLea(context, srcA, srcB, op.Rd(), op.NegA(), op.ImmU5());
}

void LeaI(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstLeaI>();
    Operand* srcA = Reg(op.Ra());
    Operand* srcB = Imm20(op.Imm20());
    EmitLea(context, srcA, srcB, op.Rd(), op.NegA(), op.ImmU5());
}

void LeaC(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstLeaC>();
    Operand* srcA = Reg(op.Ra());
    Operand* srcB = Cbuf(op.CbufSlot(), op.CbufOffset());
    EmitLea(context, srcA, srcB, op.Rd(), op.NegA(), op.ImmU5());
}

void LeaHiR(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstLeaHiR>();
    Operand* srcA = Reg(op.Ra());
    Operand* srcB = Reg(op.Rb());
    Operand* srcC = Reg(op.Rc());
    EmitLeaHi(context, srcA, srcB, srcC, op.Rd(), op.NegA(), op.ImmU5());
}

void LeaHiC(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstLeaHiC>();
    Operand* srcA = Reg(op.Ra());
    Operand* srcB = Cbuf(op.CbufSlot(), op.CbufOffset());
    Operand* srcC = Reg(op.Rc());
    EmitLeaHi(context, srcA, srcB, srcC, op.Rd(), op.NegA(), op.ImmU5());
}

// XMAD

namespace {

// Front for the narrower mode type: it lets four modes through to the other overload and logs the
// rest, emitting nothing for them, so rd and the flags keep their values.
void EmitXmad(EmitterContext& context, XmadCop2 mode, Operand* srcA, Operand* srcB, Operand* srcC, int rd, bool signedA,
              bool signedB, bool highA, bool highB, bool productShiftLeft, bool merge, bool extended, bool writeCC) {
    switch (mode) {
    case XmadCop2::Cfull:
    case XmadCop2::Clo:
    case XmadCop2::Chi:
    case XmadCop2::Csfu:
        // The cast carries the number over unchanged, so these four enumerators must have the same
        // values in both enumerations.
        EmitXmad(context, static_cast<XmadCop>(mode), srcA, srcB, srcC, rd, signedA, signedB, highA, highB,
                 productShiftLeft, merge, extended, writeCC);
        return;
    }
    context.GpuAccessor().Log("Invalid XMAD mode \"" + Decoders::ToString(mode) + "\".");
}

// Multiplies two half-words and adds an addend chosen by the mode. The steps depend on their
// order: the halves are widened before the product, the product is shifted before the addition,
// and the flags are taken before the merge alters the result.
void EmitXmad(EmitterContext& context, XmadCop mode, Operand* srcA, Operand* srcB, Operand* srcC, int rd, bool signedA,
              bool signedB, bool highA, bool highB, bool productShiftLeft, bool merge, bool extended, bool writeCC) {
    Operand* a = Extend16To32(context, srcA, highA, signedA);
    Operand* b = Extend16To32(context, srcB, highB, signedB);

    Operand* product = Insts::IMultiply(context, a, b);
    // Moves the product up by a half-word, as a partial product of a wider multiplication needs;
    // what passes bit 31 is lost, so 0x12345 becomes 0x23450000.
    if (productShiftLeft) {
        product = Insts::ShiftLeft(context, product, Const(16));
    }

    Operand* addend = nullptr;
    switch (mode) {
    case XmadCop::Cfull:
        addend = srcC;
        break;
    case XmadCop::Clo:
        // Both half-word modes widen with zeros, whatever signedA and signedB say: those describe
        // the factors only.
        addend = Extend16To32(context, srcC, false, false);
        break;
    case XmadCop::Chi:
        addend = Extend16To32(context, srcC, true, false);
        break;
    case XmadCop::Csfu: {
        // Only a sign-extended half-word can have bit 31 set; each such operand takes 0x10000 off.
        Operand* signA = Insts::ShiftRightU32(context, a, Const(31));
        Operand* t1 = Insts::ShiftLeft(context, signA, Const(16));
        Operand* signB = Insts::ShiftRightU32(context, b, Const(31));
        Operand* t2 = Insts::ShiftLeft(context, signB, Const(16));
        // With both halves negative, t1 and t2 are 0x10000 each and 0x20000 comes off the addend;
        // with non-negative halves the addend is srcC itself.
        Operand* total = Insts::IAdd(context, t1, t2);
        addend = Insts::ISubtract(context, srcC, total);
        break;
    }
    case XmadCop::Cbcc: {
        // Works on the whole srcB and not on the selected half b. The shift keeps the lower half
        // of srcB, so 0x00030007 adds 0x00070000 even when highB chose the upper half as the
        // factor.
        Operand* shiftedB = Insts::ShiftLeft(context, srcB, Const(16));
        addend = Insts::IAdd(context, srcC, shiftedB);
        break;
    }
    default:
        context.GpuAccessor().Log("Invalid XMAD mode \"" + Decoders::ToString(mode) + "\".");
        // Leaves before rd and the flags are written, so both keep their earlier values.
        return;
    }

    Operand* res = Insts::IAdd(context, product, addend);
    if (extended) {
        Operand* carry = CarryIn(context);
        res = Insts::IAdd(context, res, carry);
    }

    // Has to stand before the merge: the flags are derived by comparing the full sum with its
    // addends, and after the merge the upper half of res no longer belongs to that sum.
    SetIaddFlags(context, res, product, addend, writeCC, extended);

    if (merge) {
        // Keeps the lower half of the sum and puts the lower half of srcB above it: 0x1234ABCD
        // merged with 0x5678 gives 0x5678ABCD.
        Operand* low = Insts::BitwiseAnd(context, res, Const(0xFFFF));
        Operand* upper = Insts::ShiftLeft(context, srcB, Const(16));
        res = Insts::BitwiseOr(context, low, upper);
    }

    Insts::Copy(context, Reg(rd), res);
}

} // namespace

// Which EmitXmad overload a form reaches is decided by the type that its op.XmadCop() returns, so
// changing that type changes the set of accepted modes.
void XmadR(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstXmadR>();
    Operand* srcA = Reg(op.Ra());
    Operand* srcB = Reg(op.Rb());
    Operand* srcC = Reg(op.Rc());
    EmitXmad(context, op.XmadCop(), srcA, srcB, srcC, op.Rd(), op.ASigned(), op.BSigned(), op.HiloA(), op.HiloB(),
             op.Psl(), op.Mrg(), op.X(), op.WriteCC());
}

// The immediate is a 16-bit field with no upper half to choose, so highB is fixed to false.
void XmadI(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstXmadI>();
    Operand* srcA = Reg(op.Ra());
    Operand* srcB = Const(op.Imm16());
    Operand* srcC = Reg(op.Rc());
    EmitXmad(context, op.XmadCop(), srcA, srcB, srcC, op.Rd(), op.ASigned(), op.BSigned(), op.HiloA(), false, op.Psl(),
             op.Mrg(), op.X(), op.WriteCC());
}

void XmadC(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstXmadC>();
    Operand* srcA = Reg(op.Ra());
    Operand* srcB = Cbuf(op.CbufSlot(), op.CbufOffset());
    Operand* srcC = Reg(op.Rc());
    EmitXmad(context, op.XmadCop(), srcA, srcB, srcC, op.Rd(), op.ASigned(), op.BSigned(), op.HiloA(), op.HiloB(),
             op.Psl(), op.Mrg(), op.X(), op.WriteCC());
}

// The second factor comes from Rc and the addend from the constant buffer; the product shift and
// the merge are fixed to off.
void XmadRc(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstXmadRc>();
    Operand* srcA = Reg(op.Ra());
    Operand* srcB = Reg(op.Rc());
    Operand* srcC = Cbuf(op.CbufSlot(), op.CbufOffset());
    EmitXmad(context, op.XmadCop(), srcA, srcB, srcC, op.Rd(), op.ASigned(), op.BSigned(), op.HiloA(), op.HiloB(),
             false, false, op.X(), op.WriteCC());
}

} // namespace Shader::Instructions
