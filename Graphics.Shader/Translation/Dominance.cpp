/*
 * Computes immediate dominators by iterating to a fixed point over the post order, then derives
 * dominance frontiers from them. FindDominators must run first, because FindDominanceFrontiers
 * climbs the dominator links it leaves in the blocks.
 */
#include "Graphics.Shader/Translation/Dominance.h"

#include "Common/Exception.h"
#include "Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Graphics.Shader/Translation/ControlFlowGraph.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Shader::Translation {

using IR::BasicBlock;

namespace {

// Finds the nearest common dominator by climbing from whichever block has the lower post-order
// position, since dominators sit at higher ones. Both blocks need a dominator already; the entry,
// highest of all, is where the climbs meet at the latest.
BasicBlock* Intersect(const std::vector<std::int32_t>& positions, BasicBlock* block1, BasicBlock* block2) {
    auto position = [&](BasicBlock* block) { return positions[static_cast<std::size_t>(block->Index())]; };
    while (block1 != block2) {
        while (position(block1) < position(block2)) {
            block1 = block1->ImmediateDominator();
        }
        while (position(block2) < position(block1)) {
            block2 = block2->ImmediateDominator();
        }
    }
    return block2;
}

} // namespace

void Dominance::FindDominators(ControlFlowGraph& graph) {
    if (graph.Blocks().empty()) {
        throw Common::IndexOutOfRangeException();
    }
    BasicBlock* entry = graph.Blocks()[0];
    entry->SetImmediateDominator(entry);

    const std::vector<BasicBlock*>& postOrder = graph.PostOrderBlocks();
    const std::vector<std::int32_t>& positions = graph.PostOrderMap();

    bool modified;
    do {
        modified = false;
        // Goes from high to low positions, skipping the entry in last place, so a block has at
        // least one processed predecessor when its turn comes. In a diamond 0 to 1 and 2, both to
        // 3, block 3 intersects 1 and 2 and gets 0. Back edges can need another pass.
        for (std::ptrdiff_t i = static_cast<std::ptrdiff_t>(postOrder.size()) - 2; i >= 0; i--) {
            BasicBlock* block = postOrder[static_cast<std::size_t>(i)];
            BasicBlock* candidate = nullptr;
            for (BasicBlock* predecessor : block->Predecessors()) {
                if (predecessor->ImmediateDominator() == nullptr) {
                    continue;
                }
                candidate = candidate == nullptr ? predecessor : Intersect(positions, predecessor, candidate);
            }
            if (candidate != block->ImmediateDominator()) {
                block->SetImmediateDominator(candidate);
                modified = true;
            }
        }
    } while (modified);
}

void Dominance::FindDominanceFrontiers(std::span<BasicBlock* const> blocks) {
    for (BasicBlock* block : blocks) {
        const std::vector<BasicBlock*>& predecessors = block->Predecessors();
        BasicBlock* dominator = block->ImmediateDominator();
        if (predecessors.size() < 2 || dominator == nullptr) {
            continue;
        }
        for (BasicBlock* predecessor : predecessors) {
            // Climbs to the join's dominator, adding the join to the frontier of the blocks
            // passed. In the diamond, 1 and 2 get block 3 and the climb stops at 0.
            BasicBlock* runner = predecessor;
            // A runner without an immediate dominator lies outside every path from the entry.
            while (runner != dominator && runner->ImmediateDominator() != nullptr) {
                runner->DominanceFrontiers().add(block);
                BasicBlock* up = runner->ImmediateDominator();
                // The entry dominates itself, so without this stop a climb that got there would
                // never end.
                if (up == runner) {
                    break;
                }
                runner = up;
            }
        }
    }
}

} // namespace Shader::Translation
