/*
 * Finds single-precision divisions of the form 1 / (x + c) and marks the add that feeds them as
 * precise. It works on fragment shaders when the accessor reports reduced host precision, and
 * hands the same node back.
 */
#include "Graphics.Shader/Translation/Transforms/ForcePreciseEnable.h"

#include "Graphics.Shader/IGpuAccessor.h"
#include "Graphics.Shader/IntermediateRepresentation/NodeCell.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Graphics.Shader/Translation/Optimizations/Utils.h"
#include "Graphics.Shader/Translation/TransformContext.h"

#include <bit>
#include <cstdint>

namespace Shader::Translation::Transforms {

using IR::Instruction;
using IR::Operand;
using IR::OperandType;
using IR::Operation;

bool ForcePreciseEnable::IsEnabled(IGpuAccessor& gpuAccessor, ShaderStage stage, TargetLanguage /*targetLanguage*/,
                                   FeatureFlags /*usedFeatures*/) {
    return stage == ShaderStage::Fragment && gpuAccessor.QueryHostReducedPrecision();
}

IR::NodeCell* ForcePreciseEnable::RunPass(TransformContext& /*context*/, IR::NodeCell* node) {
    Operation* operation = node->Value()->AsOperation();
    if (operation->Inst() != (Instruction::Divide | Instruction::FP32) || operation->SourcesCount() < 2) {
        return node;
    }

    Operand* dividend = operation->GetSource(0);
    // The operand stores raw bits, so 1.0f is compared as 0x3F800000; an integer 1 doesn't match.
    if (dividend->Type() != OperandType::Constant || dividend->Value() != std::bit_cast<std::int32_t>(1.0f)) {
        return node;
    }

    // The divisor may have no assigning operation, hence the null test. The add is matched with
    // its constant in the second source, as in x + c.
    Operation* add = Optimizations::Utils::AssigningOperation(operation->GetSource(1));
    if (add != nullptr && add->Inst() == (Instruction::Add | Instruction::FP32) && add->SourcesCount() >= 2 &&
        add->GetSource(1)->Type() == OperandType::Constant) {
        add->SetForcePrecise(true);
    }
    return node;
}

} // namespace Shader::Translation::Transforms
