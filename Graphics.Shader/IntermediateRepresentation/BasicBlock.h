#pragma once

#include "Common/InsertionOrderedSet.h"
#include "Graphics.Shader/IntermediateRepresentation/Instruction.h"
#include "Graphics.Shader/IntermediateRepresentation/NodeCell.h"
#include "Graphics.Shader/IntermediateRepresentation/NodeList.h"

#include <cstdint>
#include <vector>

namespace Shader::IR {

class INode;

// A basic block of IR: its nodes in execution order, its two successors (fall-through and
// branch target) and the predecessor list that the successor setters keep in step.
class BasicBlock {
public:
    BasicBlock() = default;
    explicit BasicBlock(std::int32_t index) : index_(index) {}
    BasicBlock(const BasicBlock&) = delete;
    BasicBlock& operator=(const BasicBlock&) = delete;

    NodeList& Operations() noexcept { return operations_; }
    const NodeList& Operations() const noexcept { return operations_; }

    // The fall-through successor.
    BasicBlock* Next() const noexcept { return next_; }
    void SetNext(BasicBlock* block) { next_ = AddSuccessor(next_, block); }

    // The branch successor.
    BasicBlock* Branch() const noexcept { return branch_; }
    void SetBranch(BasicBlock* block) { branch_ = AddSuccessor(branch_, block); }

    bool HasNext() const noexcept { return next_ != nullptr; }
    bool HasBranch() const noexcept { return branch_ != nullptr; }

    // In the order the blocks were linked; a block whose two successors are this one is listed twice.
    std::vector<BasicBlock*>& Predecessors() noexcept { return predecessors_; }
    const std::vector<BasicBlock*>& Predecessors() const noexcept { return predecessors_; }

    Common::InsertionOrderedSet<BasicBlock*>& DominanceFrontiers() noexcept { return dominanceFrontiers_; }
    const Common::InsertionOrderedSet<BasicBlock*>& DominanceFrontiers() const noexcept { return dominanceFrontiers_; }

    BasicBlock* ImmediateDominator() const noexcept { return immediateDominator_; }
    void SetImmediateDominator(BasicBlock* block) noexcept { immediateDominator_ = block; }

    // The block's position in its function's block array.
    std::int32_t Index() const noexcept { return index_; }
    void SetIndex(std::int32_t index) noexcept { index_ = index; }

    // The last node, or null when the block is empty.
    INode* GetLastOp() const noexcept;

    // Adds the node at the end, but before a final branch, discard or return, so that appended
    // code runs before the block's jump.
    NodeCell* Append(INode* node);

    // Branch, BranchIfFalse, BranchIfTrue, Discard and Return, compared on the whole value.
    static bool IsControlFlowInst(Instruction inst) noexcept;

private:
    BasicBlock* AddSuccessor(BasicBlock* oldBlock, BasicBlock* newBlock);

    NodeList operations_;
    BasicBlock* next_ = nullptr;
    BasicBlock* branch_ = nullptr;
    std::vector<BasicBlock*> predecessors_;
    Common::InsertionOrderedSet<BasicBlock*> dominanceFrontiers_;
    BasicBlock* immediateDominator_ = nullptr;
    std::int32_t index_ = 0;
};

} // namespace Shader::IR
