/*
 * Keeps the edges between blocks consistent in both directions and places new nodes ahead of a
 * block's final jump.
 */
#include "Graphics.Shader/IntermediateRepresentation/BasicBlock.h"

#include "Graphics.Shader/IntermediateRepresentation/INode.h"
#include "Graphics.Shader/IntermediateRepresentation/InstructionExtensions.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"

#include <algorithm>

namespace Shader::IR {

// Passing null as newBlock just removes the old edge. The return value is what the setter stores
// as its successor.
BasicBlock* BasicBlock::AddSuccessor(BasicBlock* oldBlock, BasicBlock* newBlock) {
    if (oldBlock != nullptr) {
        auto& preds = oldBlock->predecessors_;
        auto it = std::find(preds.begin(), preds.end(), this);
        if (it != preds.end()) {
            // Removes one entry, not all equal ones: when both successors are the same block, the
            // other edge still needs its own.
            preds.erase(it);
        }
    }
    if (newBlock != nullptr) {
        auto& preds = newBlock->predecessors_;
        if (preds.capacity() == 0) {
            // Room for a join's two edges at once rather than one reallocation per edge.
            preds.reserve(2);
        }
        preds.push_back(this);
    }
    return newBlock;
}

INode* BasicBlock::GetLastOp() const noexcept {
    NodeCell* last = operations_.Last();
    return last == nullptr ? nullptr : last->Value();
}

NodeCell* BasicBlock::Append(INode* node) {
    NodeCell* last = operations_.Last();
    if (last != nullptr) {
        Operation* lastOp = last->Value()->AsOperation();
        if (lastOp != nullptr && IsControlFlowInst(lastOp->Inst())) {
            // Going before the jump each time keeps successive appended nodes in call order.
            return operations_.AddBefore(last, node);
        }
    }
    return operations_.AddLast(node);
}

bool BasicBlock::IsControlFlowInst(Instruction inst) noexcept {
    return InstructionExtensions::EndsBlock(inst);
}

} // namespace Shader::IR
