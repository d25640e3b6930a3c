/*
 * Rewrites a geometry shader's emits, primitive ends and input loads into buffer accesses and id
 * arithmetic, so that it can run as a compute shader. The global id carries the position: x is the
 * primitive within the instance, y the instance and z the geometry invocation. An invocation
 * writes to its own range of the index and vertex output buffers, found by GenerateBaseOffset, and
 * two counters in local memory track how much of it is used. RunPass inserts the replacement in
 * front of the node and passes its last cell to FinishNode.
 */
#include "Graphics.Shader/Translation/Transforms/GeometryToCompute.h"

#include "Common/EnumFlags.h"
#include "Common/Exception.h"
#include "Graphics.Shader/IGpuAccessor.h"
#include "Graphics.Shader/IntermediateRepresentation/IoVariable.h"
#include "Graphics.Shader/IntermediateRepresentation/NodeCell.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"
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
using IR::NodeCell;
using IR::Operand;
using IR::OperandHelper;
using IR::Operation;
using IR::StorageKind;

namespace {

Operand* Const(std::int32_t value) {
    return NodeInserter::Const(value);
}

// The component is 0 for x, 1 for y and 2 for z, and the load is placed in front of the node.
Operand* LoadGlobalId(NodeCell* node, std::int32_t component) {
    Operand* globalId = Const(static_cast<std::int32_t>(IoVariable::GlobalId));
    Operand* componentOperand = Const(component);
    return NodeInserter::Before(node, Instruction::Load, StorageKind::Input, {globalId, componentOperand});
}

// "vb_info" vertex_counts.x: the vertices (here primitives) of one instance.
Operand* LoadVertexCount(const ResourceManager& resourceManager, NodeCell* node) {
    Operand* binding = Const(resourceManager.Reservations().VertexInfoConstantBufferBinding());
    Operand* field = Const(VertexInfoBuffer::VertexCountsField);
    Operand* element = Const(0);
    return NodeInserter::Before(node, Instruction::Load, StorageKind::ConstantBuffer, {binding, field, element});
}

// A store has no result, hence the null destination. The inserted cell is returned so that the
// callers can report it as their last one.
NodeCell* StoreStorageBuffer(NodeCell* node, std::int32_t binding, Operand* element, Operand* value) {
    Operand* bindingOperand = Const(binding);
    Operand* field = Const(0);
    return NodeInserter::BeforeInto(node, Instruction::Store, StorageKind::StorageBuffer, nullptr,
                                    {bindingOperand, field, element, value});
}

} // namespace

// The stage isn't tested here, so RunPass has to turn away nodes of other stages itself.
bool GeometryToCompute::IsEnabled(IGpuAccessor& /*gpuAccessor*/, ShaderStage /*stage*/,
                                  TargetLanguage /*targetLanguage*/, FeatureFlags usedFeatures) {
    return Common::HasFlag(usedFeatures, FeatureFlags::VtgAsCompute);
}

NodeCell* GeometryToCompute::RunPass(TransformContext& context, NodeCell* node) {
    if (context.Stage != ShaderStage::Geometry) {
        return node;
    }

    Operation* operation = node->Value()->AsOperation();
    ResourceManager& resourceManager = context.ResourceManager;

    // The last cell inserted for the operation; null when it stays.
    NodeCell* last = nullptr;

    if (operation->Inst() == Instruction::EmitVertex) {
        last = GenerateEmitVertex(context.Definitions, resourceManager, node);
    } else if (operation->Inst() == Instruction::EndPrimitive) {
        last = GenerateEndPrimitive(context.Definitions, resourceManager, node);
    } else if (operation->Inst() == Instruction::Load && operation->StorageKind() == StorageKind::Input) {
        const auto variable = static_cast<IoVariable>(operation->GetSource(0)->Value());
        std::int32_t offset;
        // The offset starts uninitialised and is used only in the branch where this call succeeds.
        if (VtgAsCompute::TryGetOffset(resourceManager, operation, StorageKind::Input, offset)) {
            // A user attribute has its location in source 1 and the vertex in source 2; a built-in
            // has the vertex in source 1.
            Operand* vertexInPrimitive = operation->GetSource(variable == IoVariable::UserDefined ? 2 : 1);
            Operand* element = GenerateVertexOffset(resourceManager, node, offset, vertexInPrimitive);
            Operand* binding = Const(resourceManager.Reservations().VertexOutputStorageBufferBinding());
            Operand* field = Const(0);
            // The original destination is passed on, so later readers of the input get the buffer
            // value without being changed.
            last = NodeInserter::BeforeInto(node, Instruction::Load, StorageKind::StorageBuffer, operation->Dest(),
                                            {binding, field, element});
        } else {
            switch (variable) {
            case IoVariable::InvocationId:
                last = GenerateInvocationId(node, operation->Dest());
                break;
            case IoVariable::PrimitiveId:
                last = GeneratePrimitiveId(resourceManager, node, operation->Dest());
                break;
            default:
                // Inputs that count as compute inputs stay as loads: last remains null and nothing
                // is logged.
                if (!VtgAsCompute::IsComputeInput(variable)) {
                    VtgAsCompute::LogInvalid(context.GpuAccessor, "input", variable);
                }
                break;
            }
        }
    }
    return VtgAsCompute::FinishNode(resourceManager, context.GpuAccessor, node, operation, last);
}

// Adds one vertex: its number goes into the next index slot and its data into the matching range
// of the vertex buffer. The cells land in front of the node in the order they are created, so a
// value has to be built before the cell that uses it.
NodeCell* GeometryToCompute::GenerateEmitVertex(const ShaderDefinitions& definitions, ResourceManager& resourceManager,
                                                NodeCell* node) {
    const ResourceReservations& reservations = resourceManager.Reservations();
    const std::int32_t threads = definitions.ThreadsPerInputPrimitive();
    const auto threadsCount = static_cast<std::uint32_t>(threads);

    // The counter's old value is the vertex's number within this invocation, so a counter at 0
    // gives the first emit vertex 0.
    Operand* vertexIndex = IncrementLocalMemory(node, resourceManager.LocalGeometryOutputVertexCountMemoryId());
    // The stride covers all invocations of one input primitive: at most 4 vertices and 2
    // invocations give 8.
    const std::uint32_t vertexStride = static_cast<std::uint32_t>(definitions.MaxOutputVertices()) * threadsCount;
    Operand* vertexBase = GenerateBaseOffset(resourceManager, node, vertexStride, threads);
    Operand* vertex = NodeInserter::Before(node, Instruction::Add, {vertexBase, vertexIndex});

    // Indices have a counter of their own because EndPrimitive uses up a slot without adding a
    // vertex. After three emits and one EndPrimitive, the next emit writes vertex 3 into slot 4 of
    // the range.
    Operand* indexCount = IncrementLocalMemory(node, resourceManager.LocalGeometryOutputIndexCountMemoryId());
    const std::uint32_t indexStride =
        static_cast<std::uint32_t>(definitions.GetGeometryOutputIndexBufferStridePerInstance()) * threadsCount;
    Operand* indexBase = GenerateBaseOffset(resourceManager, node, indexStride, threads);
    Operand* indexSlot = NodeInserter::Before(node, Instruction::Add, {indexBase, indexCount});

    NodeCell* last =
        StoreStorageBuffer(node, reservations.GeometryIndexOutputStorageBufferBinding(), indexSlot, vertex);

    // Append the whole current output vertex to the vertex's range of the output buffer.
    const std::int32_t outputSize = reservations.OutputSizePerInvocation();
    Operand* outputSizeOperand = Const(outputSize);
    // With an output size of 8, vertex 28 takes elements 224 to 231.
    Operand* base = NodeInserter::Before(node, Instruction::Multiply, {vertex, outputSizeOperand});
    for (std::int32_t offset = 0; offset < outputSize; offset++) {
        // The first element sits at the base itself, so no add of 0 is inserted.
        Operand* element = base;
        if (offset > 0) {
            Operand* offsetOperand = Const(offset);
            element = NodeInserter::Before(node, Instruction::Add, {base, offsetOperand});
        }
        Operand* memoryId = Const(resourceManager.LocalVertexDataMemoryId());
        Operand* memoryOffset = Const(offset);
        Operand* value =
            NodeInserter::Before(node, Instruction::Load, StorageKind::LocalMemory, {memoryId, memoryOffset});
        last = StoreStorageBuffer(node, reservations.GeometryVertexOutputStorageBufferBinding(), element, value);
    }

    // Without outputs the index store is the last thing inserted: the walk must go on from a cell
    // that stays in the block.
    return last;
}

// Appends a restart marker to the index range and leaves the vertex counter alone. The stride must
// be worked out just as in GenerateEmitVertex, or the marker would land outside the range that the
// emits fill.
NodeCell* GeometryToCompute::GenerateEndPrimitive(const ShaderDefinitions& definitions,
                                                  ResourceManager& resourceManager, NodeCell* node) {
    const std::int32_t threads = definitions.ThreadsPerInputPrimitive();
    Operand* indexCount = IncrementLocalMemory(node, resourceManager.LocalGeometryOutputIndexCountMemoryId());
    const std::uint32_t indexStride =
        static_cast<std::uint32_t>(definitions.GetGeometryOutputIndexBufferStridePerInstance()) *
        static_cast<std::uint32_t>(threads);
    Operand* indexBase = GenerateBaseOffset(resourceManager, node, indexStride, threads);
    Operand* indexSlot = NodeInserter::Before(node, Instruction::Add, {indexBase, indexCount});
    // The primitive restart index.
    Operand* restart = Const(-1);
    return StoreStorageBuffer(node, resourceManager.Reservations().GeometryIndexOutputStorageBufferBinding(), indexSlot,
                              restart);
}

// Returns the first slot of the current invocation's range: primitive id * stride + invocation id
// * (stride / invocations). With a stride of 8 and 2 invocations, primitive 3 and invocation 1
// start at 24 + 4 = 28.
Operand* GeometryToCompute::GenerateBaseOffset(ResourceManager& resourceManager, NodeCell* node, std::uint32_t stride,
                                               std::int32_t threadsPerInputPrimitive) {
    if (threadsPerInputPrimitive == 0) {
        // A header with no invocations leaves nothing to split the primitive's slots among.
        throw Common::DivideByZeroException();
    }
    // The callers build the stride as a multiple of the invocation count, so the division leaves
    // no remainder as long as that product fits in 32 bits.
    const std::uint32_t invocationStride = stride / static_cast<std::uint32_t>(threadsPerInputPrimitive);

    // The id generators write into a given destination so that they can also replace a shader's
    // own load; here they get fresh locals.
    Operand* primitiveId = OperandHelper::Local();
    GeneratePrimitiveId(resourceManager, node, primitiveId);
    Operand* invocationId = OperandHelper::Local();
    GenerateInvocationId(node, invocationId);

    Operand* strideOperand = Const(static_cast<std::int32_t>(stride));
    Operand* primitiveStart = NodeInserter::Before(node, Instruction::Multiply, {primitiveId, strideOperand});
    Operand* invocationStrideOperand = Const(static_cast<std::int32_t>(invocationStride));
    Operand* invocationStart =
        NodeInserter::Before(node, Instruction::Multiply, {invocationId, invocationStrideOperand});
    return NodeInserter::Before(node, Instruction::Add, {primitiveStart, invocationStart});
}

// Inserts a load, an add and a store, and returns the value from before the add. No atomic is
// needed, as local memory belongs to one invocation. The counter isn't initialised here and has to
// begin at 0 for a range to fill from its start.
Operand* GeometryToCompute::IncrementLocalMemory(NodeCell* node, std::int32_t memoryId) {
    Operand* id = Const(memoryId);
    Operand* oldValue = NodeInserter::Before(node, Instruction::Load, StorageKind::LocalMemory, {id});
    Operand* one = Const(1);
    Operand* newValue = NodeInserter::Before(node, Instruction::Add, {oldValue, one});
    Operand* storeId = Const(memoryId);
    NodeInserter::BeforeInto(node, Instruction::Store, StorageKind::LocalMemory, nullptr, {storeId, newValue});
    return oldValue;
}

// Turns a vertex of the input primitive into an element of the vertex data. The remap memory gives
// the vertex within the instance, which is then moved on by whole instances. With instance 1, a
// count of 10, a remapped vertex 4, an input size of 8 and an element offset of 2, the result is
// (10 + 4) * 8 + 2 = 114. The remap memory must be filled before this load runs.
Operand* GeometryToCompute::GenerateVertexOffset(ResourceManager& resourceManager, NodeCell* node,
                                                 std::int32_t elementOffset, Operand* vertexInPrimitive) {
    Operand* vertexCount = LoadVertexCount(resourceManager, node);
    Operand* remapId = Const(resourceManager.LocalTopologyRemapMemoryId());
    Operand* vertexInInstance =
        NodeInserter::Before(node, Instruction::Load, StorageKind::LocalMemory, {remapId, vertexInPrimitive});
    Operand* instance = LoadGlobalId(node, 1);
    Operand* instanceStart = NodeInserter::Before(node, Instruction::Multiply, {instance, vertexCount});
    Operand* vertex = NodeInserter::Before(node, Instruction::Add, {instanceStart, vertexInInstance});
    Operand* inputSize = Const(resourceManager.Reservations().InputSizePerInvocation());
    Operand* offset = NodeInserter::Before(node, Instruction::Multiply, {vertex, inputSize});
    if (elementOffset != 0) {
        Operand* elementOffsetOperand = Const(elementOffset);
        offset = NodeInserter::Before(node, Instruction::Add, {offset, elementOffsetOperand});
    }
    return offset;
}

// Numbers primitives across instances as y * count + x: with a count of 10, instance 2 and
// primitive 3 give 23. The add writes straight into dest and is the last cell inserted, which
// RunPass relies on.
NodeCell* GeometryToCompute::GeneratePrimitiveId(ResourceManager& resourceManager, NodeCell* node, Operand* dest) {
    Operand* instance = LoadGlobalId(node, 1);
    Operand* vertexCount = LoadVertexCount(resourceManager, node);
    Operand* instanceStart = NodeInserter::Before(node, Instruction::Multiply, {instance, vertexCount});
    Operand* primitive = LoadGlobalId(node, 0);
    return NodeInserter::BeforeInto(node, Instruction::Add, StorageKind::None, dest, {instanceStart, primitive});
}

// The z dimension of the dispatch stands for the invocations, so the id is a single load of
// component 2 into dest.
NodeCell* GeometryToCompute::GenerateInvocationId(NodeCell* node, Operand* dest) {
    Operand* globalId = Const(static_cast<std::int32_t>(IoVariable::GlobalId));
    Operand* component = Const(2);
    return NodeInserter::BeforeInto(node, Instruction::Load, StorageKind::Input, dest, {globalId, component});
}

} // namespace Shader::Translation::Transforms
