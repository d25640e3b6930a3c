/*
 * Replaces a warp shuffle operation with a call to a helper function. RunPass picks the helper
 * from the instruction, asks the function manager for its id at the host's subgroup size, and
 * passes the three sources plus the second destination as arguments. The call is linked in ahead
 * of the old operation, which is then deleted, so the walk has to go on from the call's cell.
 */
#include "Graphics.Shader/Translation/Transforms/ShufflePass.h"

#include "Common/EnumFlags.h"
#include "Graphics.Shader/IGpuAccessor.h"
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
using IR::Operation;

bool ShufflePass::IsEnabled(IGpuAccessor& /*gpuAccessor*/, ShaderStage /*stage*/, TargetLanguage /*targetLanguage*/,
                            FeatureFlags usedFeatures) {
    return Common::HasFlag(usedFeatures, FeatureFlags::Shuffle);
}

NodeCell* ShufflePass::RunPass(TransformContext& context, NodeCell* node) {
    Operation* operation = node->Value()->AsOperation();

    HelperFunctionName name;
    switch (operation->Inst()) {
    case Instruction::Shuffle:
        name = HelperFunctionName::Shuffle;
        break;
    case Instruction::ShuffleDown:
        name = HelperFunctionName::ShuffleDown;
        break;
    case Instruction::ShuffleUp:
        name = HelperFunctionName::ShuffleUp;
        break;
    case Instruction::ShuffleXor:
        name = HelperFunctionName::ShuffleXor;
        break;
    default:
        return node;
    }

    // The call below is built for exactly three sources and two destinations; a shuffle of another
    // shape stays as it is.
    if (operation->SourcesCount() != 3 || operation->DestsCount() != 2) {
        return node;
    }

    const std::int32_t subgroupSize = context.GpuAccessor.QueryHostSubgroupSize();
    const std::int32_t functionId = context.Hfm.GetOrCreateShuffleFunctionId(name, subgroupSize);

    // Both destinations are read before SetDest(nullptr) takes them off the old operation; from
    // then on the call is what assigns them.
    Operand* result = operation->GetDest(0);
    Operand* inRange = operation->GetDest(1);
    operation->SetDest(nullptr);

    // The in-range flag is the helper's out-argument, passed after the three in-arguments.
    Operand* functionIdOperand = NodeInserter::Const(functionId);
    Operation* call = NodeInserter::New(
        Instruction::Call, result,
        {functionIdOperand, operation->GetSource(0), operation->GetSource(1), operation->GetSource(2), inRange});
    // The call goes in first because the old cell marks the position; after DeleteNode it can no
    // longer serve as an anchor.
    NodeCell* callCell = NodeInserter::Before(node, call);
    Optimizations::Utils::DeleteNode(node, operation);
    return callCell;
}

} // namespace Shader::Translation::Transforms
