#include "Graphics.Shader/IntermediateRepresentation/InstructionEffect.h"

#include "Common/StringFormat.h"

#include <array>
#include <cstddef>

namespace Shader::IR {

namespace {

constexpr std::size_t TableSize = static_cast<std::size_t>(Instruction::Count);

constexpr std::array<InstructionEffect, TableSize> BuildTable() {
    using enum InstructionEffect;
    std::array<InstructionEffect, TableSize> table{};
#define MORVANE_IR_INSTRUCTION(name, value, result, sources, typing, effect, glsl, spirv) table[value] = effect;
#include "Graphics.Shader/IntermediateRepresentation/Instructions.def"
    return table;
}

constexpr std::array<InstructionEffect, TableSize> EffectTable = BuildTable();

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

InstructionEffect GetEffect(Instruction inst) noexcept {
    auto slot = static_cast<std::size_t>(static_cast<std::uint32_t>(inst & Instruction::Mask));
    return slot < EffectTable.size() ? EffectTable[slot] : InstructionEffect::Pure;
}

} // namespace Shader::IR
