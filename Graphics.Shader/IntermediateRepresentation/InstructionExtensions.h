#pragma once

#include "Graphics.Shader/IntermediateRepresentation/Instruction.h"

#include <cstdint>

namespace Shader::IR {

// Instruction tests on the opcode (the type flags are masked off).
class InstructionExtensions {
public:
    static bool IsAtomic(Instruction inst) noexcept;
    static bool IsComparison(Instruction inst) noexcept;
    static bool IsTextureQuery(Instruction inst) noexcept;
    static bool IsImage(Instruction inst) noexcept;
    static bool IsImageStore(Instruction inst) noexcept;

    // The index of a compare-and-swap on 64 bits: its compare and new values are each given as
    // a low and a high word, and its two destinations receive the old value's low and high words.
    // The mask of two components lets the structured program treat it like a two-component result.
    static constexpr std::int32_t CompareAndSwap64Index = 3;
    static bool IsCompareAndSwap64(Instruction inst, std::int32_t index) noexcept;
};

} // namespace Shader::IR
