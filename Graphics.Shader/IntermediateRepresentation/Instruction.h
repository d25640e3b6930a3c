#pragma once

#include "Common/EnumFlags.h"

#include <cstdint>
#include <string>

namespace Shader::IR {

// IR opcodes, one per row of Instructions.def. The opcode lies in the low 16 bits; floating-point
// operations carry FP32 or FP64 on top. Per-instruction tables are indexed by (instruction & Mask),
// so the values are fixed.
enum class Instruction : std::int32_t {
#define MORVANE_IR_INSTRUCTION(name, value, result, sources, typing, effect, group, glsl, spirv) name = value,
#include "Graphics.Shader/IntermediateRepresentation/Instructions.def"

    // There is no opcode 0, so the tables have one row more than there are opcodes.
    Count = 1
#define MORVANE_IR_INSTRUCTION(name, value, result, sources, typing, effect, group, glsl, spirv) +1
#include "Graphics.Shader/IntermediateRepresentation/Instructions.def"
    ,

    FP32 = 1 << 16,
    FP64 = 1 << 17,

    Mask = 0xFFFF,
};

MORVANE_ENUM_FLAGS(Instruction)

// The member name, or the decimal value when no member has it.
std::string ToString(Instruction value);

} // namespace Shader::IR
