/*
 * Checks the opcode numbering at compile time and turns opcodes into names, both by expanding the
 * rows of Instructions.def.
 */
#include "Graphics.Shader/IntermediateRepresentation/Instruction.h"

#include "Common/StringFormat.h"

namespace Shader::IR {

namespace {

// The rows are dense from 1: a gap or a repeated value would leave a table row that no opcode owns.
constexpr bool ValuesAreDense() {
    // Counts along with the rows in file order: values 1, 2, 4 fail at the third, where 3 is
    // expected. After n rows it stands at n + 1, which is how Count is computed too.
    std::int32_t expected = 1;
#define MORVANE_IR_INSTRUCTION(name, value, result, sources, typing, effect, group, glsl, spirv)                       \
    if (static_cast<std::int32_t>(Instruction::name) != expected++) {                                                  \
        return false;                                                                                                  \
    }
#include "Graphics.Shader/IntermediateRepresentation/Instructions.def"
    return expected == static_cast<std::int32_t>(Instruction::Count);
}

static_assert(ValuesAreDense(), "Instructions.def values must run from 1 without gaps");

} // namespace

// The value is compared whole, flags included. An opcode combined with FP32 matches no case and
// comes out as a number: opcode 1 gives 65537. Mask the flags off first to get the name.
std::string ToString(Instruction value) {
    switch (value) {
#define MORVANE_IR_INSTRUCTION(name, value, result, sources, typing, effect, group, glsl, spirv)                       \
    case Instruction::name:                                                                                            \
        return #name;
#include "Graphics.Shader/IntermediateRepresentation/Instructions.def"
    case Instruction::Count:
        return "Count";
    case Instruction::FP32:
        return "FP32";
    case Instruction::FP64:
        return "FP64";
    case Instruction::Mask:
        return "Mask";
    }
    return Common::StringFormat::Dec(static_cast<std::int64_t>(value));
}

} // namespace Shader::IR
