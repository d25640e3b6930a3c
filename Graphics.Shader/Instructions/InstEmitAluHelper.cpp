/*
 * Gives the emitters integer format limits as plain numbers, and the short IR sequences they share
 * for predicates, part selection, flags and two-word arithmetic. A sequence helper takes operands,
 * adds instructions to the context, and either returns the result operand or copies it into
 * predicate or flag registers. IR booleans are -1 or 0, which both the predicate logic and the
 * carry rely on. Multi-word values go from the low word to the high one, because the extended zero
 * flag and the carry both come from the word before.
 */
#include "Graphics.Shader/Instructions/InstEmitAluHelper.h"

#include "Common/Exception.h"
#include "Graphics.Shader/Instructions/InstEmitHelper.h"
#include "Graphics.Shader/Instructions/Operands.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Graphics.Shader/IntermediateRepresentation/Register.h"
#include "Graphics.Shader/Translation/EmitterContextInsts.h"

#include <string>

namespace Shader::Instructions {

using Decoders::IDstFmt;
using Decoders::ISrcDstFmt;
using IR::Operand;
using IR::OperandHelper;
using Insts = Translation::EmitterContextInsts;

namespace {

// Being noreturn, it lets the limit functions end their default branch without a return value.
[[noreturn]] void ThrowUnsupportedType(const std::string& name) {
    throw Common::ArgumentException("The type \"" + name + "\" is not a supported integer type.");
}

} // namespace

std::int64_t InstEmitAluHelper::GetIntMin(IDstFmt type) {
    switch (type) {
    case IDstFmt::U16:
    case IDstFmt::U32:
        return 0;
    case IDstFmt::S16:
        return -32768;
    case IDstFmt::S32:
        return -2147483648LL;
    default:
        ThrowUnsupportedType(Decoders::ToString(type));
    }
}

std::int64_t InstEmitAluHelper::GetIntMax(IDstFmt type) {
    switch (type) {
    case IDstFmt::U16:
        return 65535;
    // Cut to 32 bits this becomes the bit pattern of -1, so a comparison against it in the IR has
    // to be an unsigned one.
    case IDstFmt::U32:
        return 4294967295LL;
    case IDstFmt::S16:
        return 32767;
    case IDstFmt::S32:
        return 2147483647;
    default:
        ThrowUnsupportedType(Decoders::ToString(type));
    }
}

std::int64_t InstEmitAluHelper::GetIntMin(ISrcDstFmt type) {
    switch (type) {
    case ISrcDstFmt::U8:
    case ISrcDstFmt::U16:
    case ISrcDstFmt::U32:
        return 0;
    case ISrcDstFmt::S8:
        return -128;
    case ISrcDstFmt::S16:
        return -32768;
    case ISrcDstFmt::S32:
        return -2147483648LL;
    default:
        ThrowUnsupportedType(Decoders::ToString(type));
    }
}

std::int64_t InstEmitAluHelper::GetIntMax(ISrcDstFmt type) {
    switch (type) {
    case ISrcDstFmt::U8:
        return 255;
    case ISrcDstFmt::U16:
        return 65535;
    case ISrcDstFmt::U32:
        return 4294967295LL;
    case ISrcDstFmt::S8:
        return 127;
    case ISrcDstFmt::S16:
        return 32767;
    case ISrcDstFmt::S32:
        return 2147483647;
    default:
        ThrowUnsupportedType(Decoders::ToString(type));
    }
}

Operand* InstEmitAluHelper::GetPredLogicalOp(EmitterContext& context, Decoders::BoolOp op, Operand* a, Operand* b) {
    // Predicates hold -1 or 0, so the bitwise operations are the logical ones.
    switch (op) {
    case Decoders::BoolOp::And:
        return Insts::BitwiseAnd(context, a, b);
    case Decoders::BoolOp::Or:
        return Insts::BitwiseOr(context, a, b);
    case Decoders::BoolOp::Xor:
        return Insts::BitwiseExclusiveOr(context, a, b);
    default:
        return a;
    }
}

void InstEmitAluHelper::SetPredicatePair(EmitterContext& context, Decoders::BoolOp op, Operand* test, int srcPred,
                                         bool srcPredInv, int destPred, int destPredInv) {
    // Both results are computed before either destination is written, because destPred may name
    // the same predicate as srcPred. The pair is not always complementary: with And and a false
    // source, -1 & 0 and 0 & 0 leave both predicates false.
    Operand* inverted = Insts::BitwiseNot(context, test);
    Operand* pred = InstEmitHelper::GetPredicate(context, srcPred, srcPredInv);
    Operand* first = GetPredLogicalOp(context, op, test, pred);
    Operand* second = GetPredLogicalOp(context, op, inverted, pred);
    Insts::Copy(context, Pred(destPred), first);
    Insts::Copy(context, Pred(destPredInv), second);
}

Operand* InstEmitAluHelper::Extend(EmitterContext& context, Operand* src, Decoders::VectorSelect select) {
    using Decoders::VectorSelect;
    // The byte or half-word index counts up from the first selection of its kind.
    const auto indexFrom = [select](VectorSelect first) {
        // This relies on the selections of one kind having consecutive values in the enumeration:
        // Ub2 gives index 2, so a shift of 16.
        return static_cast<std::int32_t>(select) - static_cast<std::int32_t>(first);
    };
    std::int32_t shift = 0;
    std::int32_t size = 0;
    bool isSigned = false;
    switch (select) {
    case VectorSelect::Ub0:
    case VectorSelect::Ub1:
    case VectorSelect::Ub2:
    case VectorSelect::Ub3:
        shift = indexFrom(VectorSelect::Ub0) * 8;
        size = 8;
        break;
    case VectorSelect::Uh0:
    case VectorSelect::Uh1:
        shift = indexFrom(VectorSelect::Uh0) * 16;
        size = 16;
        break;
    case VectorSelect::Sb0:
    case VectorSelect::Sb1:
    case VectorSelect::Sb2:
    case VectorSelect::Sb3:
        shift = indexFrom(VectorSelect::Sb0) * 8;
        size = 8;
        isSigned = true;
        break;
    case VectorSelect::Sh0:
    case VectorSelect::Sh1:
        shift = indexFrom(VectorSelect::Sh0) * 16;
        size = 16;
        isSigned = true;
        break;
    default:
        return src;
    }

    // The shift brings the part down to bit 0, and the widening then drops whatever lies above it.
    // For Sb2 of 0x12F45678 the shift by 16 leaves 0x12F4, and the signed extract of 8 bits turns
    // 0xF4 into -12.
    Operand* shifted = Insts::ShiftRightU32(context, src, OperandHelper::Constant(shift));
    if (isSigned) {
        return Insts::BitfieldExtractS32(context, shifted, OperandHelper::Constant(0), OperandHelper::Constant(size));
    }
    return InstEmitHelper::ZeroExtendTo32(context, shifted, size);
}

void InstEmitAluHelper::SetZnFlags(EmitterContext& context, Operand* dest, bool setCC, bool extended) {
    if (!setCC) {
        return;
    }
    Operand* isZero = Insts::ICompareEqual(context, dest, OperandHelper::Constant(0));
    if (extended) {
        // A multi-word result is zero only while every word so far was.
        isZero = Insts::BitwiseAnd(context, isZero, Flag(IR::Register::FlagZero));
    }
    // An extended call reads the old flag, so this write has to come after the AND, and the lower
    // word must have set its flags first.
    Insts::Copy(context, Flag(IR::Register::FlagZero), isZero);
    // The sign comes from this word alone, so it is the sign of the whole value only once the
    // highest word has been handled.
    Operand* isNegative = Insts::ICompareLess(context, dest, OperandHelper::Constant(0));
    Insts::Copy(context, Flag(IR::Register::FlagNegative), isNegative);
}

void InstEmitAluHelper::SetFPZnFlags(EmitterContext& context, Operand* dest, bool setCC, IR::Instruction fpType) {
    if (!setCC) {
        return;
    }
    // Integer 0 and 0.0f have the same bits, so the constant serves FP32 as it is; an FP64
    // comparison needs it widened first.
    Operand* zero = OperandHelper::Constant(0);
    if (fpType == IR::Instruction::FP64) {
        zero = Insts::FP32ConvertToFP64(context, zero);
    }
    Operand* isZero = Insts::FPCompareEqual(context, dest, zero, fpType);
    Insts::Copy(context, Flag(IR::Register::FlagZero), isZero);
    Operand* isNegative = Insts::FPCompareLess(context, dest, zero, fpType);
    Insts::Copy(context, Flag(IR::Register::FlagNegative), isNegative);
}

// Inverts both words and adds 1 to the pair. The carry reaches the high word only when the low
// word was 0: for 1:0 the low word goes from 0xFFFFFFFF to 0 with carry 1, and the high word from
// 0xFFFFFFFE to 0xFFFFFFFF.
std::pair<Operand*, Operand*> InstEmitAluHelper::NegateLong(EmitterContext& context, Operand* low, Operand* high) {
    low = Insts::BitwiseNot(context, low);
    high = Insts::BitwiseNot(context, high);
    Operand* carry = nullptr;
    low = AddWithCarry(context, low, OperandHelper::Constant(1), carry);
    high = Insts::IAdd(context, high, carry);
    return {low, high};
}

// An unsigned sum is smaller than its operand exactly when it wrapped: 0xFFFFFFFF + 2 gives 1,
// which is below 0xFFFFFFFF, so the carry is 1. The carry is output only and its incoming value is
// ignored, so a caller adds a carry from a lower word itself, as NegateLong does.
Operand* InstEmitAluHelper::AddWithCarry(EmitterContext& context, Operand* a, Operand* b, Operand*& carry) {
    Operand* sum = Insts::IAdd(context, a, b);
    // The comparison yields -1 for true; negated it is the integer carry 1.
    Operand* wrapped = Insts::ICompareLessUnsigned(context, sum, a);
    carry = Insts::INegate(context, wrapped);
    return sum;
}

} // namespace Shader::Instructions
