/*
 * Moves a shader's output accesses into local memory and ends the rewrite of a node for passes
 * that run a graphics stage as compute. FinishNode calls RedirectOutput for output loads and
 * stores; that asks TryGetOffset for the word and inserts the local memory access before the node.
 * The old operation is deleted only once a replacement exists; otherwise the node stays and the
 * walk goes on from it.
 */
#include "Graphics.Shader/Translation/Transforms/VtgAsCompute.h"

#include "Graphics.Shader/IGpuAccessor.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Graphics.Shader/StructuredIr/IoDefinition.h"
#include "Graphics.Shader/Translation/Optimizations/Utils.h"
#include "Graphics.Shader/Translation/ResourceManager.h"
#include "Graphics.Shader/Translation/Transforms/NodeInserter.h"

#include <string>

namespace Shader::Translation::Transforms {

using IR::Instruction;
using IR::IoVariable;
using IR::NodeCell;
using IR::Operand;
using IR::Operation;
using IR::StorageKind;

NodeCell* VtgAsCompute::RedirectOutput(ResourceManager& resourceManager, IGpuAccessor& gpuAccessor, NodeCell* node,
                                       Operation* operation) {
    std::int32_t offset;
    if (!TryGetOffset(resourceManager, operation, StorageKind::Output, offset)) {
        LogInvalid(gpuAccessor, "output", static_cast<IoVariable>(operation->GetSource(0)->Value()));
        // Null makes FinishNode leave the original operation in place.
        return nullptr;
    }
    Operand* memoryId = NodeInserter::Const(resourceManager.LocalVertexDataMemoryId());
    Operand* offsetOperand = NodeInserter::Const(offset);
    if (operation->Inst() == Instruction::Store) {
        // The stored value is the last source, however many addressing sources come before it.
        Operand* value = operation->GetSource(operation->SourcesCount() - 1);
        return NodeInserter::BeforeInto(node, Instruction::Store, StorageKind::LocalMemory, nullptr,
                                        {memoryId, offsetOperand, value});
    }
    // The new load writes the original destination, so later uses of the value need no change.
    return NodeInserter::BeforeInto(node, Instruction::Load, StorageKind::LocalMemory, operation->Dest(),
                                    {memoryId, offsetOperand});
}

NodeCell* VtgAsCompute::FinishNode(ResourceManager& resourceManager, IGpuAccessor& gpuAccessor, NodeCell* node,
                                   Operation* operation, NodeCell* last) {
    if ((operation->Inst() == Instruction::Load || operation->Inst() == Instruction::Store) &&
        operation->StorageKind() == StorageKind::Output) {
        // Overwrites what the caller passed, so for an output access the redirection alone decides
        // whether the node is deleted.
        last = RedirectOutput(resourceManager, gpuAccessor, node, operation);
    }
    if (last == nullptr) {
        return node;
    }
    // Has to come after the replacement was inserted, as the new cells are placed relative to this
    // node.
    Optimizations::Utils::DeleteNode(node, operation);
    return last;
}

bool VtgAsCompute::IsComputeInput(IoVariable variable) {
    switch (variable) {
    case IoVariable::GlobalId:
    case IoVariable::SubgroupEqMask:
    case IoVariable::SubgroupGeMask:
    case IoVariable::SubgroupGtMask:
    case IoVariable::SubgroupLaneId:
    case IoVariable::SubgroupLeMask:
    case IoVariable::SubgroupLtMask:
        return true;
    default:
        return false;
    }
}

void VtgAsCompute::LogInvalid(IGpuAccessor& gpuAccessor, const char* side, IoVariable variable) {
    gpuAccessor.Log(std::string("Invalid ") + side + " \"" + IR::ToString(variable) + "\".");
}

bool VtgAsCompute::TryGetOffset(const ResourceManager& resourceManager, Operation* operation, StorageKind storageKind,
                                std::int32_t& offset) {
    offset = 0;
    const auto variable = static_cast<IoVariable>(operation->GetSource(0)->Value());
    // A store ends with its value, so its component sits one place earlier. A store of variable,
    // location, component and value has four sources, a load of variable, location and component
    // has three, and both give index 2.
    const std::int32_t componentIndex =
        operation->Inst() == Instruction::Store ? operation->SourcesCount() - 2 : operation->SourcesCount() - 1;

    StructuredIr::IoDefinition key(storageKind, variable);
    if (variable == IoVariable::UserDefined) {
        key.Location = operation->GetSource(1)->Value();
        key.Component = operation->GetSource(componentIndex)->Value();
    } else if (ResourceReservations::IsVectorOrArrayVariable(variable)) {
        // A variable that is neither user-defined nor a vector or array skips this step, so no
        // source is read as its component.
        key.Component = operation->GetSource(componentIndex)->Value();
    }

    const std::int32_t* found = resourceManager.Reservations().Offsets().find(key);
    if (found == nullptr) {
        // offset is 0 at this point, which could also be a real word, so callers must test the
        // returned value.
        return false;
    }
    offset = *found;
    return true;
}

} // namespace Shader::Translation::Transforms
