#pragma once

#include "Graphics.Shader/Decoders/InstEnums.h"
#include "Graphics.Shader/IntermediateRepresentation/Instruction.h"

#include <array>
#include <cstdint>
#include <span>

namespace Shader::IR {
class Operand;
} // namespace Shader::IR

namespace Shader::Translation {
class EmitterContext;
} // namespace Shader::Translation

namespace Shader::Instructions {

// Operand and result helpers shared by the emitters: half-precision lanes, floating-point
// absolute value and negation, saturation, predicate reads, destination writes and zero extension.
// Stateless.
class InstEmitHelper {
public:
    using Operand = IR::Operand;
    using EmitterContext = Translation::EmitterContext;
    // The two lanes of a half-precision pair, lane 0 (bits 0-15) first, each as a single-precision
    // value.
    using HalfPair = std::array<Operand*, 2>;

    // Lanes from two 10-bit immediates (sign, exponent and top mantissa bits of each half).
    // Appends nothing.
    static HalfPair GetHalfSrc(EmitterContext& context, std::int32_t imm1, std::int32_t imm2);
    // Lanes from the two halves of a 32-bit immediate. Appends nothing.
    static HalfPair GetHalfSrc(EmitterContext& context, std::int32_t imm32);

    // Applies the absolute value, then the negation, to every element in place; returns operands.
    static std::span<Operand*> FPAbsNeg(EmitterContext& context, std::span<Operand*> operands, bool abs, bool neg);

    // Unknown swizzles fail with ArgumentException.
    static HalfPair GetHalfUnpacked(EmitterContext& context, Operand* src, Decoders::HalfSwizzle swizzle);
    // The value to write to rd for the two lane results; unknown formats fail with ArgumentException.
    static Operand* GetHalfPacked(EmitterContext& context, Decoders::OFmt format, const HalfPair& results,
                                  std::int32_t rd);

    // The .SAT of the arithmetic instructions in the precision of fpType (FP32 or FP64): the value
    // clamped to [0, 1], with NaN and -0 giving +0.
    static Operand* Saturate(EmitterContext& context, Operand* value, IR::Instruction fpType);

    // The predicate, complemented when not is set (even the always-true one).
    static Operand* GetPredicate(EmitterContext& context, std::int32_t pred, bool notPred);

    // Writes a 32-bit value to rd, or a double to the pair rd (low word) and rd | 1 (high word).
    static void SetDest(EmitterContext& context, Operand* value, std::int32_t rd, bool isFP64);

    // The low size bits of src; size 0 (taken modulo 32) keeps all 32.
    static Operand* ZeroExtendTo32(EmitterContext& context, Operand* src, std::int32_t size);

    // The single-precision bits of a half-precision value; exact for every input.
    static std::uint32_t HalfToFloatBits(std::uint16_t half);
};

} // namespace Shader::Instructions
