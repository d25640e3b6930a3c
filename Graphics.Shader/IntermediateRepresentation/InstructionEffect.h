#pragma once

#include "Graphics.Shader/IntermediateRepresentation/Instruction.h"

#include <cstdint>
#include <string>

namespace Shader::IR {

// What moving or removing an operation can change besides its value; the Effect column of
// Instructions.def says which opcode has which.
enum class InstructionEffect : std::int32_t {
    Pure = 0,
    // Reads memory or inputs; the storage kind says whether they can change while the shader runs.
    ReadsMemory = 1,
    // Writes memory; calls and vertex emission count here.
    WritesMemory = 2,
    // Orders memory accesses, or opens or closes the interlocked section.
    Barrier = 3,
    // Changes where execution goes.
    Control = 4,
    // The value depends on which invocations run the operation together.
    Subgroup = 5,
    // The value depends on the neighbouring pixels.
    Derivative = 6,
};

std::string ToString(InstructionEffect value);

// The effect of the instruction's opcode (type flags ignored). Values that name no opcode are Pure:
// nothing can generate them, so there is nothing to keep in place.
InstructionEffect GetEffect(Instruction inst) noexcept;

// Whether an operation must stay even when nothing reads its value: it gives a typed result and
// writes memory on the way (atomics give the old value, calls their result). Writes without a
// result (stores, vertex emission) have no value to be left unread, so the question is not theirs.
bool WritesBesidesItsValue(Instruction inst) noexcept;

} // namespace Shader::IR
