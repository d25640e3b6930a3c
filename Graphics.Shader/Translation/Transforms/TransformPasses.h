#pragma once

#include "Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Graphics.Shader/IntermediateRepresentation/INode.h"
#include "Graphics.Shader/IntermediateRepresentation/NodeCell.h"
#include "Graphics.Shader/Translation/TransformContext.h"

namespace Shader::Translation::Transforms {

// Drives one transform pass over one function. A pass is a static class with
//
//   static bool IsEnabled(IGpuAccessor&, ShaderStage, TargetLanguage, FeatureFlags);
//   static IR::NodeCell* RunPass(TransformContext&, IR::NodeCell* node);
//
// RunPass gets every operation's cell and returns the cell the walk goes on after: the same
// cell when nothing changed, else the cell of what replaced it. Code a pass inserts before the
// returned cell is not revisited; code after it is.
class TransformPasses {
public:
    template <typename T> static void RunPass(TransformContext& context) {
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
