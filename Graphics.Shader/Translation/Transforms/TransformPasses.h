#pragma once

#include "Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Graphics.Shader/IntermediateRepresentation/INode.h"
#include "Graphics.Shader/IntermediateRepresentation/IrVerifier.h"
#include "Graphics.Shader/IntermediateRepresentation/NodeCell.h"
#include "Graphics.Shader/Translation/TransformContext.h"

#include <string_view>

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
        if constexpr (IR::IrVerifier::Enabled) {
            IR::IrVerifier::Verify(context.Blocks, PassName<T>());
        }
    }

private:
    // The pass's class name, from the signature the compiler spells out for this instantiation
    // ("... [with T = Namespace::Name]"), so that passes need no name member of their own.
    template <typename T> static std::string_view PassName() {
        std::string_view signature = __PRETTY_FUNCTION__;
        std::size_t start = signature.find("T = ");
        if (start == std::string_view::npos) {
            return "a transform pass";
        }
        start += 4;
        std::string_view type = signature.substr(start, signature.find_first_of(";]", start) - start);
        std::size_t colon = type.rfind("::");
        return colon == std::string_view::npos ? type : type.substr(colon + 2);
    }
};

} // namespace Shader::Translation::Transforms
