/*
 * Translates the byte-permute instruction PRMT and the bitwise instructions LOP, LOP32I and LOP3
 * into intermediate operations. Each public emitter reads its decoded instruction from the
 * context, turns the fields into register, immediate or constant-buffer operands, and passes them
 * to a worker shared by the forms of that instruction. The workers append operations through Insts
 * and copy the finished value to the destination register. For the logic instructions the same
 * result operand also feeds the optional predicate, written before the register, and the condition
 * flags, set after it; PRMT touches neither.
 */
#include "Graphics.Shader/Instructions/InstEmitters.h"

#include "Graphics.Shader/Decoders/InstFormats.h"
#include "Graphics.Shader/IGpuAccessor.h"
#include "Graphics.Shader/Instructions/InstEmit.h"
#include "Graphics.Shader/Instructions/InstEmitAluHelper.h"
#include "Graphics.Shader/Instructions/Lop3Expression.h"
#include "Graphics.Shader/Instructions/Operands.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Graphics.Shader/Translation/EmitterContext.h"
#include "Graphics.Shader/Translation/EmitterContextInsts.h"

#include <cstdint>
#include <string>

namespace Shader::Instructions {

using Decoders::LogicOp;
using Decoders::PredicateOp;
using IR::Operand;
using IR::OperandHelper;
using IR::RegisterType;
using Translation::EmitterContext;
using Insts = Translation::EmitterContextInsts;

namespace {

// Workers of the logic emitters.
void EmitLop(Translation::EmitterContext& context, Decoders::LogicOp op, Decoders::PredicateOp predOp,
             IR::Operand* srcA, IR::Operand* srcB, int rd, int destPred, bool invertA, bool invertB, bool extended,
             bool writeCC);
// The condition is computed from the result operand itself, so the logic workers call this as soon
// as that operand exists.
void EmitLopPredWrite(Translation::EmitterContext& context, IR::Operand* result, Decoders::PredicateOp predOp,
                      int pred);
// The byte permutation of the pair c:a by the selector; mode is the PRMT mode field.
void EmitPrmt(Translation::EmitterContext& context, IR::Operand* srcA, IR::Operand* selector, IR::Operand* srcC, int rd,
              int mode);

// Naming the true predicate as the destination means that no predicate is written. The forms
// without a predicate result pass this value so that EmitLopPredWrite returns at once.
constexpr int NoPredicate = IR::Register::PredicateTrueIndex;

// Builds the three-input expression once from the truth table, then uses that one operand for the
// predicate test, the register and the flags. The table value is passed on as it stands, without a
// range check here.
void EmitLop3(EmitterContext& context, Operand* srcA, Operand* srcB, Operand* srcC, int table, PredicateOp predOp,
              int pred, int rd, bool extended, bool writeCC) {
    Operand* res = Lop3Expression::GetFromTruthTable(context, srcA, srcB, srcC, table);
    EmitLopPredWrite(context, res, predOp, pred);
    Insts::Copy(context, Reg(rd), res);
    InstEmitAluHelper::SetZnFlags(context, res, writeCC, extended);
}

// The byte-selection modes of PRMT.
enum class PermuteMode {
    // The mode field of the instruction is cast straight to this type, so the order of the
    // enumerators is the encoding. Replicate16 must stay last, because EmitPrmt uses it as the
    // upper bound of its validity check.
    Index,
    Forward4Extract,
    Backward4Extract,
    Replicate8,
    EdgeClampLeft,
    EdgeClampRight,
    Replicate16
};

// Which of the eight source bytes (0-3 from a, 4-7 from c) byte i of the result takes, and whether
// it is replaced by the replicated sign of that byte; for a selector known at translation time.
struct ByteChoice {
    // In the range 0 to 7; bit 2 tells c from a, and bits 0-1 give the byte within that word.
    std::int32_t Index;
    // When set, the result byte becomes 0x00 or 0xFF according to the top bit of the chosen byte.
    bool SignReplicate;
};

// Modes other than Index use just the low two bits of the selector, as n. Any change here has to
// be repeated in the overload for register selectors, or the same instruction would behave
// differently with a constant.
ByteChoice ChooseByte(PermuteMode mode, std::uint32_t selector, std::int32_t i) {
    const auto n = static_cast<std::int32_t>(selector & 3);
    switch (mode) {
    case PermuteMode::Index: {
        // Each result byte has its own nibble: bits 0-2 are the index and bit 3 asks for the sign.
        // A nibble of 0xC for i = 2 gives index 4, the lowest byte of c, with its sign replicated
        // into result byte 2.
        const auto nibble = static_cast<std::int32_t>((selector >> (4 * i)) & 0xF);
        return {nibble & 7, (nibble & 8) != 0};
    }
    case PermuteMode::Forward4Extract:
        // No wrap is needed, since n and i are at most 3 and their sum at most 6.
        return {n + i, false};
    case PermuteMode::Backward4Extract:
        // The mask wraps negative differences round to the top of the pair: n = 1 gives 1, 0, 7, 6
        // for i = 0 to 3.
        return {(n - i) & 7, false};
    case PermuteMode::Replicate8:
        return {n, false};
    case PermuteMode::EdgeClampLeft:
        // Indices below n are raised to n: n = 2 gives 2, 2, 2, 3.
        return {i > n ? i : n, false};
    case PermuteMode::EdgeClampRight:
        // Indices above n are lowered to n: n = 2 gives 0, 1, 2, 2.
        return {i < n ? i : n, false};
    case PermuteMode::Replicate16:
        // Bit 0 of n picks a half of a, which is then repeated: an odd n gives 2, 3, 2, 3 and an
        // even one 0, 1, 0, 1.
        return {((n & 1) << 1) | (i & 1), false};
    }
    // Reached only by a value outside the enumeration, which EmitPrmt has already turned away; it
    // would keep byte i of a.
    return {i, false};
}

// The same choice when the selector is a register: the index as an operand, and the sign flag
// (nullptr outside the index mode, which alone has one).
struct ByteChoiceOperands {
    Operand* Index;
    Operand* SignReplicate;
};

// Emits at run time the arithmetic that the constant overload performs during translation. In the
// Index mode n is nullptr, because EmitPrmt does not compute it there, so that case must work from
// the selector alone.
ByteChoiceOperands ChooseByte(EmitterContext& context, PermuteMode mode, Operand* selector, Operand* n,
                              std::int32_t i) {
    switch (mode) {
    case PermuteMode::Index: {
        Operand* nibble = Insts::BitfieldExtractU32(context, selector, Const(4 * i), Const(4));
        Operand* index = Insts::BitwiseAnd(context, nibble, Const(7));
        Operand* signBit = Insts::BitwiseAnd(context, nibble, Const(8));
        // The sign bit is turned into a condition here, because FetchByte hands it directly to a
        // conditional select.
        Operand* signReplicate = Insts::ICompareNotEqual(context, signBit, Const(0));
        return {index, signReplicate};
    }
    case PermuteMode::Forward4Extract:
        return {Insts::IAdd(context, n, Const(i)), nullptr};
    case PermuteMode::Backward4Extract: {
        // The difference may wrap below zero; masking with 7 still gives the right index, because
        // 2^32 is a multiple of 8.
        Operand* back = Insts::ISubtract(context, n, Const(i));
        return {Insts::BitwiseAnd(context, back, Const(7)), nullptr};
    }
    case PermuteMode::Replicate8:
        return {n, nullptr};
    case PermuteMode::EdgeClampLeft:
        // The unsigned comparison is enough, as both sides lie between 0 and 3.
        return {Insts::IMaximumU32(context, n, Const(i)), nullptr};
    case PermuteMode::EdgeClampRight:
        return {Insts::IMinimumU32(context, n, Const(i)), nullptr};
    case PermuteMode::Replicate16: {
        Operand* half = Insts::BitwiseAnd(context, n, Const(1));
        Operand* halfBase = Insts::ShiftLeft(context, half, Const(1));
        return {Insts::BitwiseOr(context, halfBase, Const(i & 1)), nullptr};
    }
    }
    return {Const(i), nullptr};
}

// The chosen byte in bits 0-7 of the result, zeros above.
Operand* FetchByte(EmitterContext& context, Operand* a, Operand* c, const ByteChoice& choice) {
    Operand* word = choice.Index < 4 ? a : c;
    // Index 6 reads c at bit 16: (6 & 3) * 8.
    const std::int32_t shift = (choice.Index & 3) * 8;
    if (choice.SignReplicate) {
        // A signed extraction of the single top bit gives 0 or all ones. The mask then cuts this
        // to one byte, so the bits above stay zero as the caller expects.
        Operand* sign = Insts::BitfieldExtractS32(context, word, Const(shift + 7), Const(1));
        return Insts::BitwiseAnd(context, sign, Const(0xFF));
    }
    return Insts::BitfieldExtractU32(context, word, Const(shift), Const(8));
}

// The word and the shift depend on a run-time index, so both source words are offered to a select
// and the bit position is computed by emitted operations.
Operand* FetchByte(EmitterContext& context, Operand* a, Operand* c, const ByteChoiceOperands& choice) {
    Operand* isLow = Insts::ICompareLessUnsigned(context, choice.Index, Const(4));
    Operand* word = Insts::ConditionalSelect(context, isLow, a, c);
    Operand* byteInWord = Insts::BitwiseAnd(context, choice.Index, Const(3));
    Operand* shift = Insts::ShiftLeft(context, byteInWord, Const(3));
    Operand* byte = Insts::BitfieldExtractU32(context, word, shift, Const(8));
    // Only the Index mode carries a sign flag; the other modes need no second extraction and no
    // select.
    if (choice.SignReplicate == nullptr) {
        return byte;
    }
    // The shift is at most 24, so the sign position is at most 31 and stays inside the word.
    Operand* signPosition = Insts::IAdd(context, shift, Const(7));
    Operand* sign = Insts::BitfieldExtractS32(context, word, signPosition, Const(1));
    Operand* signByte = Insts::BitwiseAnd(context, sign, Const(0xFF));
    return Insts::ConditionalSelect(context, choice.SignReplicate, signByte, byte);
}

} // namespace

// PRMT

namespace {

// Assembles the result a byte at a time, from the lowest up. With the constant selector 0x0123 in
// Index mode the nibbles from the bottom are 3, 2, 1, 0, so the result is a with its bytes
// reversed.
void EmitPrmt(EmitterContext& context, Operand* srcA, Operand* selector, Operand* srcC, int rd, int mode) {
    // The check must come before the cast to PermuteMode. An invalid mode is logged and leaves the
    // destination register unwritten.
    if (mode < 0 || mode > static_cast<int>(PermuteMode::Replicate16)) {
        context.GpuAccessor().Log("Invalid PRMT mode: " + std::to_string(mode) + ".");
        return;
    }
    const auto permuteMode = static_cast<PermuteMode>(mode);
    // A constant selector is resolved here, so the usual packing and unpacking of bytes becomes a
    // few bit-field extractions instead of a selection per byte.
    const bool isConstant = selector->Type() == IR::OperandType::Constant;
    // Shared by the four bytes, so it is emitted once ahead of the loop. It is left out where
    // nothing would read it.
    Operand* n =
        isConstant || permuteMode == PermuteMode::Index ? nullptr : Insts::BitwiseAnd(context, selector, Const(3));
    Operand* res = nullptr;
    for (std::int32_t i = 0; i < 4; i++) {
        Operand* byte = nullptr;
        if (isConstant) {
            const ByteChoice choice = ChooseByte(permuteMode, static_cast<std::uint32_t>(selector->Value()), i);
            byte = FetchByte(context, srcA, srcC, choice);
        } else {
            const ByteChoiceOperands choice = ChooseByte(context, permuteMode, selector, n, i);
            byte = FetchByte(context, srcA, srcC, choice);
        }
        // Byte 0 arrives with zeros above it and serves as the base; the later bytes are inserted
        // at bits 8, 16 and 24.
        res = i == 0 ? byte : Insts::BitfieldInsert(context, res, byte, Const(8 * i), Const(8));
    }
    // The destination may also be one of the sources, so it is written only after the four bytes
    // have been fetched.
    Insts::Copy(context, Reg(rd), res);
}

} // namespace

void PrmtR(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstPrmtR>();
    EmitPrmt(context, Reg(op.Ra()), Reg(op.Rb()), Reg(op.Rc()), op.Rd(), op.PMode());
}

void PrmtI(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstPrmtI>();
    EmitPrmt(context, Reg(op.Ra()), Imm20(op.Imm20()), Reg(op.Rc()), op.Rd(), op.PMode());
}

void PrmtC(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstPrmtC>();
    EmitPrmt(context, Reg(op.Ra()), Cbuf(op.CbufSlot(), op.CbufOffset()), Reg(op.Rc()), op.Rd(), op.PMode());
}

// This form swaps the roles of the last two operands: the selector is register Rc, and the
// constant buffer supplies the high word of the byte pair.
void PrmtRc(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstPrmtRc>();
    EmitPrmt(context, Reg(op.Ra()), Reg(op.Rc()), Cbuf(op.CbufSlot(), op.CbufOffset()), op.Rd(), op.PMode());
}

// LOP, LOP32I

namespace {

// Inverts the sources first, then applies the operation, so a request such as a & ~b needs no case
// of its own.
void EmitLop(EmitterContext& context, LogicOp op, PredicateOp predOp, Operand* srcA, Operand* srcB, int rd,
             int destPred, bool invertA, bool invertB, bool extended, bool writeCC) {
    Operand* a = srcA;
    Operand* b = srcB;
    if (invertA) {
        a = Insts::BitwiseNot(context, a);
    }
    if (invertB) {
        b = Insts::BitwiseNot(context, b);
    }

    Operand* res = nullptr;
    switch (op) {
    case LogicOp::And:
        res = Insts::BitwiseAnd(context, a, b);
        break;
    case LogicOp::Or:
        res = Insts::BitwiseOr(context, a, b);
        break;
    case LogicOp::Xor:
        res = Insts::BitwiseExclusiveOr(context, a, b);
        break;
    // Other operation values pass the second source through, after its inversion if one was asked
    // for; the first source does not affect the result.
    default:
        res = b;
        break;
    }

    EmitLopPredWrite(context, res, predOp, destPred);
    Insts::Copy(context, Reg(rd), res);
    InstEmitAluHelper::SetZnFlags(context, res, writeCC, extended);
}

// Writes a condition on the whole 32-bit result to one predicate register. False is written as 0
// and true as -1.
void EmitLopPredWrite(EmitterContext& context, Operand* result, PredicateOp predOp, int pred) {
    if (pred == NoPredicate) {
        return;
    }
    Operand* value = nullptr;
    switch (predOp) {
    case PredicateOp::F:
        value = OperandHelper::Constant(0);
        break;
    case PredicateOp::T:
        value = OperandHelper::Constant(-1);
        break;
    case PredicateOp::Z:
        value = Insts::ICompareEqual(context, result, OperandHelper::Constant(0));
        break;
    // Values other than F, T and Z are treated as the test for a nonzero result.
    default:
        value = Insts::ICompareNotEqual(context, result, OperandHelper::Constant(0));
        break;
    }
    Insts::Copy(context, OperandHelper::Register(pred, RegisterType::Predicate), value);
}

} // namespace

void LopR(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstLopR>();
    Operand* srcA = Reg(op.Ra());
    Operand* srcB = Reg(op.Rb());
    EmitLop(context, op.LogicOp(), op.PredicateOp(), srcA, srcB, op.Rd(), op.Pd(), op.NegA(), op.NegB(), op.X(),
            op.WriteCC());
}

void LopI(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstLopI>();
    Operand* srcA = Reg(op.Ra());
    Operand* srcB = Imm20(op.Imm20());
    EmitLop(context, op.LogicOp(), op.PredicateOp(), srcA, srcB, op.Rd(), op.Pd(), op.NegA(), op.NegB(), op.X(),
            op.WriteCC());
}

void LopC(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstLopC>();
    Operand* srcA = Reg(op.Ra());
    Operand* srcB = Cbuf(op.CbufSlot(), op.CbufOffset());
    EmitLop(context, op.LogicOp(), op.PredicateOp(), srcA, srcB, op.Rd(), op.Pd(), op.NegA(), op.NegB(), op.X(),
            op.WriteCC());
}

// The immediate fills the whole second operand, so it needs no expansion by Imm20. There is no
// predicate destination, and the PredicateOp::F passed here is therefore not looked at.
void Lop32i(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstLop32i>();
    Operand* srcA = Reg(op.Ra());
    Operand* srcB = OperandHelper::Constant(static_cast<std::int32_t>(op.Imm32()));
    EmitLop(context, op.LogicOp(), PredicateOp::F, srcA, srcB, op.Rd(), NoPredicate, op.NegA(), op.NegB(), op.X(),
            op.WriteCC());
}

// LOP3

void Lop3R(EmitterContext& context) {
    // Of the three LOP3 forms here, this is the one that passes on a predicate destination and the
    // extended flag.
    auto op = context.GetOp<Decoders::InstLop3R>();
    Operand* srcA = Reg(op.Ra());
    Operand* srcB = Reg(op.Rb());
    Operand* srcC = Reg(op.Rc());
    EmitLop3(context, srcA, srcB, srcC, op.Imm(), op.PredicateOp(), op.Pd(), op.Rd(), op.X(), op.WriteCC());
}

// Passes no predicate and a fixed false for the extended flag, so just the register and, on
// request, the condition flags are written.
void Lop3I(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstLop3I>();
    Operand* srcA = Reg(op.Ra());
    Operand* srcB = Imm20(op.Imm20());
    Operand* srcC = Reg(op.Rc());
    EmitLop3(context, srcA, srcB, srcC, op.Imm(), PredicateOp::F, NoPredicate, op.Rd(), false, op.WriteCC());
}

void Lop3C(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstLop3C>();
    Operand* srcA = Reg(op.Ra());
    Operand* srcB = Cbuf(op.CbufSlot(), op.CbufOffset());
    Operand* srcC = Reg(op.Rc());
    EmitLop3(context, srcA, srcB, srcC, op.Imm(), PredicateOp::F, NoPredicate, op.Rd(), false, op.WriteCC());
}

} // namespace Shader::Instructions
