/*
 * Selects 8- and 16-bit stores to shared memory and hands them to SharedMemoryHelperCall, with the
 * helper that matches the width. Other nodes pass through RunPass untouched.
 */
#include "Graphics.Shader/Translation/Transforms/SharedStoreSmallIntCas.h"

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

bool SharedStoreSmallIntCas::IsEnabled(IGpuAccessor& /*gpuAccessor*/, ShaderStage stage,
                                       TargetLanguage /*targetLanguage*/, FeatureFlags usedFeatures) {
    // The target language plays no part, so the pass runs for every compute shader whose used
    // features include shared memory.
    return stage == ShaderStage::Compute && Common::HasFlag(usedFeatures, FeatureFlags::SharedMemory);
}

NodeCell* SharedStoreSmallIntCas::RunPass(TransformContext& context, NodeCell* node) {
    Operation* operation = node->Value()->AsOperation();
    // The three sources are the memory id, offset and value that Replace reads by position, so a
    // store of another shape must not get that far.
    if (operation->Inst() != Instruction::Store || operation->SourcesCount() != 3) {
        return node;
    }

    HelperFunctionName name;
    // The width is carried by the storage kind and not by the instruction, so it alone picks the
    // helper. Stores to full-word shared memory or to other storage reach the default and stay as
    // they are.
    switch (operation->StorageKind()) {
    case StorageKind::SharedMemory8:
        name = HelperFunctionName::SharedStore8;
        break;
    case StorageKind::SharedMemory16:
        name = HelperFunctionName::SharedStore16;
        break;
    default:
        return node;
    }

    return SharedMemoryHelperCall::Replace(context, node, name);
}

} // namespace Shader::Translation::Transforms
