/*
 * Selects signed minimum and maximum atomics on shared memory and hands them to
 * SharedMemoryHelperCall, which swaps each for a helper call. IsEnabled decides whether the pass
 * applies to a shader, and RunPass handles one node at a time.
 */
#include "Graphics.Shader/Translation/Transforms/SharedAtomicSignedCas.h"

#include "Common/EnumFlags.h"
#include "Graphics.Shader/IntermediateRepresentation/NodeCell.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Graphics.Shader/Translation/HelperFunctionName.h"
#include "Graphics.Shader/Translation/TransformContext.h"
#include "Graphics.Shader/Translation/Transforms/SharedMemoryHelperCall.h"

namespace Shader::Translation::Transforms {

using IR::Instruction;
using IR::NodeCell;
using IR::Operation;
using IR::StorageKind;

bool SharedAtomicSignedCas::IsEnabled(IGpuAccessor& /*gpuAccessor*/, ShaderStage stage, TargetLanguage targetLanguage,
                                      FeatureFlags usedFeatures) {
    // SPIR-V is left out because it has signed atomic minimum and maximum instructions of its own.
    return stage == ShaderStage::Compute && Common::HasFlag(usedFeatures, FeatureFlags::SharedMemory) &&
           targetLanguage != TargetLanguage::Spirv;
}

// The node must hold an operation, as the result of AsOperation is used unchecked. An operation
// that does not qualify returns its own cell unchanged.
NodeCell* SharedAtomicSignedCas::RunPass(TransformContext& context, NodeCell* node) {
    Operation* operation = node->Value()->AsOperation();
    if (operation->StorageKind() != StorageKind::SharedMemory || operation->SourcesCount() != 3) {
        return node;
    }

    HelperFunctionName name;
    // Signedness matters for negative values: the bits of -1 read as unsigned are 0xFFFFFFFF, so
    // an unsigned maximum of -1 and 1 would keep -1 instead of 1.
    switch (operation->Inst()) {
    case Instruction::AtomicMaxS32:
        name = HelperFunctionName::SharedAtomicMaxS32;
        break;
    case Instruction::AtomicMinS32:
        name = HelperFunctionName::SharedAtomicMinS32;
        break;
    default:
        return node;
    }

    return SharedMemoryHelperCall::Replace(context, node, name);
}

} // namespace Shader::Translation::Transforms
