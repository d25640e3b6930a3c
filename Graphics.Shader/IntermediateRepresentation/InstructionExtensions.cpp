/*
 * Answers yes-or-no questions about IR instructions from a table built at compile time out of the
 * rows of Instructions.def. Tests on operations mask off the type flags before the lookup;
 * control-flow tests look up the whole value, so they answer no for a flagged one. The image store
 * test also asks for the opcode's effect, and the two index tests compare against a single opcode
 * instead of a group.
 */
#include "Graphics.Shader/IntermediateRepresentation/InstructionExtensions.h"

#include "Graphics.Shader/IntermediateRepresentation/InstructionEffect.h"

#include <array>
#include <cstddef>

namespace Shader::IR {

namespace {

// The Group column of Instructions.def.
enum class Group : std::uint8_t { Other, Atomic, Comparison, TextureQuery, Image, Jump, JumpIf, Exit, LoopJump };

constexpr std::size_t TableSize = static_cast<std::size_t>(Instruction::Count);

constexpr std::array<Group, TableSize> BuildGroupTable() {
    using enum Group;
    // Value-initialization fills the table with Other, the enumerator of value 0, so an opcode
    // value without a row belongs to no special group.
    std::array<Group, TableSize> table{};
// Every row expands to one assignment. A value outside the table would stop the constant
// evaluation, so it fails the build instead of writing past the end.
#define MORVANE_IR_INSTRUCTION(name, value, result, sources, typing, effect, group, glsl, spirv) table[value] = group;
#include "Graphics.Shader/IntermediateRepresentation/Instructions.def"
    return table;
}

constexpr std::array<Group, TableSize> GroupTable = BuildGroupTable();

Group GroupOf(std::uint32_t value) noexcept {
    // The bound check also catches whole values with flag bits above the opcodes, which would
    // otherwise index past the table.
    return value < TableSize ? GroupTable[value] : Group::Other;
}

Group OpcodeGroup(Instruction inst) noexcept {
    return GroupOf(static_cast<std::uint32_t>(inst & Instruction::Mask));
}

// Jumps and exits never carry a type flag, so a flagged value is none of them.
Group WholeValueGroup(Instruction inst) noexcept {
    return GroupOf(static_cast<std::uint32_t>(inst));
}

} // namespace

bool InstructionExtensions::IsAtomic(Instruction inst) noexcept {
    return OpcodeGroup(inst) == Group::Atomic;
}

bool InstructionExtensions::IsComparison(Instruction inst) noexcept {
    return OpcodeGroup(inst) == Group::Comparison;
}

bool InstructionExtensions::IsTextureQuery(Instruction inst) noexcept {
    return OpcodeGroup(inst) == Group::TextureQuery;
}

bool InstructionExtensions::IsImage(Instruction inst) noexcept {
    return OpcodeGroup(inst) == Group::Image;
}

bool InstructionExtensions::IsImageStore(Instruction inst) noexcept {
    // The Image group alone does not tell reads from writes, so the effect decides.
    return IsImage(inst) && GetEffect(inst) == InstructionEffect::WritesMemory;
}

bool InstructionExtensions::IsBranch(Instruction inst) noexcept {
    Group group = WholeValueGroup(inst);
    return group == Group::Jump || group == Group::JumpIf;
}

bool InstructionExtensions::EndsBlock(Instruction inst) noexcept {
    // LoopJump is left out here because it ends blocks only in the structured program, which
    // EndsStructuredBlock covers.
    return IsBranch(inst) || WholeValueGroup(inst) == Group::Exit;
}

bool InstructionExtensions::EndsUnconditionally(Instruction inst) noexcept {
    Group group = WholeValueGroup(inst);
    return group == Group::Jump || group == Group::Exit;
}

bool InstructionExtensions::IsExit(Instruction inst) noexcept {
    return WholeValueGroup(inst) == Group::Exit;
}

bool InstructionExtensions::EndsStructuredBlock(Instruction inst) noexcept {
    Group group = WholeValueGroup(inst);
    return group == Group::Exit || group == Group::LoopJump;
}

bool InstructionExtensions::IsCompareAndSwap64(Instruction inst, std::int32_t index) noexcept {
    return (inst & Instruction::Mask) == Instruction::AtomicCompareAndSwap && index == CompareAndSwap64Index;
}

bool InstructionExtensions::IsSharedOutputBarrier(Instruction inst, std::int32_t index) noexcept {
    return (inst & Instruction::Mask) == Instruction::Barrier && index == SharedOutputBarrierIndex;
}

} // namespace Shader::IR
