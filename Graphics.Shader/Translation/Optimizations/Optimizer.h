#pragma once

#include "Graphics.Shader/IntermediateRepresentation/NodeCell.h"

#include <cstdint>
#include <span>

namespace Shader::IR {
class BasicBlock;
class INode;
class Operand;
class Operation;
class PhiNode;
} // namespace Shader::IR

namespace Shader::Translation {
class ResourceManager;
struct TransformContext;
} // namespace Shader::Translation

namespace Shader::Translation::Optimizations {

// The optimizer's steps over one IR function in SSA form, in place: the sweeps of local rewrites
// and the rewrites that go block by block. The pass list (Transforms/TransformPasses.cpp) runs
// them between XMAD fusion and the global-memory rewrite and the transforms.
class Optimizer {
public:
    // Per block, in turn: bindless accesses to arrays or known bindings, the fragment coordinate's
    // w multiplied out, doubles lowered to floats when the host has none. One block gets all four
    // before the next, so that resources and helpers are handed out in that order.
    static void RunBlockRewrites(TransformContext& context);

    // Repeats sweeps over the blocks until a sweep changes nothing.
    static void RunOptimizationPasses(std::span<IR::BasicBlock* const> blocks, ResourceManager& resourceManager);

    // Unlinks the node and releases its sources. A source whose last use this was loses its
    // assigning node's own uses in turn, once every destination of that node is unused and it
    // has no side effects; such nodes stay linked until a sweep finds them dead.
    static void RemoveNode(IR::BasicBlock* block, IR::NodeCell* cell);
    static bool HasSideEffects(IR::INode* node);

    static void PropagateCopy(IR::Operation* copyOp);
    static bool PropagatePhi(IR::PhiNode* phi);
    static bool PropagatePack(IR::Operation* packOp);
    static bool MatchDdxOrDdy(IR::Operation* operation);

    static void EliminateMultiplyByFragmentCoordW(IR::BasicBlock* block);
    static void EliminateMultiplyByFragmentCoordW(IR::Operation* operation);

    // Every destination is absent or a local variable.
    static bool DestIsLocalVar(IR::INode* node);
    // Every present destination has an empty use set.
    static bool DestHasNoUses(IR::INode* node);
    // No side effects, at least one destination, all of them local or absent and unused.
    static bool IsUnused(IR::INode* node);

private:
    static bool RunSweep(std::span<IR::BasicBlock* const> blocks, ResourceManager& resourceManager);
    static void ReplaceUses(IR::Operand* from, IR::Operand* to);
};

} // namespace Shader::Translation::Optimizations
