/*
 * Tells whether the last branch of a block is pointless because falling through reaches the same
 * label anyway. RunPass takes the block's last operation, Next walks over empty blocks to the one
 * that really follows, and IsRedundantBranch compares the two. On success the block loses its
 * branch successor, while the operation stays in its list.
 */
#include "Graphics.Shader/Translation/Optimizations/BranchElimination.h"

#include "Common/Exception.h"
#include "Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Graphics.Shader/IntermediateRepresentation/NodeCell.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"

namespace Shader::Translation::Optimizations {

using IR::BasicBlock;
using IR::INode;
using IR::Instruction;
using IR::Operation;

bool BranchElimination::RunPass(BasicBlock* block) {
    if (!block->HasBranch()) {
        return false;
    }
    INode* last = block->GetLastOp();
    Operation* current = last == nullptr ? nullptr : last->AsOperation();
    if (current == nullptr || !IsRedundantBranch(current, Next(block))) {
        return false;
    }
    block->SetBranch(nullptr);
    return true;
}

bool BranchElimination::IsRedundantBranch(Operation* current, BasicBlock* nextBlock) {
    if (nextBlock == nullptr) {
        return false;
    }
    // The jump must be the very first operation there: anything ahead of it would run on the
    // fall-through path only, and the two paths would differ.
    IR::NodeCell* first = nextBlock->Operations().First();
    Operation* next = first == nullptr ? nullptr : first->Value()->AsOperation();
    return next != nullptr && next->Inst() == Instruction::Branch && next->Dest() != nullptr &&
           next->Dest() == current->Dest();
}

BasicBlock* BranchElimination::Next(BasicBlock* block) {
    BasicBlock* next = block->Next();
    // Fall-through successors follow the layout order, so this walk moves forward; a second
    // pointer at half speed still ends it should a malformed graph loop through empty blocks.
    BasicBlock* slow = next;
    // With two empty blocks A and B linked in a loop, the pointers meet at B on the third step and
    // null is returned, which IsRedundantBranch treats as not redundant.
    bool advanceSlow = false;
    while (next != nullptr && next->Operations().IsEmpty()) {
        if (next->HasBranch()) {
            throw Common::InvalidOperationException("Found a bogus empty block that \"ends with a branch\".");
        }
        next = next->Next();
        if (advanceSlow) {
            slow = slow->Next();
        }
        advanceSlow = !advanceSlow;
        if (next != nullptr && next == slow) {
            return nullptr;
        }
    }
    return next;
}

} // namespace Shader::Translation::Optimizations
