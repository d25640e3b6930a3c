#pragma once

#include "Graphics.Shader/IntermediateRepresentation/Instruction.h"

#include <cstdint>

namespace Shader::IR {

// Instruction tests on the opcode (the type flags are masked off), from the Group column of
// Instructions.def.
class InstructionExtensions {
public:
    static bool IsAtomic(Instruction inst) noexcept;
    static bool IsComparison(Instruction inst) noexcept;
    static bool IsTextureQuery(Instruction inst) noexcept;
    static bool IsImage(Instruction inst) noexcept;
    static bool IsImageStore(Instruction inst) noexcept;

    // Control-flow tests take the whole value (a flagged value is no jump). A branch jumps to the
    // label it names, on a condition or not; a block ends at a branch, a discard or a return, and
    // of those only a conditional branch lets it fall through to the next block.
    static bool IsBranch(Instruction inst) noexcept;
    static bool EndsBlock(Instruction inst) noexcept;
    static bool EndsUnconditionally(Instruction inst) noexcept;
    // A discard or a return.
    static bool IsExit(Instruction inst) noexcept;
    // In the structured program, where branches are gone, a block ends at an exit or at a loop's
    // break or continue.
    static bool EndsStructuredBlock(Instruction inst) noexcept;

    // The index of a compare-and-swap on 64 bits: its compare and new values are each given as
    // a low and a high word, and its two destinations receive the old value's low and high words.
    // The mask of two components lets the structured program treat it like a two-component result.
    static constexpr std::int32_t CompareAndSwap64Index = 3;
    static bool IsCompareAndSwap64(Instruction inst, std::int32_t index) noexcept;

    // The index of a barrier that the translation adds between accesses of the outputs that a
    // tessellation control patch shares, which the hardware orders without one: where not every
    // invocation of the patch reaches it, the code generators leave it out with a note instead
    // of waiting there.
    static constexpr std::int32_t SharedOutputBarrierIndex = 1;
    static bool IsSharedOutputBarrier(Instruction inst, std::int32_t index) noexcept;
};

} // namespace Shader::IR
