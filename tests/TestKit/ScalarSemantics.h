#pragma once

#include "Graphics.Shader/IntermediateRepresentation/Instruction.h"

#include <cstdint>
#include <span>

namespace TestKit {

// What the pure IR instructions compute, written apart from the library's folder and evaluators
// so that the test machines can judge them. Values are bit patterns of up to 64 bits: a double
// fills a slot, everything else is a 32-bit word zero-extended. Booleans are -1 and 0 (32 bits)
// and a condition is true when its low word is not 0. Shift counts are taken modulo 32;
// floating-point operations are IEEE with round-to-nearest, minimum and maximum prefer the number
// to a NaN, comparisons are ordered except the NaN test. Anything unknown throws std::logic_error.
class ScalarSemantics {
public:
    // index is the operation's sub-selector (the half or word an unpack takes).
    static std::uint64_t Compute(Shader::IR::Instruction inst, std::int32_t index, std::span<const std::uint64_t> args);
    // The 32-bit form, for machines whose values are words.
    static std::uint32_t Compute(Shader::IR::Instruction inst, std::span<const std::uint32_t> args);

    // The word an atomic leaves in memory: operands are the value (compare-and-swap: the
    // comparand, then the value).
    static std::uint32_t AtomicResult(Shader::IR::Instruction inst, std::uint32_t old,
                                      std::span<const std::uint64_t> operands);

    // Exact widening, and narrowing that rounds to nearest even, overflows to infinity and keeps
    // a NaN's payload with the quiet bit set.
    static std::uint32_t HalfToFloat(std::uint16_t half);
    static std::uint16_t FloatToHalf(std::uint32_t floatBits);

    // What F2I gives for a value already rounded to an integral one (or infinite, or NaN), as the
    // bits of its destination: NaN is 0, everything else saturates to the destination's range.
    // The destination is the instruction's integer size field (1 U16, 2 U32, 3 U64, 5 S16, 6 S32,
    // 7 S64).
    static std::uint64_t F2iResult(double value, int destination);

    // FSWZADD of x and y (float bits) in quad lane `lane` (only its low two bits count): lane 0
    // takes its selector from mask bits 7..6, lane 3 from bits 1..0, and the selector gives
    // x + y, y - x, x - y or y, computed as x * {1, -1, 1, 0} + y * {1, 1, -1, 1}.
    static std::uint32_t SwizzleAdd(std::uint32_t x, std::uint32_t y, std::uint32_t mask, std::uint32_t lane);
};

} // namespace TestKit
