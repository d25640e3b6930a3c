/*
 * Swaps a three-source shared-memory operation for a call of a helper function made for that one
 * memory. The passes that use it choose the helper's name and check the source count beforehand,
 * since sources 0 to 2 are read here without a check.
 */
#include "Graphics.Shader/Translation/Transforms/SharedMemoryHelperCall.h"

#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Graphics.Shader/Translation/HelperFunctionManager.h"
#include "Graphics.Shader/Translation/Optimizations/Utils.h"
#include "Graphics.Shader/Translation/TransformContext.h"
#include "Graphics.Shader/Translation/Transforms/NodeInserter.h"

#include <cstdint>

namespace Shader::Translation::Transforms {

using IR::Instruction;
using IR::NodeCell;
using IR::Operand;
using IR::OperandType;
using IR::Operation;

NodeCell* SharedMemoryHelperCall::Replace(TransformContext& context, NodeCell* node, HelperFunctionName name) {
    Operation* operation = node->Value()->AsOperation();
    Operand* memoryId = operation->GetSource(0);
    if (memoryId->Type() != OperandType::Constant) {
        return node;
    }

    // The function is looked up by name and memory id together, so the id is not passed as an
    // argument: sources (id, offset, value) become (function, offset, value).
    const std::int32_t functionId = context.Hfm.GetOrCreateFunctionId(name, memoryId->Value());
    Operand* functionIdOperand = NodeInserter::Const(functionId);
    Operation* call = NodeInserter::New(Instruction::Call, operation->Dest(),
                                        {functionIdOperand, operation->GetSource(1), operation->GetSource(2)});
    // The call goes in before the old node is deleted, because that node's cell marks the
    // insertion point.
    NodeCell* callCell = NodeInserter::Before(node, call);
    Optimizations::Utils::DeleteNode(node, operation);
    return callCell;
}

} // namespace Shader::Translation::Transforms
