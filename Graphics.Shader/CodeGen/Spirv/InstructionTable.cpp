/*
 * Turns an IR operation into SPIR-V by table lookup. Generate masks the instruction down to its
 * opcode, GetGenerator finds the function pointer for it, and Generate calls that pointer with the
 * same context and operation. The array is filled at compile time from the rows of
 * Instructions.def.
 */
#include "Graphics.Shader/CodeGen/Spirv/CodeGenContext.h"
#include "Graphics.Shader/CodeGen/Spirv/Instructions.h"

#include "Common/Exception.h"
#include "Graphics.Shader/IntermediateRepresentation/Instruction.h"
#include "Graphics.Shader/StructuredIr/AstOperation.h"

#include <array>
#include <cstddef>

namespace Shader::CodeGen::Spirv {

namespace {

constexpr std::size_t TableSize = static_cast<std::size_t>(IR::Instruction::Count);

using GeneratorTable = std::array<Instructions::Generator, TableSize>;

// Control flow (Branch, BranchIfFalse, BranchIfTrue, MarkLabel) is carried by the structured
// blocks and copies by assignments, so their rows name no generator and their entries stay empty.
constexpr GeneratorTable BuildTable() {
    GeneratorTable table{};
// __VA_OPT__ drops the whole assignment when the spirv column is empty, so that row keeps the null
// left by value-initialisation.
#define MORVANE_SPIRV_ENTRY(value, ...) __VA_OPT__(table[value] = &Instructions::__VA_ARGS__;)
#define MORVANE_IR_INSTRUCTION(name, value, result, sources, typing, effect, group, glsl, spirv)                       \
    MORVANE_SPIRV_ENTRY(value, spirv)
#include "Graphics.Shader/IntermediateRepresentation/Instructions.def"
#undef MORVANE_SPIRV_ENTRY
    return table;
}

// Being constexpr, a row whose value is not below Count stops the build instead of writing past
// the array.
constexpr GeneratorTable Table = BuildTable();

} // namespace

Instructions::Generator Instructions::GetGenerator(std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= TableSize) {
        throw Common::IndexOutOfRangeException();
    }
    return Table[static_cast<std::size_t>(index)];
}

OperationResult Instructions::Generate(CodeGenContext& context, StructuredIr::AstOperation& operation) {
    // Bits left outside the mask would select a wrong row or fail the range check.
    std::int32_t index = static_cast<std::int32_t>(operation.Inst() & IR::Instruction::Mask);
    Generator generator = GetGenerator(index);
    if (generator == nullptr) {
        throw Common::NotImplementedException(IR::ToString(operation.Inst()));
    }
    return generator(context, operation);
}

} // namespace Shader::CodeGen::Spirv
