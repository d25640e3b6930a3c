/*
 * Builds one structured tree per function from blocks visited in index order, turning jumps into
 * nested If and DoWhile blocks, or into gotos where nesting cannot express them. Each function
 * needs EnterFunction, then EnterBlock, AddNode calls and LeaveBlock for each block, then
 * LeaveFunction. The innermost open block and its end index decide where nodes land; blockStack_
 * holds what to return to when that index is reached. The gotos must be read before the next
 * EnterFunction clears them.
 */
#include "Graphics.Shader/StructuredIr/StructuredProgramContext.h"

#include "Common/Exception.h"
#include "Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Graphics.Shader/IntermediateRepresentation/IrArena.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Graphics.Shader/StructuredIr/AstAssignment.h"
#include "Graphics.Shader/StructuredIr/AstBlock.h"
#include "Graphics.Shader/StructuredIr/AstHelper.h"
#include "Graphics.Shader/StructuredIr/AstOperand.h"
#include "Graphics.Shader/StructuredIr/AstOperation.h"
#include "Graphics.Shader/StructuredIr/GotoStatement.h"
#include "Graphics.Shader/StructuredIr/StructuredFunction.h"
#include "Graphics.Shader/Translation/AttributeUsage.h"
#include "Graphics.Shader/Translation/ResourceManager.h"
#include "Graphics.Shader/Translation/ShaderDefinitions.h"

#include <utility>

namespace Shader::StructuredIr {

using IR::Instruction;
using IR::IoVariable;
using IR::IrArena;
using IR::StorageKind;
using Translation::AggregateType;

StructuredProgramContext::StructuredProgramContext(const Translation::AttributeUsage& attributeUsage,
                                                   const Translation::ShaderDefinitions& definitions,
                                                   Translation::ResourceManager& resourceManager, bool debugMode)
    : definitions_(&definitions), resourceManager_(&resourceManager), debugMode_(debugMode) {
    // In passthrough mode the inputs are declared up front, bit n of the mask standing for
    // location n: a mask of 0x5 declares locations 0 and 2.
    if (definitions.GpPassthrough()) {
        std::uint32_t passthroughAttributes = attributeUsage.PassthroughAttributes();
        for (std::int32_t location = 0; location < 32; location++) {
            if ((passthroughAttributes >> location & 1u) != 0) {
                info_.IoDefinitions.add(IoDefinition(StorageKind::Input, IoVariable::UserDefined, location, 0));
            }
        }
        info_.IoDefinitions.add(IoDefinition(StorageKind::Input, IoVariable::Position));
        info_.IoDefinitions.add(IoDefinition(StorageKind::Input, IoVariable::PointSize));
        info_.IoDefinitions.add(IoDefinition(StorageKind::Input, IoVariable::ClipDistance));
    }
}

void StructuredProgramContext::EnterFunction(std::int32_t blocksCount, std::string name, AggregateType returnType,
                                             std::vector<AggregateType> inArguments,
                                             std::vector<AggregateType> outArguments) {
    // Goto temporaries are keyed by block index, so one left from the previous function would be
    // placed at this function's block of the same index.
    loopTails_.clear();
    blockStack_.clear();
    locals_.clear();
    gotoTempAsgs_.clear();
    gotos_.clear();

    currentBlock_ = IrArena::New<AstBlock>(AstBlockType::Main);
    currentEndIndex_ = blocksCount;
    loopEndIndex_ = blocksCount;
    currentFunction_ = IrArena::New<StructuredFunction>(currentBlock_, std::move(name), returnType,
                                                        std::move(inArguments), std::move(outArguments));
}

void StructuredProgramContext::LeaveFunction() {
    // The position in Functions is the function id, so functions have to be left in id order.
    info_.Functions.push_back(currentFunction_);
}

void StructuredProgramContext::EnterBlock(IR::BasicBlock* block) {
    // Several blocks can end at one index, so this repeats until the current end lies further on.
    // Closing comes first because the label and the loop of this block belong to the parent.
    while (currentEndIndex_ == block->Index() && !blockStack_.empty()) {
        OpenBlock open = blockStack_.back();
        blockStack_.pop_back();
        currentBlock_ = open.Block;
        currentEndIndex_ = open.EndIndex;
        loopEndIndex_ = open.LoopEndIndex;
    }

    auto pending = gotoTempAsgs_.find(block->Index());
    if (pending != gotoTempAsgs_.end()) {
        AddGotoTempReset(block, pending->second);
    }

    LookForDoWhileStatements(block);
}

void StructuredProgramContext::LeaveBlock(IR::BasicBlock* block, IR::Operation* branchOp) {
    LookForIfStatements(block, branchOp);
}

void StructuredProgramContext::LookForDoWhileStatements(IR::BasicBlock* block) {
    // The back edge from the highest block closes the outermost loop; a second one (from a lower
    // block, or the same block linked twice) can only reset the jump flag, so the two highest
    // predecessors are all that is looked at.
    IR::BasicBlock* highest[2] = {nullptr, nullptr};
    for (IR::BasicBlock* predecessor : block->Predecessors()) {
        if (highest[0] == nullptr || predecessor->Index() > highest[0]->Index()) {
            highest[1] = highest[0];
            highest[0] = predecessor;
        } else if (highest[1] == nullptr || predecessor->Index() > highest[1]->Index()) {
            highest[1] = predecessor;
        }
    }

    bool done = false;
    // Taken from the highest index down, so the first forward edge ends the search. An equal index
    // is a block that loops to itself.
    for (IR::BasicBlock* predecessor : highest) {
        if (predecessor == nullptr || predecessor->Index() < block->Index()) {
            break;
        }
        // A tail at or past the current end would make the loop overlap its enclosing block, so
        // that edge is left to a goto. For a second back edge the loop is already open, and the
        // label becomes the first node of its body.
        if (predecessor->Index() >= currentEndIndex_ || done) {
            AddGotoTempReset(block, GetGotoTempAsg(block->Index()));
            break;
        }

        IR::INode* last = predecessor->GetLastOp();
        IR::Operation* branchOp = last != nullptr ? last->AsOperation() : nullptr;
        if (branchOp == nullptr) {
            throw Common::InvalidCastException();
        }

        // With header 2 and tail 5 the loop ends at 6. The condition is built before the body is
        // visited; GetOperand remembers its local, so the body's later uses share the same
        // operand.
        NewBlock(AstBlockType::DoWhile, GetBranchCond(AstBlockType::DoWhile, branchOp), predecessor->Index() + 1);
        // LookForIfStatements makes no goto for a tail listed here, since the DoWhile already
        // carries its jump.
        loopTails_.insert(predecessor);
        done = true;
    }
}

void StructuredProgramContext::LookForIfStatements(IR::BasicBlock* block, IR::Operation* branchOp) {
    if (block->Branch() == nullptr) {
        return;
    }

    std::int32_t target = block->Branch()->Index();
    // An If may end together with an enclosing If, but not at the loop's end: a jump there leaves
    // the loop, while the end of an If would still run into the loop condition. In a loop over
    // blocks 2 to 5, whose end is 6, a jump from 3 to 5 makes an If and one from 3 to 6 a goto.
    bool isInRange = target < currentEndIndex_ || (target == currentEndIndex_ && target < loopEndIndex_);
    bool isLoop = target <= block->Index();

    if (isInRange && !isLoop) {
        NewBlock(AstBlockType::If, GetBranchCond(AstBlockType::If, branchOp), target);
    } else if (!loopTails_.contains(block)) {
        AstAssignment* gotoTempAsg = GetGotoTempAsg(target);

        // The temporary holds true exactly when the jump is taken.
        IAstNode* cond = GetBranchCond(AstBlockType::DoWhile, branchOp);
        // The flag is set ahead of the branch node, which has no sources of its own: the condition
        // is kept in the temporary.
        AddNode(IrArena::New<AstAssignment>(gotoTempAsg->Destination(), cond));

        AstOperation* branch =
            IrArena::New<AstOperation>(branchOp->Inst(), StorageKind::None, false, AstOperation::Sources(), 0);
        AddNode(branch);

        gotos_.push_back(IrArena::New<GotoStatement>(branch, gotoTempAsg, isLoop));
    }
}

void StructuredProgramContext::NewBlock(AstBlockType type, IAstNode* cond, std::int32_t endIndex) {
    AstBlock* childBlock = IrArena::New<AstBlock>(type, cond);
    // This has to happen while currentBlock_ is still the parent, or the child would be added to
    // itself.
    AddNode(childBlock);

    blockStack_.push_back(OpenBlock{currentBlock_, currentEndIndex_, loopEndIndex_});

    currentBlock_ = childBlock;
    currentEndIndex_ = endIndex;
    // An If leaves loopEndIndex_ alone, so blocks nested in it still know where the nearest loop
    // ends.
    if (type == AstBlockType::DoWhile) {
        loopEndIndex_ = endIndex;
    }
}

IAstNode* StructuredProgramContext::GetBranchCond(AstBlockType type, IR::Operation* branchOp) {
    if (branchOp->Inst() == Instruction::Branch) {
        // An If holds the code that the jump skips, so it never runs for an unconditional jump; a
        // loop or a goto temporary takes the jump always.
        return AstOperand::Constant(type == AstBlockType::If ? 0 : -1);
    }

    IAstNode* cond = GetOperand(branchOp->GetSource(0));
    // An If needs the condition for not jumping, the other uses the one for jumping. BranchIfTrue
    // on x gives the inverse of x for an If and x itself for a DoWhile; BranchIfFalse gives the
    // opposite.
    Instruction inst = type == AstBlockType::If ? Instruction::BranchIfTrue : Instruction::BranchIfFalse;
    if (branchOp->Inst() == inst) {
        cond = AstHelper::InverseCond(cond);
    }
    return cond;
}

AstAssignment* StructuredProgramContext::GetGotoTempAsg(std::int32_t index) {
    auto found = gotoTempAsgs_.find(index);
    if (found != gotoTempAsgs_.end()) {
        return found->second;
    }

    AstOperand* gotoTemp = NewTemp(AggregateType::Bool);
    // Created without a place in the tree and shared by the gotos to this block; its null parent
    // tells AddGotoTempReset that the label is still to be placed.
    AstAssignment* gotoTempAsg = IrArena::New<AstAssignment>(gotoTemp, AstOperand::Constant(0));
    gotoTempAsgs_.emplace(index, gotoTempAsg);
    return gotoTempAsg;
}

void StructuredProgramContext::AddGotoTempReset(IR::BasicBlock* block, AstAssignment* gotoTempAsg) {
    // Placed once: the reset is the label of every goto to this block.
    if (gotoTempAsg->Parent() != nullptr) {
        return;
    }

    AddNode(gotoTempAsg);

    // The temporary must read false on entry; block 0 is the entry, so its label is reached first.
    if (block->Index() != 0) {
        // A separate node, since gotoTempAsg already has its place in the tree. At the front of
        // the main block it runs before a jump can set the flag.
        AstAssignment* init = IrArena::New<AstAssignment>(gotoTempAsg->Destination(), AstOperand::Constant(0));
        currentFunction_->MainBlock()->AddFirst(init);
    }
}

void StructuredProgramContext::AddNode(IAstNode* node) {
    currentBlock_->Add(node);
}

AstOperand* StructuredProgramContext::NewTemp(AggregateType type) {
    AstOperand* newTemp = AstOperand::Local(type);
    currentFunction_->Locals().add(newTemp);
    return newTemp;
}

AstOperand* StructuredProgramContext::GetOperand(IR::Operand* operand) {
    if (operand == nullptr) {
        return nullptr;
    }
    if (operand->Type() != IR::OperandType::LocalVariable) {
        return IrArena::New<AstOperand>(*operand);
    }

    auto slot = static_cast<std::uint32_t>(operand->Value());
    // The value counts as a slot only if that entry points back at this operand, so a slot left
    // from another function fails the test. The unsigned cast makes a negative value too large for
    // the bound.
    if (slot < locals_.size() && locals_[slot].first == operand) {
        return locals_[slot].second;
    }

    AstOperand* astOperand = IrArena::New<AstOperand>(IR::OperandType::LocalVariable, 0);
    operand->SetStructuringSlot(static_cast<std::int32_t>(locals_.size()));
    locals_.emplace_back(operand, astOperand);
    currentFunction_->Locals().add(astOperand);
    return astOperand;
}

IAstNode* StructuredProgramContext::GetOperandOrCbLoad(IR::Operand* operand) {
    if (operand == nullptr || operand->Type() != IR::OperandType::ConstantBuffer) {
        return GetOperand(operand);
    }

    // The buffer slot sits in bits 27 to 31, with a word offset below it: slot 3 with offset 9
    // gives vector index 2 and element 1. The unsigned type keeps slots 16 to 31 from turning
    // negative in the shift.
    std::uint32_t value = static_cast<std::uint32_t>(operand->Value());
    std::int32_t binding = resourceManager_->GetConstantBufferBinding(static_cast<std::int32_t>(value >> 27));
    std::int32_t vecIndex = static_cast<std::int32_t>((value >> 2) & 0x1FFFFFFu);
    std::int32_t elemIndex = static_cast<std::int32_t>(value & 3u);

    resourceManager_->MarkConstantBufferBindingUsed(binding);

    IAstNode* sources[] = {AstOperand::Constant(binding), AstOperand::Constant(0), AstOperand::Constant(vecIndex),
                           AstOperand::Constant(elemIndex)};
    return IrArena::New<AstOperation>(Instruction::Load, StorageKind::ConstantBuffer, false,
                                      AstOperation::Sources(sources), 4);
}

} // namespace Shader::StructuredIr
