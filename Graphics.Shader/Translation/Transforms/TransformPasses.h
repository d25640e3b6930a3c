#pragma once

#include "Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Graphics.Shader/IntermediateRepresentation/INode.h"
#include "Graphics.Shader/IntermediateRepresentation/NodeCell.h"
#include "Graphics.Shader/Translation/Transforms/Pass.h"

#include <span>

namespace Shader::Translation::Transforms {

// The passes a function goes through between emission and structuring, and the one place that
// runs them. The order of the list is part of the output: a pass sees what the earlier ones
// left, resources are handed out in the order passes meet them, and helpers are appended in the
// order passes ask for them.
class TransformPasses {
public:
    // From SSA construction over the optimizer's steps to the transforms for the target.
    static std::span<const Pass> FunctionPasses() noexcept;

    // Runs each pass once, in order. In builds configured with MORVANE_VERIFY_IR the IR is
    // checked after each, and a failure names the pass and prints the function.
    static void Run(std::span<const Pass> passes, PassContext& context);

    // The run of a pass that rewrites operations one at a time. Such a pass is a static class with
    //
    //   static bool IsEnabled(IGpuAccessor&, ShaderStage, TargetLanguage, FeatureFlags);
    //   static IR::NodeCell* RunPass(TransformContext&, IR::NodeCell* node);
    //
    // RunPass gets every operation's cell and returns the cell the walk goes on after: the same
    // cell when nothing changed, else the cell of what replaced it. Code a pass inserts before the
    // returned cell is not revisited; code after it is. IsEnabled is asked when the pass's turn
    // comes, so it sees the features the passes before it added.
    template <typename T> static void Walk(PassContext& context) {
        if (!T::IsEnabled(context.GpuAccessor, context.Stage, context.TargetLanguage, context.UsedFeatures)) {
            return;
        }

        for (IR::BasicBlock* block : context.Blocks) {
            for (IR::NodeCell* node = block->Operations().First(); node != nullptr; node = node->Next()) {
                if (node->Value()->AsOperation() != nullptr) {
                    node = T::RunPass(context, node);
                }
            }
        }
    }
};

} // namespace Shader::Translation::Transforms
