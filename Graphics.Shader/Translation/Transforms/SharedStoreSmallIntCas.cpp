#include "Graphics.Shader/Translation/Transforms/SharedStoreSmallIntCas.h"

#include "Common/EnumFlags.h"
#include "Graphics.Shader/IntermediateRepresentation/IrArena.h"
#include "Graphics.Shader/IntermediateRepresentation/NodeCell.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Graphics.Shader/Translation/HelperFunctionManager.h"
#include "Graphics.Shader/Translation/Optimizations/Utils.h"
#include "Graphics.Shader/Translation/TransformContext.h"
#include "Graphics.Shader/Translation/Transforms/NodeInserter.h"

namespace Shader::Translation::Transforms {

using IR::Instruction;
using IR::IrArena;
using IR::NodeCell;
using IR::Operand;
using IR::OperandType;
using IR::Operation;
using IR::StorageKind;

bool SharedStoreSmallIntCas::IsEnabled(IGpuAccessor& /*gpuAccessor*/, ShaderStage stage,
                                       TargetLanguage /*targetLanguage*/, FeatureFlags usedFeatures) {
    return stage == ShaderStage::Compute && Common::HasFlag(usedFeatures, FeatureFlags::SharedMemory);
}

NodeCell* SharedStoreSmallIntCas::RunPass(TransformContext& context, NodeCell* node) {
    Operation* operation = node->Value()->AsOperation();
    if (operation->Inst() != Instruction::Store || operation->SourcesCount() != 3) {
        return node;
    }

    HelperFunctionName name;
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

    Operand* memoryId = operation->GetSource(0);
    if (memoryId->Type() != OperandType::Constant) {
        return node;
    }

    const std::int32_t functionId = context.Hfm.GetOrCreateFunctionId(name, memoryId->Value());
    Operand* functionIdOperand = NodeInserter::Const(functionId);
    Operation* call = NodeInserter::New(Instruction::Call, nullptr,
                                        {functionIdOperand, operation->GetSource(1), operation->GetSource(2)});
    NodeCell* callCell = NodeInserter::Before(node, call);
    Optimizations::Utils::DeleteNode(node, operation);
    return callCell;
}

} // namespace Shader::Translation::Transforms
