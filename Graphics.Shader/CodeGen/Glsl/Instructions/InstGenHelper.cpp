/*
 * Maps opcodes to their GLSL rendering rows and decides when a nested expression needs
 * parentheses. The table is built at compile time from the instruction list, and NeedsParenthesis
 * compares the child's row with the parent's, so the precedences and forms in that list directly
 * shape the printed text.
 */
#include "Graphics.Shader/CodeGen/Glsl/Instructions/InstGenHelper.h"

#include "Common/Exception.h"
#include "Graphics.Shader/StructuredIr/AstOperand.h"
#include "Graphics.Shader/StructuredIr/AstOperation.h"

#include <array>

namespace Shader::CodeGen::Glsl::Instructions {

using IR::Instruction;

namespace {

constexpr std::size_t TableSize = static_cast<std::size_t>(Instruction::Count);

// The glsl column arrives in parentheses; placing it behind this name strips them, so (a, b)
// becomes the initializers a, b.
#define MORVANE_UNPACK(...) __VA_ARGS__

// Rows written () in the Glsl column stay empty: the block printer writes those opcodes itself.
constexpr std::array<InstInfo, TableSize> BuildTable() {
    using enum InstType;
    std::array<InstInfo, TableSize> table{};
#define MORVANE_IR_INSTRUCTION(name, value, result, sources, typing, effect, group, glsl, spirv)                       \
    table[value] = InstInfo{MORVANE_UNPACK glsl};
#include "Graphics.Shader/IntermediateRepresentation/Instructions.def"
    return table;
}

#undef MORVANE_UNPACK

constexpr std::array<InstInfo, TableSize> RenderingTable = BuildTable();

bool Has(InstType form, InstType flag) {
    return (form & flag) != static_cast<InstType>(0);
}

bool IsFloat(Instruction inst) {
    return (inst & (Instruction::FP32 | Instruction::FP64)) != static_cast<Instruction>(0);
}

} // namespace

const InstInfo& InstGenHelper::GetInstructionInfo(Instruction inst) {
    auto slot = static_cast<std::size_t>(static_cast<std::uint32_t>(inst & Instruction::Mask));
    if (slot >= RenderingTable.size()) {
        throw Common::IndexOutOfRangeException();
    }
    return RenderingTable[slot];
}

bool InstGenHelper::NeedsParenthesis(StructuredIr::IAstNode* node, Instruction parentInst, const InstInfo& parentInfo,
                                     bool isLhs) {
    StructuredIr::AstOperation* operation = node != nullptr ? node->AsOperation() : nullptr;
    if (operation == nullptr) {
        // A negative constant under a unary operator is wrapped, because negating -1 bare would
        // print --1, which GLSL reads as a decrement.
        return IsNegativeConst(node) && parentInfo.Form == InstType::OpUnary;
    }
    if (Has(parentInfo.Form, InstType::Call | InstType::Special)) {
        return false;
    }
    const InstInfo& info = GetInstructionInfo(operation->Inst());
    if (Has(info.Form, InstType::Call | InstType::Special)) {
        return false;
    }
    // A smaller number binds tighter, so such a child groups correctly on its own.
    if (info.Precedence < parentInfo.Precedence) {
        return false;
    }
    // Equal precedence groups from the left: (a - b) - c can lose its parentheses, a - (b - c)
    // cannot.
    if (info.Precedence == parentInfo.Precedence && isLhs) {
        return false;
    }
    // Integer and bitwise operations regroup freely, but a float sum or product rounds after each
    // step: a + (b + c) printed bare would be evaluated as (a + b) + c and give other bits.
    if (operation->Inst() == parentInst && info.Form == InstType::OpBinaryCom && !IsFloat(parentInst)) {
        return false;
    }
    return true;
}

bool InstGenHelper::IsNegativeConst(StructuredIr::IAstNode* node) {
    StructuredIr::AstOperand* operand = node != nullptr ? node->AsOperand() : nullptr;
    return operand != nullptr && operand->Type() == IR::OperandType::Constant && operand->Value() < 0;
}

} // namespace Shader::CodeGen::Glsl::Instructions
