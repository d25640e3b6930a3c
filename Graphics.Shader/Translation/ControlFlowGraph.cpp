/*
 * Cuts a flat list of IR operations into linked basic blocks and orders them for later passes.
 * Create walks the list once, opening blocks at labels and after branches and linking successors
 * as it goes, then drops blocks without predecessors and hands the array to the constructor. The
 * constructor checks that the index of a visited block equals its position, then records the post
 * order and its inverse. Both results are looked up by block index, so whatever reorders the
 * blocks has to renumber them too.
 */
#include "Graphics.Shader/Translation/ControlFlowGraph.h"

#include "Common/Exception.h"
#include "Common/InsertionOrderedMap.h"
#include "Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Graphics.Shader/IntermediateRepresentation/INode.h"
#include "Graphics.Shader/IntermediateRepresentation/InstructionExtensions.h"
#include "Graphics.Shader/IntermediateRepresentation/IrArena.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"

#include <cstddef>
#include <unordered_set>
#include <utility>

namespace Shader::Translation {

using IR::BasicBlock;
using IR::Instruction;
using IR::Operand;
using IR::Operation;

namespace {

// Drops every block other than the entry that has no predecessor, repeatedly, since a dropped
// block can leave its successors without one. The set removed is the same whatever the order,
// so a worklist does it in one sweep.
void RemoveUnreachableBlocks(std::vector<BasicBlock*>& blocks) {
    std::unordered_set<BasicBlock*> removed;
    std::vector<BasicBlock*> work;
    for (std::size_t i = 1; i < blocks.size(); i++) {
        if (blocks[i]->Predecessors().empty()) {
            work.push_back(blocks[i]);
            removed.insert(blocks[i]);
        }
    }
    BasicBlock* entry = blocks.empty() ? nullptr : blocks[0];
    while (!work.empty()) {
        BasicBlock* block = work.back();
        work.pop_back();
        // The successors are read before the links are cut, because cutting them is what takes
        // this block out of its successors' predecessor lists.
        BasicBlock* successors[2] = {block->Next(), block->Branch()};
        block->SetNext(nullptr);
        block->SetBranch(nullptr);
        for (BasicBlock* successor : successors) {
            // A successor can turn up twice, as both Next and Branch or from two removed blocks,
            // so the set insert lets it into the worklist once. A cycle cut off from the entry
            // stays, since its blocks remain one another's predecessors.
            if (successor != nullptr && successor != entry && successor->Predecessors().empty() &&
                removed.insert(successor).second) {
                work.push_back(successor);
            }
        }
    }
    if (removed.empty()) {
        return;
    }
    // Compacts in place, which works because the write position never passes the read position.
    // Renumbering keeps index and position equal for the constructor's check.
    std::size_t kept = 0;
    for (BasicBlock* block : blocks) {
        if (!removed.contains(block)) {
            block->SetIndex(static_cast<std::int32_t>(kept));
            blocks[kept++] = block;
        }
    }
    blocks.resize(kept);
}

} // namespace

bool ControlFlowGraph::EndsWithUnconditionalInst(IR::INode* node) noexcept {
    if (node == nullptr) {
        return false;
    }
    Operation* operation = node->AsOperation();
    if (operation == nullptr) {
        return false;
    }
    return IR::InstructionExtensions::EndsUnconditionally(operation->Inst());
}

ControlFlowGraph ControlFlowGraph::Create(std::span<Operation* const> operations) {
    struct LabelBlock {
        BasicBlock* Block;
        bool Placed;
    };

    // Keyed by label identity; iterated only to place blocks whose label was never marked.
    Common::InsertionOrderedMap<Operand*, LabelBlock> labels;
    std::vector<BasicBlock*> blocks;
    BasicBlock* current = nullptr;
    bool needsNewBlock = true;

    auto nextBlock = [&](BasicBlock* block) {
        // A block that ends in a conditional branch or an ordinary operation falls through to the
        // next one; after Branch, Discard or Return there is no such edge.
        if (current != nullptr && !EndsWithUnconditionalInst(current->GetLastOp())) {
            current->SetNext(block);
        }
        current = block;
    };
    auto newNextBlock = [&]() -> BasicBlock* {
        BasicBlock* block = IR::IrArena::New<BasicBlock>(static_cast<std::int32_t>(blocks.size()));
        blocks.push_back(block);
        nextBlock(block);
        return block;
    };

    for (Operation* operation : operations) {
        if (operation->Inst() == Instruction::MarkLabel) {
            Operand* label = operation->Dest();
            // An earlier branch may already have made this block, and the mark now gives it its
            // index and place. For BranchIfTrue L, Copy, MarkLabel L, block 0 holds the branch,
            // block 1 the copy, and the block of L gets index 2 with edges from both.
            LabelBlock* known = labels.find(label);
            if (known != nullptr && !known->Placed) {
                known->Block->SetIndex(static_cast<std::int32_t>(blocks.size()));
                known->Placed = true;
                blocks.push_back(known->Block);
                nextBlock(known->Block);
            } else {
                // A label marked twice starts a second, separate block; branches keep the first.
                BasicBlock* block = newNextBlock();
                labels.tryAdd(label, LabelBlock{block, true});
            }
            needsNewBlock = false;
            continue;
        }

        if (needsNewBlock) {
            newNextBlock();
        }
        current->Operations().AddLast(operation);

        // Conditional branches end a block as well, so the operation after one opens the block
        // that is fallen into when the branch is not taken.
        needsNewBlock = IR::InstructionExtensions::IsBranch(operation->Inst());
        if (needsNewBlock) {
            Operand* label = operation->Dest();
            if (label != nullptr) {
                LabelBlock* known = labels.find(label);
                BasicBlock* target;
                if (known != nullptr) {
                    target = known->Block;
                } else {
                    // The label may be marked further on, so its block stays out of the array,
                    // without a final index, until then.
                    target = IR::IrArena::New<BasicBlock>();
                    labels.set(label, LabelBlock{target, false});
                }
                current->SetBranch(target);
            }
        }
    }

    // A branch to a label that is never marked would leave a successor outside the block array;
    // such a target becomes an empty block at the end, where the function simply ends.
    for (auto& entry : labels) {
        if (!entry.second.Placed) {
            entry.second.Block->SetIndex(static_cast<std::int32_t>(blocks.size()));
            entry.second.Placed = true;
            blocks.push_back(entry.second.Block);
        }
    }

    // Has to wait until the last block is placed and linked, since it judges blocks by their final
    // predecessors. An empty operation list leaves no blocks, and the constructor then throws.
    RemoveUnreachableBlocks(blocks);
    return ControlFlowGraph(std::move(blocks));
}

ControlFlowGraph::ControlFlowGraph(std::vector<BasicBlock*> blocks) : blocks_(std::move(blocks)) {
    if (blocks_.empty()) {
        throw Common::IndexOutOfRangeException();
    }
    const std::size_t count = blocks_.size();
    postOrderMap_.assign(count, 0);
    postOrderBlocks_.reserve(count);

    std::vector<char> visited(count, 0);
    auto markVisited = [&](BasicBlock* block) -> bool {
        std::int32_t index = block->Index();
        // Comparing the pointer as well as the range catches a successor outside the array that
        // happens to carry a valid index.
        if (index < 0 || static_cast<std::size_t>(index) >= count ||
            blocks_[static_cast<std::size_t>(index)] != block) {
            throw Common::IndexOutOfRangeException();
        }
        if (visited[static_cast<std::size_t>(index)] != 0) {
            return false;
        }
        visited[static_cast<std::size_t>(index)] = 1;
        return true;
    };

    // Depth-first walk with an explicit stack. A block goes back under its successor and is looked
    // at again when that one is finished; it joins the post order once neither link leads to an
    // unvisited block. With edges 0 to 1 (Next), 0 to 2 (Branch) and 1 to 2, the order is 2, 1, 0.
    std::vector<BasicBlock*> stack;
    markVisited(blocks_[0]);
    stack.push_back(blocks_[0]);
    while (!stack.empty()) {
        BasicBlock* block = stack.back();
        stack.pop_back();
        if (block->Next() != nullptr && markVisited(block->Next())) {
            stack.push_back(block);
            stack.push_back(block->Next());
        } else if (block->Branch() != nullptr && markVisited(block->Branch())) {
            stack.push_back(block);
            stack.push_back(block->Branch());
        } else {
            postOrderMap_[static_cast<std::size_t>(block->Index())] =
                static_cast<std::int32_t>(postOrderBlocks_.size());
            postOrderBlocks_.push_back(block);
        }
    }
}

} // namespace Shader::Translation
