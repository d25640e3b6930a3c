#pragma once

namespace Shader::IR {
class BasicBlock;
class Operation;
} // namespace Shader::IR

namespace Shader::Translation::Optimizations {

// Drops a conditional branch whose fall-through path immediately jumps to the same label.
class BranchElimination {
public:
    // True when the block's final branch is redundant; its branch successor is then cleared and
    // the caller removes the branch operation.
    static bool RunPass(IR::BasicBlock* block);

private:
    static bool IsRedundantBranch(IR::Operation* current, IR::BasicBlock* nextBlock);
    // The next non-empty block in fall-through order, or null.
    static IR::BasicBlock* Next(IR::BasicBlock* block);
};

} // namespace Shader::Translation::Optimizations
