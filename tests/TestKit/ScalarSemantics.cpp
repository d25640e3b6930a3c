/*
 * Computes the result of a single IR operation on raw bit patterns. Compute strips the type flags
 * from the instruction and sends floating-point forms to ComputeFloat; otherwise it handles the
 * operations that involve 64-bit values itself and narrows the sources of the rest for
 * ComputeWord. AtomicResult, the half-float conversions, F2iResult and SwizzleAdd stand beside
 * that path and can be called directly. Nothing here keeps state, and an unknown instruction or a
 * missing source throws std::logic_error.
 */
#include "TestKit/ScalarSemantics.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <iterator>
#include <stdexcept>
#include <string>

namespace TestKit {

using Shader::IR::Instruction;

namespace {

// True is all ones rather than 1, so a comparison result can serve directly as a bit mask.
// Conditions are tested against zero, so other nonzero words count as true too.
constexpr std::uint32_t True = 0xFFFFFFFFu;

std::uint32_t Bool(bool value) {
    return value ? True : 0u;
}

float F(std::uint64_t bits) {
    return std::bit_cast<float>(static_cast<std::uint32_t>(bits));
}

double D(std::uint64_t bits) {
    return std::bit_cast<double>(bits);
}

// The float overload goes through a 32-bit pattern, which leaves the upper half of the slot zero.
// The argument type picks the overload, so a float result must not be widened to double before the
// call.
std::uint64_t Bits(float value) {
    return std::bit_cast<std::uint32_t>(value);
}

std::uint64_t Bits(double value) {
    return std::bit_cast<std::uint64_t>(value);
}

std::int32_t S(std::uint32_t bits) {
    return static_cast<std::int32_t>(bits);
}

std::uint32_t FieldMask(std::uint32_t bits) {
    // Shifting a 32-bit word by 32 is undefined in C++, so full and larger widths take their own
    // branch. Width 0 gives an empty mask.
    return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1u;
}

// Out-of-range values saturate and NaN gives 0, as the hardware conversions do.
std::uint32_t ToS32(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    // The range is checked before the cast because converting an out-of-range double to an integer
    // is undefined. Callers with a float lose nothing, as widening it to double is exact.
    if (value <= -2147483648.0) {
        return 0x80000000u;
    }
    if (value >= 2147483647.0) {
        return 0x7FFFFFFFu;
    }
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(value));
}

std::uint32_t ToU32(double value) {
    if (std::isnan(value) || value <= 0.0) {
        return 0;
    }
    if (value >= 4294967295.0) {
        return 0xFFFFFFFFu;
    }
    return static_cast<std::uint32_t>(value);
}

std::uint64_t ToS64(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    if (value <= -9223372036854775808.0) {
        return 0x8000000000000000u;
    }
    // The bound is 2^63, since the largest signed 64-bit integer has no exact double. Every double
    // below it fits the cast.
    if (value >= 9223372036854775808.0) {
        return 0x7FFFFFFFFFFFFFFFu;
    }
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(value));
}

std::uint64_t ToU64(double value) {
    if (std::isnan(value) || value <= 0.0) {
        return 0;
    }
    if (value >= 18446744073709551616.0) {
        return 0xFFFFFFFFFFFFFFFFu;
    }
    return static_cast<std::uint64_t>(value);
}

// The word of a 64-bit integer that an index names.
std::uint64_t Word(std::uint64_t value, std::int32_t index) {
    return index == 0 ? value & 0xFFFFFFFFu : value >> 32;
}

std::uint64_t Pair(std::uint64_t low, std::uint64_t high) {
    return (high & 0xFFFFFFFFu) << 32 | (low & 0xFFFFFFFFu);
}

[[noreturn]] void Unknown(Instruction inst) {
    throw std::logic_error("no semantics for " + Shader::IR::ToString(inst));
}

template <typename T> T Value(std::uint64_t bits) {
    if constexpr (sizeof(T) == 4) {
        return F(bits);
    } else {
        return D(bits);
    }
}

// T sets how the sources are read and where the sign bit lies. The switch runs on base, which has
// no type flags, while inst is kept for the error text. Arithmetic returns the bits of a T, but
// comparisons and IsNan return a 32-bit truth word even for doubles.
template <typename T> std::uint64_t ComputeFloat(Instruction inst, Instruction base, std::span<const std::uint64_t> a) {
    auto raw = [&](std::size_t i) {
        if (i >= a.size()) {
            throw std::logic_error("missing source of " + Shader::IR::ToString(inst));
        }
        return a[i];
    };
    auto arg = [&](std::size_t i) { return Value<T>(raw(i)); };
    constexpr std::uint64_t signBit = sizeof(T) == 4 ? 0x80000000ull : 0x8000000000000000ull;
    switch (base) {
    case Instruction::Absolute:
        // Absolute and Negate work on the sign bit alone, so they also act on zeros and NaNs and
        // keep a NaN's payload. Subtracting from zero would turn +0 into +0 instead of -0.
        return raw(0) & ~signBit;
    case Instruction::Negate:
        return raw(0) ^ signBit;
    case Instruction::Add:
        return Bits(arg(0) + arg(1));
    case Instruction::Subtract:
        return Bits(arg(0) - arg(1));
    case Instruction::Multiply:
        return Bits(arg(0) * arg(1));
    case Instruction::Divide:
        return Bits(arg(0) / arg(1));
    case Instruction::Modulo:
        // The floor gives the result the sign of the divisor: -1 modulo 3 is -1 - 3 * -1 = 2,
        // where std::fmod would give -1.
        return Bits(arg(0) - arg(1) * std::floor(arg(0) / arg(1)));
    case Instruction::FusedMultiplyAdd:
        return Bits(std::fma(arg(0), arg(1), arg(2)));
    case Instruction::Ceiling:
        return Bits(std::ceil(arg(0)));
    case Instruction::Floor:
        return Bits(std::floor(arg(0)));
    case Instruction::Round:
        // In the default rounding mode ties go to the even neighbour: 2.5 becomes 2 and 3.5
        // becomes 4.
        return Bits(std::nearbyint(arg(0)));
    case Instruction::Truncate:
        return Bits(std::trunc(arg(0)));
    case Instruction::SquareRoot:
        return Bits(std::sqrt(arg(0)));
    case Instruction::ReciprocalSquareRoot:
        return Bits(T(1) / std::sqrt(arg(0)));
    case Instruction::Maximum:
        // When just one operand is NaN, fmax and fmin return the other one. Clamp inherits this,
        // so a NaN input comes out as the lower bound if the bounds are ordered numbers.
        return Bits(std::fmax(arg(0), arg(1)));
    case Instruction::Minimum:
        return Bits(std::fmin(arg(0), arg(1)));
    case Instruction::Clamp:
        return Bits(std::fmin(std::fmax(arg(0), arg(1)), arg(2)));
    case Instruction::Cosine:
        return Bits(std::cos(arg(0)));
    case Instruction::Sine:
        return Bits(std::sin(arg(0)));
    case Instruction::ExponentB2:
        return Bits(std::exp2(arg(0)));
    case Instruction::LogarithmB2:
        return Bits(std::log2(arg(0)));
    case Instruction::IsNan:
        return Bool(std::isnan(arg(0)));
    case Instruction::CompareEqual:
        return Bool(arg(0) == arg(1));
    case Instruction::CompareNotEqual:
        return Bool(arg(0) < arg(1) || arg(0) > arg(1));
    case Instruction::CompareLess:
        return Bool(arg(0) < arg(1));
    case Instruction::CompareLessOrEqual:
        return Bool(arg(0) <= arg(1));
    case Instruction::CompareGreater:
        return Bool(arg(0) > arg(1));
    case Instruction::CompareGreaterOrEqual:
        return Bool(arg(0) >= arg(1));
    case Instruction::ConditionalSelect:
        // The condition is an integer word even in the floating-point forms, and the chosen value
        // is passed on as bits without a round trip through T.
        return static_cast<std::uint32_t>(raw(0)) != 0 ? raw(1) : raw(2);
    default:
        Unknown(inst);
    }
}

// Works on unsigned words, so addition, subtraction and multiplication wrap modulo 2^32.
// Operations that depend on the sign reinterpret their sources through S, and the names without a
// suffix, such as Maximum and CompareLess, are the signed ones.
std::uint32_t ComputeWord(Instruction inst, Instruction base, std::span<const std::uint32_t> a) {
    auto arg = [&](std::size_t i) -> std::uint32_t {
        if (i >= a.size()) {
            throw std::logic_error("missing source of " + Shader::IR::ToString(inst));
        }
        return a[i];
    };
    switch (base) {
    case Instruction::Copy:
        return arg(0);
    case Instruction::Absolute:
        // Negating as unsigned avoids signed overflow: 0x80000000 has no positive counterpart and
        // stays as it is.
        return S(arg(0)) < 0 ? 0u - arg(0) : arg(0);
    case Instruction::Negate:
        return 0u - arg(0);
    case Instruction::Add:
        return arg(0) + arg(1);
    case Instruction::Subtract:
        return arg(0) - arg(1);
    case Instruction::Multiply:
        return arg(0) * arg(1);
    case Instruction::MultiplyHighS32:
        // The product is formed in 64 signed bits, so its upper word carries the sign: -1 times 1
        // gives 0xFFFFFFFF.
        return static_cast<std::uint32_t>(
            static_cast<std::uint64_t>(static_cast<std::int64_t>(S(arg(0))) * S(arg(1))) >> 32);
    case Instruction::MultiplyHighU32:
        return static_cast<std::uint32_t>((static_cast<std::uint64_t>(arg(0)) * arg(1)) >> 32);
    case Instruction::Maximum:
        return S(arg(0)) > S(arg(1)) ? arg(0) : arg(1);
    case Instruction::Minimum:
        return S(arg(0)) < S(arg(1)) ? arg(0) : arg(1);
    case Instruction::MaximumU32:
        return arg(0) > arg(1) ? arg(0) : arg(1);
    case Instruction::MinimumU32:
        return arg(0) < arg(1) ? arg(0) : arg(1);
    case Instruction::Clamp: {
        // The lower bound is applied first, so the upper one wins if they cross: 5 clamped to 10
        // and 3 gives 3.
        std::int32_t low = S(arg(0)) < S(arg(1)) ? S(arg(1)) : S(arg(0));
        return static_cast<std::uint32_t>(low > S(arg(2)) ? S(arg(2)) : low);
    }
    case Instruction::ClampU32: {
        std::uint32_t low = arg(0) < arg(1) ? arg(1) : arg(0);
        return low > arg(2) ? arg(2) : low;
    }
    case Instruction::BitwiseAnd:
        return arg(0) & arg(1);
    case Instruction::BitwiseOr:
        return arg(0) | arg(1);
    case Instruction::BitwiseExclusiveOr:
        return arg(0) ^ arg(1);
    case Instruction::BitwiseNot:
        return ~arg(0);
    case Instruction::ShiftLeft:
        // Only the low five bits of a shift count are used, in all three shifts, so 33 shifts by 1
        // and 32 leaves the value unchanged.
        return arg(0) << (arg(1) & 31);
    case Instruction::ShiftRightU32:
        return arg(0) >> (arg(1) & 31);
    case Instruction::ShiftRightS32:
        return static_cast<std::uint32_t>(S(arg(0)) >> (arg(1) & 31));
    case Instruction::BitCount:
        return static_cast<std::uint32_t>(std::popcount(arg(0)));
    case Instruction::BitfieldReverse: {
        std::uint32_t reversed = 0;
        for (int i = 0; i < 32; i++) {
            reversed |= ((arg(0) >> i) & 1u) << (31 - i);
        }
        return reversed;
    }
    case Instruction::BitfieldExtractU32:
        // The offset wraps at 32 but the width saturates there. From 0xABCD, offset 4 and width 8
        // give 0xABC & 0xFF = 0xBC.
        return (arg(0) >> (arg(1) & 31)) & FieldMask(arg(2));
    case Instruction::BitfieldExtractS32: {
        std::uint32_t bits = arg(2);
        // An empty field has no sign bit, and bits - 1 below would wrap to an undefined shift
        // count.
        if (bits == 0) {
            return 0;
        }
        std::uint32_t value = (arg(0) >> (arg(1) & 31)) & FieldMask(bits);
        // A full-width field needs no extension, so its sign test is switched off with 0. For the
        // 8-bit field 0xBC the sign is 0x80, and filling the bits above gives 0xFFFFFFBC.
        std::uint32_t sign = bits >= 32 ? 0 : 1u << (bits - 1);
        return (value & sign) != 0 ? value | ~FieldMask(bits) : value;
    }
    case Instruction::BitfieldInsert: {
        std::uint32_t offset = arg(2) & 31;
        // Mask bits pushed past bit 31 fall away, so a field that overhangs the word is cut off.
        // Inserting 0x12 into 0xFFFF at offset 4 with width 8 uses mask 0xFF0 and gives 0xF00F |
        // 0x120 = 0xF12F.
        std::uint32_t mask = FieldMask(arg(3)) << offset;
        return (arg(0) & ~mask) | ((arg(1) << offset) & mask);
    }
    case Instruction::FindLSB:
        return arg(0) == 0 ? True : static_cast<std::uint32_t>(std::countr_zero(arg(0)));
    case Instruction::FindMSBU32:
        return arg(0) == 0 ? True : static_cast<std::uint32_t>(31 - std::countl_zero(arg(0)));
    case Instruction::FindMSBS32: {
        // For negative values the highest bit that differs from the sign is wanted, which
        // inverting turns into the highest set bit: -8 becomes 7 and gives 2. Both 0 and -1 have
        // no such bit and give all ones.
        std::uint32_t value = S(arg(0)) < 0 ? ~arg(0) : arg(0);
        return value == 0 ? True : static_cast<std::uint32_t>(31 - std::countl_zero(value));
    }
    case Instruction::CompareEqual:
        return Bool(arg(0) == arg(1));
    case Instruction::CompareNotEqual:
        return Bool(arg(0) != arg(1));
    case Instruction::CompareLess:
        return Bool(S(arg(0)) < S(arg(1)));
    case Instruction::CompareLessOrEqual:
        return Bool(S(arg(0)) <= S(arg(1)));
    case Instruction::CompareGreater:
        return Bool(S(arg(0)) > S(arg(1)));
    case Instruction::CompareGreaterOrEqual:
        return Bool(S(arg(0)) >= S(arg(1)));
    case Instruction::CompareLessU32:
        return Bool(arg(0) < arg(1));
    case Instruction::CompareLessOrEqualU32:
        return Bool(arg(0) <= arg(1));
    case Instruction::CompareGreaterU32:
        return Bool(arg(0) > arg(1));
    case Instruction::CompareGreaterOrEqualU32:
        return Bool(arg(0) >= arg(1));
    case Instruction::ConditionalSelect:
        return arg(0) != 0 ? arg(1) : arg(2);
    case Instruction::LogicalAnd:
        return Bool(arg(0) != 0 && arg(1) != 0);
    case Instruction::LogicalOr:
        return Bool(arg(0) != 0 || arg(1) != 0);
    case Instruction::LogicalExclusiveOr:
        return Bool((arg(0) != 0) != (arg(1) != 0));
    case Instruction::LogicalNot:
        return Bool(arg(0) == 0);
    case Instruction::ConvertFP32ToS32:
        return ToS32(F(arg(0)));
    case Instruction::ConvertFP32ToU32:
        return ToU32(F(arg(0)));
    case Instruction::ConvertS32ToFP32:
        return static_cast<std::uint32_t>(Bits(static_cast<float>(S(arg(0)))));
    case Instruction::ConvertU32ToFP32:
        return static_cast<std::uint32_t>(Bits(static_cast<float>(arg(0))));
    case Instruction::PackHalf2x16:
        return ScalarSemantics::FloatToHalf(arg(0)) | static_cast<std::uint32_t>(ScalarSemantics::FloatToHalf(arg(1)))
                                                          << 16;
    default:
        Unknown(inst);
    }
}

} // namespace

// The index names the destination being asked for and matters only to operations with two results,
// which are computed once per destination. The floating-point flags are tested first, so the cases
// below see only instructions that carry neither.
std::uint64_t ScalarSemantics::Compute(Instruction inst, std::int32_t index, std::span<const std::uint64_t> a) {
    auto arg = [&](std::size_t i) -> std::uint64_t {
        if (i >= a.size()) {
            throw std::logic_error("missing source of " + Shader::IR::ToString(inst));
        }
        return a[i];
    };
    const Instruction base = inst & Instruction::Mask;
    if ((inst & Instruction::FP64) != Instruction{}) {
        return ComputeFloat<double>(inst, base, a);
    }
    if ((inst & Instruction::FP32) != Instruction{}) {
        return ComputeFloat<float>(inst, base, a);
    }

    // The instructions that read or make 64-bit values; the rest work on words.
    switch (base) {
    // Copy and ConditionalSelect exist in ComputeWord as well, but are answered here because a
    // slot may hold a double, whose upper half the narrowing below would drop.
    case Instruction::Copy:
        return arg(0);
    case Instruction::ConditionalSelect:
        return static_cast<std::uint32_t>(arg(0)) != 0 ? arg(1) : arg(2);
    case Instruction::PackDouble2x32:
        return (arg(1) & 0xFFFFFFFFu) << 32 | (arg(0) & 0xFFFFFFFFu);
    case Instruction::UnpackDouble2x32:
        return index == 0 ? arg(0) & 0xFFFFFFFFu : arg(0) >> 32;
    case Instruction::UnpackHalf2x16:
        return HalfToFloat(static_cast<std::uint16_t>(arg(0) >> (index == 0 ? 0 : 16)));
    case Instruction::ConvertFP32ToFP64:
        return Bits(static_cast<double>(F(arg(0))));
    case Instruction::ConvertFP64ToFP32:
        return Bits(static_cast<float>(D(arg(0))));
    case Instruction::ConvertFP64ToS32:
        return ToS32(D(arg(0)));
    case Instruction::ConvertFP64ToU32:
        return ToU32(D(arg(0)));
    case Instruction::ConvertS32ToFP64:
        return Bits(static_cast<double>(S(static_cast<std::uint32_t>(arg(0)))));
    case Instruction::ConvertU32ToFP64:
        return Bits(static_cast<double>(static_cast<std::uint32_t>(arg(0))));
    case Instruction::ConvertFP32ToS64:
        // The conversion runs in full each time and Word picks half of it. An input of 6442450944
        // is 0x180000000, so index 0 gives 0x80000000 and any other index gives 1.
        return Word(ToS64(F(arg(0))), index);
    case Instruction::ConvertFP32ToU64:
        return Word(ToU64(F(arg(0))), index);
    case Instruction::ConvertFP64ToS64:
        return Word(ToS64(D(arg(0))), index);
    case Instruction::ConvertFP64ToU64:
        return Word(ToU64(D(arg(0))), index);
    case Instruction::ConvertS64ToFP32:
        // The 64-bit integer arrives as two words, low first. Converting it straight to float
        // rounds once; going through double could round twice.
        return Bits(static_cast<float>(static_cast<std::int64_t>(Pair(arg(0), arg(1)))));
    case Instruction::ConvertS64ToFP64:
        return Bits(static_cast<double>(static_cast<std::int64_t>(Pair(arg(0), arg(1)))));
    case Instruction::ConvertU64ToFP32:
        return Bits(static_cast<float>(Pair(arg(0), arg(1))));
    case Instruction::ConvertU64ToFP64:
        return Bits(static_cast<double>(Pair(arg(0), arg(1))));
    default:
        break;
    }

    // Sources are few; a fixed buffer keeps the hot path free of allocations.
    std::uint32_t words[8];
    if (a.size() > std::size(words)) {
        throw std::logic_error("too many sources for " + Shader::IR::ToString(inst));
    }
    for (std::size_t i = 0; i < a.size(); i++) {
        // Upper halves are dropped here, so the word operations never see them.
        words[i] = static_cast<std::uint32_t>(a[i]);
    }
    return ComputeWord(inst, base, std::span<const std::uint32_t>(words, a.size()));
}

std::uint32_t ScalarSemantics::Compute(Instruction inst, std::span<const std::uint32_t> args) {
    std::uint64_t wide[8];
    if (args.size() > std::size(wide)) {
        throw std::logic_error("too many sources for " + Shader::IR::ToString(inst));
    }
    std::copy(args.begin(), args.end(), wide);
    std::uint64_t value = Compute(inst, 0, std::span<const std::uint64_t>(wide, args.size()));
    // Wide results are refused rather than cut: converting 1.0f to a double throws. The check
    // looks at the value and not at the instruction, so 0.0f passes, its double being all zero
    // bits.
    if (value > 0xFFFFFFFFu) {
        throw std::logic_error(Shader::IR::ToString(inst) + " made a 64-bit value");
    }
    return static_cast<std::uint32_t>(value);
}

// Returns what memory holds after the operation, not the old value that an atomic usually answers.
// Operands are counted from the end, value last and comparand before it, so a leading address may
// stay in the list.
std::uint32_t ScalarSemantics::AtomicResult(Instruction inst, std::uint32_t old,
                                            std::span<const std::uint64_t> operands) {
    if (operands.empty() || (inst == Instruction::AtomicCompareAndSwap && operands.size() < 2)) {
        throw std::logic_error(Shader::IR::ToString(inst) + " without its operands");
    }
    const auto value = static_cast<std::uint32_t>(operands.back());
    switch (inst & Instruction::Mask) {
    case Instruction::AtomicAdd:
        return old + value;
    case Instruction::AtomicAnd:
        return old & value;
    case Instruction::AtomicOr:
        return old | value;
    case Instruction::AtomicXor:
        return old ^ value;
    case Instruction::AtomicSwap:
        return value;
    case Instruction::AtomicMinS32:
        return S(old) < S(value) ? old : value;
    case Instruction::AtomicMaxS32:
        return S(old) > S(value) ? old : value;
    case Instruction::AtomicMinU32:
        return old < value ? old : value;
    case Instruction::AtomicMaxU32:
        return old > value ? old : value;
    case Instruction::AtomicCompareAndSwap:
        return old == static_cast<std::uint32_t>(operands[operands.size() - 2]) ? value : old;
    default:
        Unknown(inst);
    }
}

std::uint32_t ScalarSemantics::HalfToFloat(std::uint16_t half) {
    std::uint32_t sign = static_cast<std::uint32_t>(half >> 15) << 31;
    std::uint32_t exponent = (half >> 10) & 0x1Fu;
    std::uint32_t mantissa = half & 0x3FFu;
    if (exponent == 0x1F) {
        // Setting the top mantissa bit makes a signalling NaN quiet, while the rest of the payload
        // moves up unchanged. Infinity has no mantissa and stays infinity.
        return sign | 0x7F800000u | (mantissa << 13) | (mantissa != 0 ? 0x00400000u : 0u);
    }
    if (exponent == 0) {
        // Zero or a subnormal: mantissa * 2^-24 is exact in single precision.
        float magnitude = std::ldexp(static_cast<float>(mantissa), -24);
        return sign | std::bit_cast<std::uint32_t>(magnitude);
    }
    // 112 is the difference of the exponent biases, 127 - 15: 0x3C00 has exponent 15, which
    // becomes 127 and gives 0x3F800000, or 1.0.
    return sign | ((exponent + 112u) << 23) | (mantissa << 13);
}

std::uint16_t ScalarSemantics::FloatToHalf(std::uint32_t floatBits) {
    auto sign = static_cast<std::uint16_t>((floatBits >> 16) & 0x8000u);
    std::int32_t exponent = static_cast<std::int32_t>((floatBits >> 23) & 0xFFu);
    std::uint32_t mantissa = floatBits & 0x7FFFFFu;
    if (exponent == 0xFF) {
        if (mantissa == 0) {
            return static_cast<std::uint16_t>(sign | 0x7C00u);
        }
        // Bit 0x200 keeps the mantissa nonzero even if the payload sits only in the 13 bits
        // shifted out; otherwise the NaN would turn into infinity.
        return static_cast<std::uint16_t>(sign | 0x7C00u | 0x200u | (mantissa >> 13));
    }
    std::int32_t halfExponent = exponent - 127 + 15;
    if (halfExponent >= 31) {
        return static_cast<std::uint16_t>(sign | 0x7C00u);
    }
    std::uint32_t shift = 13;
    std::uint32_t significand = mantissa;
    std::uint32_t base = static_cast<std::uint32_t>(halfExponent) << 10;
    if (halfExponent <= 0) {
        // Values this small are below half the smallest subnormal, 2^-24, and round to a signed
        // zero. At exactly -10 the rounding below still decides.
        if (halfExponent < -10) {
            return sign;
        }
        // Subnormal: the implicit one joins the mantissa and the shift grows.
        significand |= 0x800000u;
        // One more place is lost for each step below the normal range. 2^-24 has halfExponent -9,
        // so the shift is 23 and 0x800000 becomes 1, the smallest subnormal.
        shift = static_cast<std::uint32_t>(14 - halfExponent);
        base = 0;
    }
    std::uint32_t result = significand >> shift;
    std::uint32_t rest = significand & ((1u << shift) - 1u);
    std::uint32_t halfway = 1u << (shift - 1u);
    // Rounds to nearest, ties to even. For 65520.0 the mantissa 0x7FF000 gives result 0x3FF with
    // rest 0x1000, exactly halfway; 0x3FF is odd, so it rises to 0x400, and adding base 0x7800
    // makes 0x7C00, infinity.
    if (rest > halfway || (rest == halfway && (result & 1u) != 0)) {
        result++;
    }
    // A carry out of the mantissa moves into the exponent, up to infinity.
    return static_cast<std::uint16_t>(sign | (base + result));
}

// The destination code selects a range; codes without a case get the unsigned 32-bit one. Here end
// is the first value too large and max the result given from there on, so 65535.7 with code 1
// still truncates to 65535.
std::uint64_t ScalarSemantics::F2iResult(double value, int destination) {
    double min = 0.0, end = 4294967296.0;
    std::uint64_t max = 0xFFFFFFFFu;
    switch (destination) {
    case 1:
        end = 65536.0, max = 0xFFFFu;
        break;
    case 5:
        min = -32768.0, end = 32768.0, max = 0x7FFFu;
        break;
    case 6:
        min = -2147483648.0, end = 2147483648.0, max = 0x7FFFFFFFu;
        break;
    case 3:
        end = 18446744073709551616.0, max = 0xFFFFFFFFFFFFFFFFu;
        break;
    case 7:
        min = -9223372036854775808.0, end = 9223372036854775808.0, max = 0x7FFFFFFFFFFFFFFFu;
        break;
    default:
        break;
    }
    // NaN has to leave first: it would fail the comparison with end, pass through std::max and
    // reach an undefined cast.
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= end) {
        return max;
    }
    value = std::max(value, min);
    // A negative double cannot be cast to an unsigned type directly, so it goes through a signed
    // one. The result is sign-extended to all 64 bits even for narrow destinations: -40000 with
    // code 5 is raised to -32768 and gives 0xFFFFFFFFFFFF8000.
    return value < 0 ? static_cast<std::uint64_t>(static_cast<std::int64_t>(value)) : static_cast<std::uint64_t>(value);
}

std::uint32_t ScalarSemantics::SwizzleAdd(std::uint32_t x, std::uint32_t y, std::uint32_t mask, std::uint32_t lane) {
    constexpr std::array<float, 4> xFactors = {1.0f, -1.0f, 1.0f, 0.0f};
    constexpr std::array<float, 4> yFactors = {1.0f, 1.0f, -1.0f, 1.0f};
    // Each lane of a quad has its own two-bit code in the mask, and lane numbers repeat every
    // four. The code indexes both factor tables: with x = 3 and y = 5, code 1 gives -3 + 5 = 2.
    // Code 3 multiplies x by zero instead of leaving it out, so an infinite or NaN x still makes
    // the sum NaN.
    const std::uint32_t code = (mask >> (2 * (3 - (lane & 3)))) & 3;
    const float product = std::bit_cast<float>(x) * xFactors[code];
    return std::bit_cast<std::uint32_t>(product + std::bit_cast<float>(y) * yFactors[code]);
}

} // namespace TestKit
