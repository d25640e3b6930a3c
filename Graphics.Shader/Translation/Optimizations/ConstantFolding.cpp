/*
 * Folds one operation in place: when every source is a constant, the operation becomes a Copy of
 * the computed value. RunPass sends loads to EvaluateConstantBufferLoad, lets SourcesNeeded reject
 * unknown instructions and unexpected source counts, and then computes the row in its switch.
 * SourcesNeeded and that switch have to list the same instructions, since a row missing from the
 * first is never reached and one missing from the second leaves the operation unchanged. No state
 * is kept between calls.
 */
#include "Graphics.Shader/Translation/Optimizations/ConstantFolding.h"

#include "Common/Exception.h"
#include "Common/StringFormat.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Graphics.Shader/Translation/ResourceManager.h"

#include <bit>
#include <cstdint>
#include <string>

namespace Shader::Translation::Optimizations {

using IR::Instruction;
using IR::Operand;
using IR::OperandHelper;
using IR::OperandType;
using IR::Operation;

namespace {

// Switches run on the raw value: the FP32 forms are not members of the enumeration.
constexpr std::int32_t I(Instruction inst) {
    return static_cast<std::int32_t>(inst);
}

constexpr std::int32_t FP32(Instruction inst) {
    return static_cast<std::int32_t>(inst | Instruction::FP32);
}

// Reads the raw bits as unsigned, so that sums, products and shifts wrap without signed overflow.
// S gives the same bits as a signed number, for the rows where order depends on the sign.
std::uint32_t U(Operation* operation, std::int32_t index) {
    return static_cast<std::uint32_t>(operation->GetSource(index)->Value());
}

std::int32_t S(Operation* operation, std::int32_t index) {
    return operation->GetSource(index)->Value();
}

float F(Operation* operation, std::int32_t index) {
    return operation->GetSource(index)->AsFloat();
}

// The argument type selects the overload: unsigned bits are stored as they are, a float goes
// through ConstantFloat. A plain signed argument would be ambiguous between the two, which is why
// signed results are cast first.
void TurnIntoConstant(Operation* operation, std::uint32_t value) {
    operation->TurnInto(Instruction::Copy, OperandHelper::Constant(static_cast<std::int32_t>(value)));
}

void TurnIntoConstant(Operation* operation, float value) {
    operation->TurnInto(Instruction::Copy, OperandHelper::ConstantFloat(value));
}

// True is all bits set rather than 1, so the result also works as a mask in the bitwise rows. Both
// values are unsigned, which selects the integer overload.
void TurnIntoBool(Operation* operation, bool value) {
    TurnIntoConstant(operation, value ? 0xFFFFFFFFu : 0u);
}

[[noreturn]] void ThrowClampBounds(const std::string& minimum, const std::string& maximum) {
    throw Common::ArgumentException(
        Common::StringFormat::Format("'{0}' cannot be greater than {1}.", {minimum, maximum}));
}

// The number of sources each foldable row reads; an operation with another count is left alone.
std::int32_t SourcesNeeded(Instruction inst) {
    // The -1 for an instruction without a row is tested by RunPass before the count is compared,
    // so such an operation is left as it is.
    switch (I(inst)) {
    case I(Instruction::BitCount):
    case I(Instruction::BitwiseNot):
    case I(Instruction::Negate):
    case I(Instruction::UnpackHalf2x16):
    case FP32(Instruction::Negate):
        return 1;
    case I(Instruction::BitfieldExtractU32):
    case I(Instruction::BitfieldExtractS32):
    case I(Instruction::Clamp):
    case I(Instruction::ClampU32):
    case FP32(Instruction::Clamp):
        return 3;
    case I(Instruction::Add):
    case I(Instruction::BitwiseAnd):
    case I(Instruction::BitwiseExclusiveOr):
    case I(Instruction::BitwiseOr):
    case I(Instruction::CompareEqual):
    case I(Instruction::CompareGreater):
    case I(Instruction::CompareGreaterOrEqual):
    case I(Instruction::CompareGreaterOrEqualU32):
    case I(Instruction::CompareGreaterU32):
    case I(Instruction::CompareLess):
    case I(Instruction::CompareLessOrEqual):
    case I(Instruction::CompareLessOrEqualU32):
    case I(Instruction::CompareLessU32):
    case I(Instruction::CompareNotEqual):
    case I(Instruction::Maximum):
    case I(Instruction::MaximumU32):
    case I(Instruction::Minimum):
    case I(Instruction::MinimumU32):
    case I(Instruction::Multiply):
    case I(Instruction::ShiftLeft):
    case I(Instruction::ShiftRightS32):
    case I(Instruction::ShiftRightU32):
    case I(Instruction::Subtract):
    case FP32(Instruction::Add):
    case FP32(Instruction::CompareEqual):
    case FP32(Instruction::CompareGreater):
    case FP32(Instruction::CompareGreaterOrEqual):
    case FP32(Instruction::CompareLess):
    case FP32(Instruction::CompareLessOrEqual):
    case FP32(Instruction::CompareNotEqual):
    case FP32(Instruction::Divide):
    case FP32(Instruction::Multiply):
    case FP32(Instruction::Subtract):
        return 2;
    default:
        return -1;
    }
}

// Arithmetic shift right without relying on the behaviour of signed shifts.
std::uint32_t ShiftRightArithmetic(std::uint32_t value, std::uint32_t shift) {
    // Only the low five bits of the count matter, so 33 shifts by 1; this also keeps the shifts
    // below within the range C++ defines.
    shift &= 31;
    if (shift == 0) {
        return value;
    }
    std::uint32_t result = value >> shift;
    if ((value & 0x80000000u) != 0) {
        // Fills the vacated top bits with the sign. For 0x80000000 shifted by 4, the logical shift
        // gives 0x08000000, the fill is 0xF0000000 and the result is 0xF8000000.
        result |= ~(0xFFFFFFFFu >> shift);
    }
    return result;
}

} // namespace

std::uint32_t ConstantFolding::BitfieldExtractU32(std::uint32_t value, std::uint32_t offset, std::uint32_t length) {
    // The operation extracts nothing for a zero length at run time; the fold must agree.
    if (length == 0) {
        return 0;
    }
    // For length 8 the shift is 24 and the mask 0xFF, so offset 4 of 0x12345678 gives 0x67. Length
    // 32 gives a shift of 0 and keeps the full mask. A field that runs past bit 31 has zeros in
    // its upper part.
    std::uint32_t mask = 0xFFFFFFFFu >> ((32u - length) & 31u);
    return (value >> (offset & 31u)) & mask;
}

std::uint32_t ConstantFolding::BitfieldExtractS32(std::uint32_t value, std::uint32_t offset, std::uint32_t length) {
    // Without this test a zero length would give a shift of 32 & 31 = 0, and the whole shifted
    // value would come back instead of nothing.
    if (length == 0) {
        return 0;
    }
    std::uint32_t extracted = BitfieldExtractU32(value, offset, length);
    std::uint32_t shift = (32u - length) & 31u;
    // Moves the field's top bit up to bit 31 and back down with sign fill. An extracted 0xF0 of
    // length 8 becomes 0xF0000000 and then 0xFFFFFFF0, which is -16; a field of 0x70 stays 0x70.
    return ShiftRightArithmetic(extracted << shift, shift);
}

std::uint32_t ConstantFolding::BitCount(std::uint32_t value) {
    return static_cast<std::uint32_t>(std::popcount(value));
}

std::uint32_t ConstantFolding::HalfToFloatBits(std::uint16_t half) {
    // Moves the sign from bit 15 to bit 31; every return below includes it, so negative values and
    // negative zero keep their sign.
    std::uint32_t sign = static_cast<std::uint32_t>(half & 0x8000u) << 16;
    std::uint32_t exponent = (half >> 10) & 0x1Fu;
    std::uint32_t mantissa = half & 0x3FFu;

    if (exponent == 0x1F) {
        // Infinity keeps a zero mantissa; a NaN keeps its payload and becomes quiet.
        std::uint32_t bits = sign | 0x7F800000u | (mantissa << 13);
        return mantissa != 0 ? (bits | 0x00400000u) : bits;
    }
    if (exponent == 0) {
        if (mantissa == 0) {
            // Zero has no leading one for the loop below to find, so it must leave here; 0x8000
            // becomes 0x80000000, negative zero.
            return sign;
        }
        // Subnormal half: normalize, every such value is a normal float.
        std::int32_t e = -1;
        // Shifts until the leading one reaches bit 10, counting one less than the number of
        // shifts. For 0x0001 that takes ten shifts, so e is 9 and the exponent field is 127 - 15 -
        // 9 = 103, which is 2^-24. For 0x0200 one shift is enough, e is 0 and the value is 2^-15.
        do {
            mantissa <<= 1;
            e++;
        } while ((mantissa & 0x400u) == 0);
        // The leading one is implicit in a normal float, so it must not be stored with the
        // mantissa.
        mantissa &= 0x3FFu;
        std::uint32_t floatExponent = static_cast<std::uint32_t>(127 - 15 - e);
        return sign | (floatExponent << 23) | (mantissa << 13);
    }
    // Changes the exponent bias from 15 to 127 and widens the mantissa from 10 to 23 bits, which
    // loses nothing. For 0x3C00 the exponent goes from 15 to 127 and the result is 0x3F800000,
    // which is 1.0.
    return sign | ((exponent + 127u - 15u) << 23) | (mantissa << 13);
}

std::uint32_t ConstantFolding::UnpackHalf2x16(std::uint32_t value, std::int32_t index) {
    // Index 1 takes the upper half and every other index the lower one. RunPass passes the index
    // of the operation itself.
    std::uint16_t half = static_cast<std::uint16_t>(index == 1 ? (value >> 16) : (value & 0xFFFFu));
    return HalfToFloatBits(half);
}

bool ConstantFolding::AreAllSourcesConstant(Operation* operation) {
    // A null source counts as not constant. An operation without sources passes this test, but the
    // source counts required later in RunPass turn it away.
    for (Operand* source : operation->Sources()) {
        if (source == nullptr || source->Type() != OperandType::Constant) {
            return false;
        }
    }
    return true;
}

void ConstantFolding::EvaluateConstantBufferLoad(ResourceManager& resourceManager, Operation* operation) {
    // The expected sources are a binding, a zero, a vector index and an element index; a load of
    // another shape is left for run time.
    if (operation->SourcesCount() != 4) {
        return;
    }
    std::int32_t slot = 0;
    // The operand made below names a constant-buffer slot, not a binding, so a binding that has no
    // known slot cannot be folded.
    if (!resourceManager.TryGetConstantBufferSlot(S(operation, 0), slot) || S(operation, 1) != 0) {
        return;
    }
    // Folded only while the word lies inside the buffer: an offset outside it would spill into
    // the slot bits of the constant-buffer operand and name another buffer's word.
    std::int64_t offset = static_cast<std::int64_t>(S(operation, 2)) * 4 + S(operation, 3);
    // Vector 3, element 2 gives word 3 * 4 + 2 = 14. The sum is made in 64 bits, so a huge or
    // negative index reaches this test without having overflowed into the valid range.
    if (offset < 0 || offset > MaxCbufWordOffset) {
        return;
    }
    // The Copy reads a constant-buffer operand, not a literal: the indexing is folded away, but
    // the value is still fetched at run time.
    operation->TurnInto(Instruction::Copy, OperandHelper::ConstantBuffer(slot, static_cast<std::int32_t>(offset)));
}

void ConstantFolding::RunPass(ResourceManager& resourceManager, Operation* operation) {
    if (!AreAllSourcesConstant(operation)) {
        return;
    }

    Instruction inst = operation->Inst();
    // Loads are handled apart because their constant sources are only indices and say nothing
    // about the loaded value. Loads from other kinds of storage stay unchanged.
    if (inst == Instruction::Load) {
        if (operation->StorageKind() == IR::StorageKind::ConstantBuffer) {
            EvaluateConstantBufferLoad(resourceManager, operation);
        }
        return;
    }

    std::int32_t needed = SourcesNeeded(inst);
    // The rows below read their sources by index without checking, so the count has to match
    // exactly before the switch is entered.
    if (needed < 0 || operation->SourcesCount() != needed) {
        return;
    }

    switch (I(inst)) {
    case I(Instruction::Add):
        // Unsigned addition serves signed operands too, as the low 32 bits are the same:
        // 0x7FFFFFFF + 1 gives 0x80000000.
        TurnIntoConstant(operation, U(operation, 0) + U(operation, 1));
        break;
    case I(Instruction::BitCount):
        TurnIntoConstant(operation, BitCount(U(operation, 0)));
        break;
    case I(Instruction::BitfieldExtractU32):
        TurnIntoConstant(operation, BitfieldExtractU32(U(operation, 0), U(operation, 1), U(operation, 2)));
        break;
    case I(Instruction::BitfieldExtractS32):
        TurnIntoConstant(operation, BitfieldExtractS32(U(operation, 0), U(operation, 1), U(operation, 2)));
        break;
    case I(Instruction::BitwiseAnd):
        TurnIntoConstant(operation, U(operation, 0) & U(operation, 1));
        break;
    case I(Instruction::BitwiseExclusiveOr):
        TurnIntoConstant(operation, U(operation, 0) ^ U(operation, 1));
        break;
    case I(Instruction::BitwiseNot):
        TurnIntoConstant(operation, ~U(operation, 0));
        break;
    case I(Instruction::BitwiseOr):
        TurnIntoConstant(operation, U(operation, 0) | U(operation, 1));
        break;
    case I(Instruction::Clamp): {
        std::int32_t value = S(operation, 0);
        std::int32_t minimum = S(operation, 1);
        std::int32_t maximum = S(operation, 2);
        // Reversed bounds, such as a minimum of 5 with a maximum of 3, have no sensible result, so
        // the exception ends the pass and the operation stays unfolded. ClampU32 does the same
        // with unsigned order.
        if (minimum > maximum) {
            ThrowClampBounds(Common::StringFormat::Dec(minimum), Common::StringFormat::Dec(maximum));
        }
        TurnIntoConstant(operation,
                         static_cast<std::uint32_t>(value < minimum ? minimum : (value > maximum ? maximum : value)));
        break;
    }
    case I(Instruction::ClampU32): {
        std::uint32_t value = U(operation, 0);
        std::uint32_t minimum = U(operation, 1);
        std::uint32_t maximum = U(operation, 2);
        if (minimum > maximum) {
            ThrowClampBounds(Common::StringFormat::UDec(minimum), Common::StringFormat::UDec(maximum));
        }
        TurnIntoConstant(operation, value < minimum ? minimum : (value > maximum ? maximum : value));
        break;
    }
    case I(Instruction::CompareEqual):
        TurnIntoBool(operation, U(operation, 0) == U(operation, 1));
        break;
    case I(Instruction::CompareGreater):
        // Signed and unsigned order need separate rows: for 0xFFFFFFFF and 0 this one compares -1
        // > 0 and gives false, while CompareGreaterU32 gives true. Equality needs only one row,
        // since it compares the bits.
        TurnIntoBool(operation, S(operation, 0) > S(operation, 1));
        break;
    case I(Instruction::CompareGreaterOrEqual):
        TurnIntoBool(operation, S(operation, 0) >= S(operation, 1));
        break;
    case I(Instruction::CompareGreaterOrEqualU32):
        TurnIntoBool(operation, U(operation, 0) >= U(operation, 1));
        break;
    case I(Instruction::CompareGreaterU32):
        TurnIntoBool(operation, U(operation, 0) > U(operation, 1));
        break;
    case I(Instruction::CompareLess):
        TurnIntoBool(operation, S(operation, 0) < S(operation, 1));
        break;
    case I(Instruction::CompareLessOrEqual):
        TurnIntoBool(operation, S(operation, 0) <= S(operation, 1));
        break;
    case I(Instruction::CompareLessOrEqualU32):
        TurnIntoBool(operation, U(operation, 0) <= U(operation, 1));
        break;
    case I(Instruction::CompareLessU32):
        TurnIntoBool(operation, U(operation, 0) < U(operation, 1));
        break;
    case I(Instruction::CompareNotEqual):
        TurnIntoBool(operation, U(operation, 0) != U(operation, 1));
        break;
    case I(Instruction::Maximum): {
        std::int32_t a = S(operation, 0);
        std::int32_t b = S(operation, 1);
        TurnIntoConstant(operation, static_cast<std::uint32_t>(a > b ? a : b));
        break;
    }
    case I(Instruction::MaximumU32): {
        std::uint32_t a = U(operation, 0);
        std::uint32_t b = U(operation, 1);
        TurnIntoConstant(operation, a > b ? a : b);
        break;
    }
    case I(Instruction::Minimum): {
        std::int32_t a = S(operation, 0);
        std::int32_t b = S(operation, 1);
        TurnIntoConstant(operation, static_cast<std::uint32_t>(a < b ? a : b));
        break;
    }
    case I(Instruction::MinimumU32): {
        std::uint32_t a = U(operation, 0);
        std::uint32_t b = U(operation, 1);
        TurnIntoConstant(operation, a < b ? a : b);
        break;
    }
    case I(Instruction::Multiply):
        // Keeps the low 32 bits of the product, which are the same for signed and unsigned
        // operands.
        TurnIntoConstant(operation, U(operation, 0) * U(operation, 1));
        break;
    case I(Instruction::Negate):
        // Subtracting from unsigned zero is defined for every input; 0x80000000 gives itself,
        // where negating it as a signed number would overflow.
        TurnIntoConstant(operation, 0u - U(operation, 0));
        break;
    case I(Instruction::ShiftLeft):
        // C++ leaves a shift by 32 or more undefined, so the count is taken modulo 32: a count of
        // 32 returns the value unchanged.
        TurnIntoConstant(operation, U(operation, 0) << (U(operation, 1) & 31u));
        break;
    case I(Instruction::ShiftRightS32):
        TurnIntoConstant(operation, ShiftRightArithmetic(U(operation, 0), U(operation, 1)));
        break;
    case I(Instruction::ShiftRightU32):
        TurnIntoConstant(operation, U(operation, 0) >> (U(operation, 1) & 31u));
        break;
    case I(Instruction::Subtract):
        TurnIntoConstant(operation, U(operation, 0) - U(operation, 1));
        break;
    case I(Instruction::UnpackHalf2x16):
        TurnIntoConstant(operation, UnpackHalf2x16(U(operation, 0), operation->Index()));
        break;

    case FP32(Instruction::Add):
        TurnIntoConstant(operation, F(operation, 0) + F(operation, 1));
        break;
    case FP32(Instruction::Clamp): {
        float value = F(operation, 0);
        float minimum = F(operation, 1);
        float maximum = F(operation, 2);
        // A NaN bound makes this comparison false, so nothing is thrown, and the matching
        // comparison below is false as well, so that bound has no effect.
        if (minimum > maximum) {
            ThrowClampBounds(Common::StringFormat::Float(minimum), Common::StringFormat::Float(maximum));
        }
        // Written with the bounds as results so that a NaN value stays NaN.
        float result = value < minimum ? minimum : (value > maximum ? maximum : value);
        TurnIntoConstant(operation, std::bit_cast<std::uint32_t>(result));
        break;
    }
    case FP32(Instruction::CompareEqual):
        // Compares as floats, not as bits: 0.0 equals -0.0 although their bits differ, and a NaN
        // is not equal even to itself. The ordered comparisons below are likewise false when
        // either side is NaN.
        TurnIntoBool(operation, F(operation, 0) == F(operation, 1));
        break;
    case FP32(Instruction::CompareGreater):
        TurnIntoBool(operation, F(operation, 0) > F(operation, 1));
        break;
    case FP32(Instruction::CompareGreaterOrEqual):
        TurnIntoBool(operation, F(operation, 0) >= F(operation, 1));
        break;
    case FP32(Instruction::CompareLess):
        TurnIntoBool(operation, F(operation, 0) < F(operation, 1));
        break;
    case FP32(Instruction::CompareLessOrEqual):
        TurnIntoBool(operation, F(operation, 0) <= F(operation, 1));
        break;
    case FP32(Instruction::CompareNotEqual):
        // The one FP32 comparison here that is true when a source is NaN.
        TurnIntoBool(operation, F(operation, 0) != F(operation, 1));
        break;
    case FP32(Instruction::Divide):
        // A zero divisor needs no test in binary32 arithmetic: 1 / 0 gives infinity and 0 / 0
        // gives NaN.
        TurnIntoConstant(operation, F(operation, 0) / F(operation, 1));
        break;
    case FP32(Instruction::Multiply):
        TurnIntoConstant(operation, F(operation, 0) * F(operation, 1));
        break;
    case FP32(Instruction::Negate):
        // Flips only the sign bit, so 0x3F800000 (1.0) becomes 0xBF800000, zero becomes negative
        // zero and a NaN keeps its payload. Subtracting from 0.0 would turn zero into positive
        // zero instead.
        TurnIntoConstant(operation, U(operation, 0) ^ 0x80000000u);
        break;
    case FP32(Instruction::Subtract):
        TurnIntoConstant(operation, F(operation, 0) - F(operation, 1));
        break;
    default:
        break;
    }
}

} // namespace Shader::Translation::Optimizations
