/*
 * Rewrites the input loads of a vertex shader so that it can run as a compute shader, and hands
 * output accesses to VtgAsCompute. RunPass looks at one node, picks a generator by the input
 * variable and keeps the last inserted cell; FinishNode then deletes the replaced operation and
 * gives the cell from which the walk goes on. Vertex and instance indices are sums of a base from
 * the info buffer and a counter from local memory or the global id. Attribute loads work out a
 * texel index, sample a buffer texture, and then extend packed signed values or fill in absent
 * components.
 */
#include "Graphics.Shader/Translation/Transforms/VertexToCompute.h"

#include "Common/EnumFlags.h"
#include "Common/Exception.h"
#include "Graphics.Shader/IGpuAccessor.h"
#include "Graphics.Shader/IntermediateRepresentation/IoVariable.h"
#include "Graphics.Shader/IntermediateRepresentation/IrArena.h"
#include "Graphics.Shader/IntermediateRepresentation/NodeCell.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Graphics.Shader/IntermediateRepresentation/TextureOperation.h"
#include "Graphics.Shader/Translation/Optimizations/Utils.h"
#include "Graphics.Shader/Translation/ResourceManager.h"
#include "Graphics.Shader/Translation/ShaderDefinitions.h"
#include "Graphics.Shader/Translation/TransformContext.h"
#include "Graphics.Shader/Translation/Transforms/NodeInserter.h"
#include "Graphics.Shader/Translation/Transforms/VtgAsCompute.h"
#include "Graphics.Shader/VertexInfoBuffer.h"

namespace Shader::Translation::Transforms {

using IR::Instruction;
using IR::IoVariable;
using IR::IrArena;
using IR::NodeCell;
using IR::Operand;
using IR::OperandHelper;
using IR::Operation;
using IR::StorageKind;
using IR::TextureFlags;
using IR::TextureOperation;

namespace {

// Set of the vertex buffer textures.
constexpr std::int32_t VertexBufferTextureSet = 2;

Operand* Const(std::int32_t value) {
    return NodeInserter::Const(value);
}

std::int32_t VertexInfoBinding(const ResourceManager& resourceManager) {
    return resourceManager.Reservations().VertexInfoConstantBufferBinding();
}

// dest = "vb_info" vertex_counts[element].
NodeCell* LoadVertexCount(ResourceManager& resourceManager, NodeCell* node, Operand* dest, std::int32_t element) {
    Operand* binding = Const(VertexInfoBinding(resourceManager));
    Operand* field = Const(VertexInfoBuffer::VertexCountsField);
    Operand* index = Const(element);
    return NodeInserter::BeforeInto(node, Instruction::Load, StorageKind::ConstantBuffer, dest,
                                    {binding, field, index});
}

// "vb_info" field[location][element], for the per-location arrays.
Operand* LoadVertexInfo(ResourceManager& resourceManager, NodeCell* node, std::int32_t field, std::int32_t location,
                        std::int32_t element) {
    Operand* binding = Const(VertexInfoBinding(resourceManager));
    Operand* fieldIndex = Const(field);
    Operand* arrayIndex = Const(location);
    Operand* elementIndex = Const(element);
    return NodeInserter::Before(node, Instruction::Load, StorageKind::ConstantBuffer,
                                {binding, fieldIndex, arrayIndex, elementIndex});
}

// Returns the new cell so that the next one can be chained behind it, which keeps a sequence in
// execution order; inserting each one after the same cell would reverse it.
NodeCell* InsertAfter(NodeCell* cell, Instruction inst, Operand* dest, std::initializer_list<Operand*> sources) {
    return NodeInserter::After(cell, IrArena::New<Operation>(inst, dest, sources));
}

} // namespace

bool VertexToCompute::IsEnabled(IGpuAccessor& /*gpuAccessor*/, ShaderStage /*stage*/, TargetLanguage /*targetLanguage*/,
                                FeatureFlags usedFeatures) {
    return Common::HasFlag(usedFeatures, FeatureFlags::VtgAsCompute);
}

NodeCell* VertexToCompute::RunPass(TransformContext& context, NodeCell* node) {
    // IsEnabled looks only at the feature flags, so the stage has to be tested here.
    if (context.Stage != ShaderStage::Vertex) {
        return node;
    }

    Operation* operation = node->Value()->AsOperation();
    ResourceManager& resourceManager = context.ResourceManager;
    const ShaderDefinitions& definitions = context.Definitions;

    // The last cell inserted for the operation; null when it stays.
    NodeCell* last = nullptr;

    if (operation->Inst() == Instruction::Load && operation->StorageKind() == StorageKind::Input) {
        // Source 0 of an input load is the variable as a constant number; the meaning of the
        // sources after it depends on the variable.
        const auto variable = static_cast<IoVariable>(operation->GetSource(0)->Value());
        Operand* dest = operation->Dest();

        switch (variable) {
        case IoVariable::BaseInstance:
            last = GenerateBaseInstanceLoad(resourceManager, node, dest);
            break;
        case IoVariable::BaseVertex:
            last = GenerateBaseVertexLoad(resourceManager, node, dest);
            break;
        case IoVariable::InstanceId:
            last = GenerateInstanceIdLoad(node, dest);
            break;
        case IoVariable::InstanceIndex:
            last = GenerateInstanceIndexLoad(resourceManager, node, dest);
            break;
        // Both variables give the base vertex plus the counter, so the base is included for
        // VertexId too.
        case IoVariable::VertexId:
        case IoVariable::VertexIndex:
            last = GenerateVertexIndexLoad(resourceManager, node, dest);
            break;
        case IoVariable::UserDefined: {
            // A user-defined load has the location as source 1 and the component as source 2, and
            // both are read as constants during translation.
            const std::int32_t location = operation->GetSource(1)->Value();
            const std::int32_t component = operation->GetSource(2)->Value();
            // The component serves below as a shift count and as a buffer element, so it is
            // checked before any cell is inserted.
            if (component < 0 || component > 3) {
                throw Common::IndexOutOfRangeException();
            }
            // Asked first: it rejects a location outside the 32 attributes.
            const bool isPacked = definitions.IsAttributePacked(location);
            const std::int32_t binding = resourceManager.Reservations().GetVertexBufferTextureBinding(location);

            if (isPacked) {
                // The whole packed element is one texel; the mask picks the component.
                const bool isSigned = definitions.IsAttributePackedRgb10A2Signed(location);
                // A signed value needs more steps before it may reach dest, so the sample writes a
                // temporary; an unsigned one goes straight to dest.
                Operand* texel = isSigned ? OperandHelper::Local() : dest;
                // Component 0 is passed because all components share one texel; for component 2
                // the mask below is 1 << 2, which is 4.
                Operand* offset = GenerateVertexOffset(resourceManager, node, location, 0);
                TextureOperation* sample = IrArena::New<TextureOperation>(
                    Instruction::TextureSample, SamplerType::TextureBuffer, TextureFormat::Unknown,
                    TextureFlags::IntCoords, VertexBufferTextureSet, binding, 1 << component,
                    std::initializer_list<Operand*>{texel}, std::initializer_list<Operand*>{offset});
                // last stays at this sample even when the sign steps are added behind the node. It
                // is not null, so FinishNode still deletes the original load and returns this
                // cell.
                last = NodeInserter::Before(node, sample);
                if (isSigned) {
                    // Follows the load, which goes away; the walk then steps over it.
                    CopySignExtendedNormalized(node, component == 3 ? 2 : 10, !definitions.IsAttributeSint(location),
                                               dest, texel);
                }
            } else {
                // Each component is a texel of its own.
                Operand* texel = component > 0 ? OperandHelper::Local() : dest;
                // The component is part of the offset here and the mask stays 1: component 2 is
                // the first channel of the texel two places after that of component 0.
                Operand* offset = GenerateVertexOffset(resourceManager, node, location, component);
                TextureOperation* sample = IrArena::New<TextureOperation>(
                    Instruction::TextureSample, SamplerType::TextureBuffer, TextureFormat::Unknown,
                    TextureFlags::IntCoords, VertexBufferTextureSet, binding, 1, std::initializer_list<Operand*>{texel},
                    std::initializer_list<Operand*>{offset});
                last = NodeInserter::Before(node, sample);
                // Component 0 is sampled straight into dest without a presence test, as element 0
                // of the strides entry holds the stride itself.
                if (component > 0) {
                    // The masking cells follow the sample, which stands before the node, so they
                    // also run before it. last moves to the final one so that the walk goes on
                    // from there.
                    last = CopyMasked(resourceManager, last, location, component, dest, texel);
                }
            }
            break;
        }
        default:
            // Loads of compute built-ins stay without a message. Any other variable is logged, and
            // its load stays too, since last is still null.
            if (!VtgAsCompute::IsComputeInput(variable)) {
                VtgAsCompute::LogInvalid(context.GpuAccessor, "input", variable);
            }
            break;
        }
    }
    // Reached for every operation of a vertex shader and not just for input loads, because this
    // call also redirects loads and stores of outputs.
    return VtgAsCompute::FinishNode(resourceManager, context.GpuAccessor, node, operation, last);
}

NodeCell* VertexToCompute::GenerateBaseVertexLoad(ResourceManager& resourceManager, NodeCell* node, Operand* dest) {
    // Element 2 of vertex_counts is read as the base vertex and element 3 as the base instance.
    return LoadVertexCount(resourceManager, node, dest, 2);
}

NodeCell* VertexToCompute::GenerateBaseInstanceLoad(ResourceManager& resourceManager, NodeCell* node, Operand* dest) {
    return LoadVertexCount(resourceManager, node, dest, 3);
}

NodeCell* VertexToCompute::GenerateVertexIndexLoad(ResourceManager& resourceManager, NodeCell* node, Operand* dest) {
    // The two parts go into temporaries, since dest takes only the sum: base 100 and counter 5
    // give 105. Both loads are inserted before the node ahead of the addition, so their values are
    // ready when it runs.
    Operand* baseVertex = OperandHelper::Local();
    GenerateBaseVertexLoad(resourceManager, node, baseVertex);
    Operand* vertexIndex = OperandHelper::Local();
    GenerateVertexIdVertexRateLoad(resourceManager, node, vertexIndex);
    return NodeInserter::BeforeInto(node, Instruction::Add, StorageKind::None, dest, {baseVertex, vertexIndex});
}

NodeCell* VertexToCompute::GenerateInstanceIndexLoad(ResourceManager& resourceManager, NodeCell* node, Operand* dest) {
    // Same pattern as the vertex index: base instance 10 and instance id 3 give 13.
    Operand* baseInstance = OperandHelper::Local();
    GenerateBaseInstanceLoad(resourceManager, node, baseInstance);
    Operand* instanceId = OperandHelper::Local();
    GenerateInstanceIdLoad(node, instanceId);
    return NodeInserter::BeforeInto(node, Instruction::Add, StorageKind::None, dest, {baseInstance, instanceId});
}

NodeCell* VertexToCompute::GenerateVertexIdVertexRateLoad(ResourceManager& resourceManager, NodeCell* node,
                                                          Operand* dest) {
    // The counter is read from a local memory variable, so it must have been stored there before
    // this load runs.
    Operand* memoryId = Const(resourceManager.LocalVertexIndexVertexRateMemoryId());
    return NodeInserter::BeforeInto(node, Instruction::Load, StorageKind::LocalMemory, dest, {memoryId});
}

NodeCell* VertexToCompute::GenerateVertexIdInstanceRateLoad(ResourceManager& resourceManager, NodeCell* node,
                                                            Operand* dest) {
    // This is a separate variable from the vertex-rate one; GenerateVertexOffset picks between the
    // two at run time.
    Operand* memoryId = Const(resourceManager.LocalVertexIndexInstanceRateMemoryId());
    return NodeInserter::BeforeInto(node, Instruction::Load, StorageKind::LocalMemory, dest, {memoryId});
}

NodeCell* VertexToCompute::GenerateInstanceIdLoad(NodeCell* node, Operand* dest) {
    // The instance is component 1 (y) of the global id, so the dispatch has to lay out instances
    // along that axis.
    Operand* globalId = Const(static_cast<std::int32_t>(IoVariable::GlobalId));
    Operand* component = Const(1);
    return NodeInserter::BeforeInto(node, Instruction::Load, StorageKind::Input, dest, {globalId, component});
}

Operand* VertexToCompute::GenerateVertexOffset(ResourceManager& resourceManager, NodeCell* node, std::int32_t location,
                                               std::int32_t component) {
    // The index is offset + vertex * stride + component. With offset 8, vertex 3, stride 6 and
    // component 2 it is 8 + 18 + 2 = 28.
    Operand* vertexRate = OperandHelper::Local();
    // Both counters are loaded because the buffer tells only at run time which of them applies.
    GenerateVertexIdVertexRateLoad(resourceManager, node, vertexRate);
    Operand* instanceRate = OperandHelper::Local();
    GenerateVertexIdInstanceRateLoad(resourceManager, node, instanceRate);

    Operand* attributeOffset = LoadVertexInfo(resourceManager, node, VertexInfoBuffer::VertexOffsetsField, location, 0);
    // Element 1 of the offsets entry is a flag: nonzero selects the instance-rate counter, zero
    // the vertex-rate one.
    Operand* perInstance = LoadVertexInfo(resourceManager, node, VertexInfoBuffer::VertexOffsetsField, location, 1);
    Operand* vertex =
        NodeInserter::Before(node, Instruction::ConditionalSelect, {perInstance, instanceRate, vertexRate});
    Operand* stride = LoadVertexInfo(resourceManager, node, VertexInfoBuffer::VertexStridesField, location, 0);
    Operand* vertexStart = NodeInserter::Before(node, Instruction::Multiply, {vertex, stride});
    Operand* offset = NodeInserter::Before(node, Instruction::Add, {attributeOffset, vertexStart});
    // An addition of zero is left out, so component 0 and packed attributes use the offset as it
    // is.
    if (component != 0) {
        Operand* componentOperand = Const(component);
        offset = NodeInserter::Before(node, Instruction::Add, {offset, componentOperand});
    }
    return offset;
}

// Extends the sign by moving the field's top bit to bit 31 and shifting back arithmetically. The
// cells are chained one behind another starting at the node, and the last one writes dest.
NodeCell* VertexToCompute::CopySignExtendedNormalized(NodeCell* node, std::int32_t bits, bool normalize, Operand* dest,
                                                      Operand* source) {
    // For 10 bits the shift is 22: 0x3FF becomes 0xFFC00000 and comes back as -1, while 0x1FF
    // comes back as 511.
    Operand* shift = Const(32 - bits);
    Operand* shiftedUp = OperandHelper::Local();
    NodeCell* cell = InsertAfter(node, Instruction::ShiftLeft, shiftedUp, {source, shift});
    // Integer attributes keep the extended integer, so the second shift is already the final write
    // to dest.
    if (!normalize) {
        return InsertAfter(cell, Instruction::ShiftRightS32, dest, {shiftedUp, shift});
    }

    Operand* extended = OperandHelper::Local();
    cell = InsertAfter(cell, Instruction::ShiftRightS32, extended, {shiftedUp, shift});
    Operand* value = OperandHelper::Local();
    cell = InsertAfter(cell, Instruction::ConvertS32ToFP32, value, {extended});
    // The largest signed value maps to 1: 1/512 for 10 bits, 1/2 for 2 bits.
    Operand* scale = OperandHelper::ConstantFloat(1.0f / static_cast<float>(1 << (bits - 1)));
    return InsertAfter(cell, Instruction::Multiply | Instruction::FP32, dest, {value, scale});
}

// The choice is made at run time from the info buffer, so the same translated shader works with
// attributes of differing component counts.
NodeCell* VertexToCompute::CopyMasked(ResourceManager& resourceManager, NodeCell* node, std::int32_t location,
                                      std::int32_t component, Operand* dest, Operand* source) {
    Operand* binding = Const(VertexInfoBinding(resourceManager));
    Operand* field = Const(VertexInfoBuffer::VertexStridesField);
    Operand* arrayIndex = Const(location);
    // Elements 1 to 3 of the strides entry tell whether that component exists: nonzero takes the
    // sampled value, zero the fallback. RunPass does not call this for component 0, whose element
    // is the stride.
    Operand* element = Const(component);
    Operand* present = OperandHelper::Local();
    NodeCell* cell = NodeInserter::After(node, NodeInserter::New(Instruction::Load, StorageKind::ConstantBuffer,
                                                                 present, {binding, field, arrayIndex, element}));
    // A missing fourth component reads 1, a missing second or third 0.
    Operand* fallback = OperandHelper::ConstantFloat(component == 3 ? 1.0f : 0.0f);
    return InsertAfter(cell, Instruction::ConditionalSelect, dest, {present, source, fallback});
}

} // namespace Shader::Translation::Transforms
