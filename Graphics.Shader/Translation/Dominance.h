#pragma once

#include <span>

namespace Shader::IR {
class BasicBlock;
} // namespace Shader::IR

namespace Shader::Translation {

class ControlFlowGraph;

// Immediate dominators and dominance frontiers, written into the blocks.
class Dominance {
public:
    // Sets the immediate dominator of every block in the graph's post order; the entry
    // dominates itself. Blocks that the walk from the entry misses keep none.
    static void FindDominators(ControlFlowGraph& graph);

    // Fills the frontier sets from the immediate dominators. Blocks without an immediate
    // dominator (a cycle that no path from the entry enters) take no part: no path brings a
    // definition out of them.
    static void FindDominanceFrontiers(std::span<IR::BasicBlock* const> blocks);
};

} // namespace Shader::Translation
