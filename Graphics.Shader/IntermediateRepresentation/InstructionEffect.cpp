/*
 * Answers what an instruction does besides computing, from two tables built at compile time out of
 * Instructions.def. Both lookups go through Slot, which drops the type flags, and both check the
 * bounds before they index.
 */
#include "Graphics.Shader/IntermediateRepresentation/InstructionEffect.h"

#include "Common/StringFormat.h"

#include <array>
#include <cstddef>

namespace Shader::IR {

namespace {

// One row more than there are opcodes, so an opcode is its own index and row 0 belongs to none.
constexpr std::size_t TableSize = static_cast<std::size_t>(Instruction::Count);

// The using enum lets the bare effect names of the rows resolve. A row value outside the table
// would fail to compile, as the function runs in a constant expression.
constexpr std::array<InstructionEffect, TableSize> BuildTable() {
    using enum InstructionEffect;
    std::array<InstructionEffect, TableSize> table{};
#define MORVANE_IR_INSTRUCTION(name, value, result, sources, typing, effect, group, glsl, spirv) table[value] = effect;
#include "Graphics.Shader/IntermediateRepresentation/Instructions.def"
    return table;
}

constexpr std::array<InstructionEffect, TableSize> EffectTable = BuildTable();

// The local constants turn the names in the result column into true or false. A WritesMemory row
// with result S32 gives true; with Void it gives false, and so does a ReadsMemory row with S32.
constexpr std::array<bool, TableSize> BuildWritesBesidesValueTable() {
    using enum InstructionEffect;
    // The Result column: Void and Untyped rows give no value of their own (Copy's is its source's,
    // and a copy writes nothing).
    constexpr bool Flag = true, Bool = true, FP32 = true, FP64 = true, S32 = true, U32 = true;
    [[maybe_unused]] constexpr bool Vec4 = true; // no row gives a vector yet
    constexpr bool Void = false, Untyped = false;
    std::array<bool, TableSize> table{};
#define MORVANE_IR_INSTRUCTION(name, value, result, sources, typing, effect, group, glsl, spirv)                       \
    table[value] = (effect) == WritesMemory && (result);
#include "Graphics.Shader/IntermediateRepresentation/Instructions.def"
    return table;
}

constexpr std::array<bool, TableSize> WritesBesidesValueTable = BuildWritesBesidesValueTable();

// Opcode 5 with FP32 is 65541, and masked it is 5 again, so the typed forms share one row. The
// result can still be as high as 65535, beyond the tables.
std::size_t Slot(Instruction inst) noexcept {
    return static_cast<std::size_t>(static_cast<std::uint32_t>(inst & Instruction::Mask));
}

} // namespace

std::string ToString(InstructionEffect value) {
    switch (value) {
    case InstructionEffect::Pure:
        return "Pure";
    case InstructionEffect::ReadsMemory:
        return "ReadsMemory";
    case InstructionEffect::WritesMemory:
        return "WritesMemory";
    case InstructionEffect::Barrier:
        return "Barrier";
    case InstructionEffect::Control:
        return "Control";
    case InstructionEffect::Subgroup:
        return "Subgroup";
    case InstructionEffect::Derivative:
        return "Derivative";
    }
    return Common::StringFormat::Dec(static_cast<std::int64_t>(value));
}

// A value without a row, such as Count, is reported as Pure.
InstructionEffect GetEffect(Instruction inst) noexcept {
    std::size_t slot = Slot(inst);
    return slot < EffectTable.size() ? EffectTable[slot] : InstructionEffect::Pure;
}

// True for an instruction that writes memory and also returns a value; false for a value without a
// row.
bool WritesBesidesItsValue(Instruction inst) noexcept {
    std::size_t slot = Slot(inst);
    return slot < WritesBesidesValueTable.size() && WritesBesidesValueTable[slot];
}

} // namespace Shader::IR
