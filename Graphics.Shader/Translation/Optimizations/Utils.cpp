/*
 * Small queries and edits on the intermediate representation that optimization passes share. Most
 * answer a question about an operand or node by looking at its type, its assigning operation or
 * its sources, and treat a missing operand or operation as a plain no. The branch helpers build on
 * one another: FindLastOperation resolves a phi for a given block by comparing branch conditions,
 * which come from the conditional branch that falls through into each block. Nothing is cached, so
 * the answers reflect the graph as it is at the time of the call.
 */
#include "Graphics.Shader/Translation/Optimizations/Utils.h"

#include "Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Graphics.Shader/IntermediateRepresentation/InstructionEffect.h"
#include "Graphics.Shader/IntermediateRepresentation/NodeCell.h"
#include "Graphics.Shader/IntermediateRepresentation/NodeList.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Graphics.Shader/IntermediateRepresentation/PhiNode.h"
#include "Graphics.Shader/IntermediateRepresentation/TextureOperation.h"

namespace Shader::Translation::Optimizations {

using IR::BasicBlock;
using IR::INode;
using IR::Instruction;
using IR::Operand;
using IR::OperandType;
using IR::Operation;
using IR::PhiNode;

// An index out of range gives null rather than an error, so callers can probe a source without
// checking the count first.
Operand* Utils::SourceOrNull(INode* node, std::int32_t index) {
    if (node == nullptr || index < 0 || index >= node->SourcesCount()) {
        return nullptr;
    }
    return node->GetSource(index);
}

// Null covers several cases: no operand, an operand that is not a local variable, and a local
// variable that nothing assigns. Callers need only this one check.
Operation* Utils::AssigningOperation(Operand* operand) {
    if (operand == nullptr || operand->Type() != OperandType::LocalVariable || operand->AsgOp() == nullptr) {
        return nullptr;
    }
    return operand->AsgOp()->AsOperation();
}

bool Utils::IsConstant(Operand* operand, std::int32_t value) {
    return operand != nullptr && operand->Type() == OperandType::Constant && operand->Value() == value;
}

namespace {

// Operands looked at before a value counts as varying: enough for the address arithmetic of a
// handle table, and bounded so that a chain of operations cannot make the walk long.
constexpr std::int32_t UniformityBudget = 64;

// The budget is passed by reference and shared by the whole walk, not renewed per branch. An
// operand reached along two paths is charged twice, as visited operands are not remembered.
// Running out gives false, the cautious answer: the value is treated as varying. With a budget of
// 64 the 65th operand ends the walk.
bool IsUniformWithin(Operand* operand, std::int32_t& budget) {
    if (operand == nullptr || --budget < 0) {
        return false;
    }
    switch (operand->Type()) {
    case OperandType::Constant:
    case OperandType::ConstantBuffer:
    case OperandType::Undefined:
        return true;
    case OperandType::LocalVariable:
        break;
    default:
        return false;
    }
    Operation* operation = Utils::AssigningOperation(operand);
    if (operation == nullptr || operation->AsTextureOperation() != nullptr) {
        return false;
    }
    // A constant buffer load is exempt from the purity test below. Its sources are still walked,
    // so a load at a varying offset is not uniform.
    const bool constantBufferLoad =
        operation->Inst() == Instruction::Load && operation->StorageKind() == IR::StorageKind::ConstantBuffer;
    if (!constantBufferLoad && IR::GetEffect(operation->Inst()) != IR::InstructionEffect::Pure) {
        return false;
    }
    for (std::int32_t i = 0; i < operation->SourcesCount(); i++) {
        if (!IsUniformWithin(operation->GetSource(i), budget)) {
            return false;
        }
    }
    return true;
}

} // namespace

bool Utils::IsUniform(Operand* operand) {
    std::int32_t budget = UniformityBudget;
    return IsUniformWithin(operand, budget);
}

bool Utils::IsInputLoad(INode* node) {
    Operation* operation = node == nullptr ? nullptr : node->AsOperation();
    return operation != nullptr && operation->Inst() == Instruction::Load &&
           operation->StorageKind() == IR::StorageKind::Input;
}

// Expects exactly two sources, the variable and the component, both constant. An input load with a
// further source or a computed index does not match.
bool Utils::IsInputLoad(INode* node, IR::IoVariable ioVariable, std::int32_t component) {
    if (!IsInputLoad(node) || node->SourcesCount() != 2) {
        return false;
    }
    return IsConstant(node->GetSource(0), static_cast<std::int32_t>(ioVariable)) &&
           IsConstant(node->GetSource(1), component);
}

bool Utils::IsSameOperand(Operand* a, Operand* b) {
    if (a == nullptr || b == nullptr) {
        return a == b;
    }
    if (a->Type() != b->Type() || a->Value() != b->Value()) {
        return false;
    }
    // Constants and constant buffer references match by type and value, even as separate objects.
    // Other kinds, local variables among them, must be the same object, as an equal Value does not
    // make them the same variable.
    return a == b || a->Type() == OperandType::Constant || a->Type() == OperandType::ConstantBuffer;
}

// Compares sources only, in order, and not the instructions. A caller that wants to know whether
// two operations compute the same thing has to compare those itself, as IsSameCondition does.
// Neither node may be null.
bool Utils::AreAllSourcesEqual(INode* a, INode* b) {
    if (a->SourcesCount() != b->SourcesCount()) {
        return false;
    }
    for (std::int32_t i = 0; i < a->SourcesCount(); i++) {
        if (!IsSameOperand(a->GetSource(i), b->GetSource(i))) {
            return false;
        }
    }
    return true;
}

// False for a node without sources, since there is no operand to speak of; true for a node with
// exactly one.
bool Utils::AreAllSourcesTheSameOperand(INode* node) {
    if (node->SourcesCount() == 0) {
        return false;
    }
    Operand* first = node->GetSource(0);
    for (std::int32_t i = 1; i < node->SourcesCount(); i++) {
        if (!IsSameOperand(first, node->GetSource(i))) {
            return false;
        }
    }
    return true;
}

Operation* Utils::FindBranchSource(BasicBlock* block) {
    for (BasicBlock* predecessor : block->Predecessors()) {
        INode* last = predecessor->GetLastOp();
        Operation* operation = last == nullptr ? nullptr : last->AsOperation();
        if (operation == nullptr) {
            continue;
        }
        Instruction inst = operation->Inst();
        // Only the fall-through edge counts: a block reached by the jump of the branch does not
        // match. That fixes the meaning of the result, because the block is then entered when the
        // branch is not taken.
        if ((inst == Instruction::BranchIfFalse || inst == Instruction::BranchIfTrue) && predecessor->Next() == block) {
            return operation;
        }
    }
    return nullptr;
}

// Two separate operations also count as one condition if they have the same instruction and equal
// sources. The look goes one level deep, and those sources have to match as operands.
bool Utils::IsSameCondition(Operand* a, Operand* b) {
    if (a == b) {
        return true;
    }
    Operation* opA = AssigningOperation(a);
    Operation* opB = AssigningOperation(b);
    if (opA == nullptr || opB == nullptr || opA->Inst() != opB->Inst()) {
        return false;
    }
    return AreAllSourcesEqual(opA, opB);
}

bool Utils::BlockConditionsMatch(BasicBlock* currentBlock, BasicBlock* queryBlock) {
    Operation* currentBranch = FindBranchSource(currentBlock);
    Operation* queryBranch = FindBranchSource(queryBlock);
    // The branch kinds must agree as well: falling through BranchIfTrue means the condition was
    // false, falling through BranchIfFalse means it was true, so the same condition under
    // different kinds stands for opposite cases.
    if (currentBranch == nullptr || queryBranch == nullptr || currentBranch->Inst() != queryBranch->Inst()) {
        return false;
    }
    Operand* currentCondition = SourceOrNull(currentBranch, 0);
    Operand* queryCondition = SourceOrNull(queryBranch, 0);
    if (currentCondition == nullptr || queryCondition == nullptr) {
        return false;
    }
    return IsSameCondition(currentCondition, queryCondition);
}

// Finds the value a phi has as seen from block. It prefers the source whose block hangs on the
// same condition, then the only source that is defined. Anything that is not assigned by a phi, or
// cannot be narrowed down, comes back unchanged, so callers can compare the result with the input
// to see whether something was found.
Operand* Utils::FindLastOperation(Operand* source, BasicBlock* block, bool recurse) {
    if (source == nullptr || source->AsgOp() == nullptr || source->Type() != OperandType::LocalVariable) {
        return source;
    }
    PhiNode* phi = source->AsgOp()->AsPhi();
    if (phi == nullptr) {
        return source;
    }

    const auto& sources = phi->Sources();
    std::size_t undefinedCount = 0;
    // Goes from the last source to the first, so when several blocks match, the later source wins.
    for (std::size_t i = sources.size(); i-- > 0;) {
        BasicBlock* phiBlock = sources[i].Block;
        Operand* operand = sources[i].Operand;
        if (BlockConditionsMatch(block, phiBlock)) {
            return operand;
        }
        if (recurse && operand->Type() == OperandType::LocalVariable && operand->AsgOp() != nullptr &&
            operand->AsgOp()->AsPhi() != nullptr) {
            // The nested call passes false, which limits the search to one phi behind this one and
            // keeps phis that refer to each other from recursing without end.
            Operand* result = FindLastOperation(operand, block, false);
            if (result != operand) {
                return result;
            }
        } else if (operand->Type() == OperandType::Undefined) {
            undefinedCount++;
        }
    }

    // Holds when exactly one source is defined: with three sources, two must be undefined. The
    // empty check comes first because size() - 1 would wrap around at zero.
    if (!sources.empty() && undefinedCount == sources.size() - 1) {
        for (std::size_t i = sources.size(); i-- > 0;) {
            if (sources[i].Operand->Type() != OperandType::Undefined) {
                return sources[i].Operand;
            }
        }
    }
    return source;
}

// Clears the sources and the destination as well as unlinking the cell, so that the operation no
// longer refers to operands still in use elsewhere. A cell that is null or in no list skips only
// the unlinking.
void Utils::DeleteNode(IR::NodeCell* cell, Operation* operation) {
    if (cell != nullptr && cell->List() != nullptr) {
        cell->List()->Remove(cell);
    }
    for (std::int32_t i = 0; i < operation->SourcesCount(); i++) {
        operation->SetSource(i, nullptr);
    }
    operation->SetDest(nullptr);
}

// Fills in a format only for an image atomic that has none yet; a known format is kept.
void Utils::SettleArrayAtomicFormat(IR::TextureOperation* texOp) {
    if (texOp->Inst() == Instruction::ImageAtomic && texOp->Format() == Shader::TextureFormat::Unknown) {
        texOp->SetFormat(Shader::TextureFormat::R32Sint);
    }
}

} // namespace Shader::Translation::Optimizations
