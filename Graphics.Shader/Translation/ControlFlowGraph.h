#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace Shader::IR {
class BasicBlock;
class INode;
class Operation;
} // namespace Shader::IR

namespace Shader::Translation {

// The basic blocks of one IR function, built from its flat operation list, with the post order
// that dominance and register usage walk. Block 0 is the entry; every block's index equals its
// position. Blocks live in the current IR arena; the graph only holds pointers to them.
class ControlFlowGraph {
public:
    // Computes the post order and the position map; the blocks' indices must equal their
    // positions. An empty block array fails with IndexOutOfRangeException.
    explicit ControlFlowGraph(std::vector<IR::BasicBlock*> blocks);

    // Cuts the operations into blocks: labels start blocks (MarkLabel operations are consumed),
    // branches end them; blocks that nothing reaches (other than the entry) are dropped with
    // their operations. The IR arena scope must be open.
    static ControlFlowGraph Create(std::span<IR::Operation* const> operations);

    // True for an operation whose instruction is Branch, Discard or Return.
    static bool EndsWithUnconditionalInst(IR::INode* node) noexcept;

    std::vector<IR::BasicBlock*>& Blocks() noexcept { return blocks_; }
    const std::vector<IR::BasicBlock*>& Blocks() const noexcept { return blocks_; }

    // The blocks reachable from block 0, fall-through successors visited before branch targets;
    // block 0 is last.
    const std::vector<IR::BasicBlock*>& PostOrderBlocks() const noexcept { return postOrderBlocks_; }

    // By block index: the block's position in the post order (0 for a block the walk misses).
    const std::vector<std::int32_t>& PostOrderMap() const noexcept { return postOrderMap_; }

private:
    std::vector<IR::BasicBlock*> blocks_;
    std::vector<IR::BasicBlock*> postOrderBlocks_;
    std::vector<std::int32_t> postOrderMap_;
};

} // namespace Shader::Translation
