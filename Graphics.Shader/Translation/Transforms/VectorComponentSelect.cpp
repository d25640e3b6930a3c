/*
 * Replaces a constant-buffer load whose component index is computed at run time with one load per
 * component and a chain of selects. RunPass handles one node at a time: loads of another shape, or
 * of a field whose vector size cannot be found, come back unchanged. The new cells go in front of
 * the node, and the node's own operation is then turned into a copy of the final select, so the
 * result is still produced at the same place.
 */
#include "Graphics.Shader/Translation/Transforms/VectorComponentSelect.h"

#include "Graphics.Shader/IGpuAccessor.h"
#include "Graphics.Shader/IntermediateRepresentation/IrArena.h"
#include "Graphics.Shader/IntermediateRepresentation/NodeCell.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Graphics.Shader/StructuredIr/BufferDefinition.h"
#include "Graphics.Shader/Translation/ResourceManager.h"
#include "Graphics.Shader/Translation/TransformContext.h"
#include "Graphics.Shader/Translation/Transforms/NodeInserter.h"

#include <cstdint>
#include <vector>

namespace Shader::Translation::Transforms {

using IR::Instruction;
using IR::IrArena;
using IR::NodeCell;
using IR::Operand;
using IR::OperandType;
using IR::Operation;
using IR::StorageKind;

namespace {

// The component count of the loaded field: 2 to 4 for a vector, 0 for a scalar or an unknown field.
std::int32_t GetVectorSize(const ResourceManager& resourceManager, std::int32_t binding, std::int32_t fieldIndex) {
    const StructuredIr::BufferDefinition* buffer = resourceManager.Properties().ConstantBuffers().find(binding);
    if (buffer == nullptr || fieldIndex < 0 || static_cast<std::size_t>(fieldIndex) >= buffer->Type.Fields().size()) {
        return 0;
    }
    AggregateType type = buffer->Type.Fields()[static_cast<std::size_t>(fieldIndex)].Type;
    // The flags store the count less one: a four-component vector holds 3 here and gives 4, while
    // a scalar holds 0.
    std::int32_t elements = static_cast<std::int32_t>(type & AggregateType::ElementCountMask) >>
                            static_cast<std::int32_t>(AggregateType::ElementCountShift);
    return elements == 0 ? 0 : elements + 1;
}

} // namespace

bool VectorComponentSelect::IsEnabled(IGpuAccessor& gpuAccessor, ShaderStage /*stage*/,
                                      TargetLanguage /*targetLanguage*/, FeatureFlags /*usedFeatures*/) {
    return gpuAccessor.QueryHostRequiresComponentSelect();
}

IR::NodeCell* VectorComponentSelect::RunPass(TransformContext& context, NodeCell* node) {
    Operation* operation = node->Value()->AsOperation();
    // Three sources are the least that can hold a binding, a field and a component, so a shorter
    // load has no component to select.
    if (operation->Inst() != Instruction::Load || operation->StorageKind() != StorageKind::ConstantBuffer ||
        operation->SourcesCount() < 3) {
        return node;
    }

    Operand* binding = operation->GetSource(0);
    Operand* fieldIndex = operation->GetSource(1);
    // The component is the last source whatever lies between it and the field index, and any
    // sources in the middle are carried into every new load.
    const std::int32_t last = operation->SourcesCount() - 1;
    Operand* componentIndex = operation->GetSource(last);
    // A constant component needs no select, and the binding and field must be constants because
    // the field's type is looked up during translation.
    if (binding->Type() != OperandType::Constant || fieldIndex->Type() != OperandType::Constant ||
        componentIndex->Type() == OperandType::Constant) {
        return node;
    }

    const std::int32_t size = GetVectorSize(context.ResourceManager, binding->Value(), fieldIndex->Value());
    if (size == 0) {
        return node;
    }

    std::vector<Operand*> sources(operation->Sources().begin(), operation->Sources().end());
    Operand* result = nullptr;
    for (std::int32_t i = 0; i < size; i++) {
        sources[static_cast<std::size_t>(last)] = NodeInserter::Const(i);
        Operand* value = IR::OperandHelper::Local();
        NodeInserter::Before(node, IrArena::New<Operation>(Instruction::Load, StorageKind::ConstantBuffer, value,
                                                           Operation::Operands(sources)));
        // Component 0 starts the chain without a compare, so an index that matches no other
        // component yields component 0.
        if (i == 0) {
            result = value;
            continue;
        }
        Operand* index = NodeInserter::Const(i);
        Operand* isComponent = NodeInserter::Before(node, Instruction::CompareEqual, {componentIndex, index});
        // Each round wraps the previous result. For size 3 the chain is index == 2 ? c2 : (index
        // == 1 ? c1 : c0).
        result = NodeInserter::Before(node, Instruction::ConditionalSelect, {isComponent, value, result});
    }

    operation->TurnInto(Instruction::Copy, result);
    return node;
}

} // namespace Shader::Translation::Transforms
