/*
 * Sets the DrawParameters feature flag when a vertex shader reads the draw parameter words and the
 * accessor confirms that they come from the constant buffer. The code itself stays as it is:
 * RunPass only inspects the node's sources and returns the same node.
 */
#include "Graphics.Shader/Translation/Transforms/DrawParametersReplace.h"

#include "Graphics.Shader/IGpuAccessor.h"
#include "Graphics.Shader/IntermediateRepresentation/NodeCell.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Graphics.Shader/Translation/TransformContext.h"

#include <cstdint>

namespace Shader::Translation::Transforms {

namespace {

// Words 400 to 402 of constant buffer 0 (bytes 0x640 to 0x648) hold the draw parameters.
constexpr std::int32_t DrawParametersFirstWord = 400;
constexpr std::int32_t DrawParametersLastWord = 402;

bool ReadsDrawParameters(IR::Operation* operation) {
    for (IR::Operand* source : operation->Sources()) {
        // Both ends of the range count, so offsets 400, 401 and 402 match and 403 doesn't. The
        // same offsets in another slot are ordinary data.
        if (source != nullptr && source->Type() == IR::OperandType::ConstantBuffer && source->GetCbufSlot() == 0 &&
            source->GetCbufOffset() >= DrawParametersFirstWord && source->GetCbufOffset() <= DrawParametersLastWord) {
            return true;
        }
    }
    return false;
}

} // namespace

bool DrawParametersReplace::IsEnabled(IGpuAccessor& /*gpuAccessor*/, ShaderStage stage,
                                      TargetLanguage /*targetLanguage*/, FeatureFlags /*usedFeatures*/) {
    return stage == ShaderStage::Vertex;
}

IR::NodeCell* DrawParametersReplace::RunPass(TransformContext& context, IR::NodeCell* node) {
    IR::Operation* operation = node->Value()->AsOperation();
    // The sources are tested first, so the accessor is asked only about operations that read these
    // words.
    if (ReadsDrawParameters(operation) && context.GpuAccessor.QueryDrawParametersFromConstantBuffer()) {
        context.UsedFeatures |= FeatureFlags::DrawParameters;
    }
    return node;
}

} // namespace Shader::Translation::Transforms
