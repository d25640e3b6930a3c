/*
 * Walks the operations of the function's blocks, works out the indices that are known at
 * translation time and removes accesses that point past their declared arrays. Run hands an
 * operation to FindOutOfBounds, which picks the array length by storage kind and has ValueOf fold
 * the index. A finding then goes to LeaveOut, which logs it, zeroes the destinations and deletes
 * the node. Declared sizes come from the resource manager's properties and the shader definitions,
 * so those must be filled in before this runs.
 */
#include "Graphics.Shader/Translation/Transforms/ConstantIndexBounds.h"

#include "Common/EnumFlags.h"
#include "Common/StringFormat.h"
#include "Graphics.Shader/IGpuAccessor.h"
#include "Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Graphics.Shader/IntermediateRepresentation/InstructionExtensions.h"
#include "Graphics.Shader/IntermediateRepresentation/IoVariable.h"
#include "Graphics.Shader/IntermediateRepresentation/NodeCell.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Graphics.Shader/StructuredIr/ShaderProperties.h"
#include "Graphics.Shader/Translation/Optimizations/Utils.h"
#include "Graphics.Shader/Translation/ResourceManager.h"
#include "Graphics.Shader/Translation/ShaderDefinitions.h"
#include "Graphics.Shader/Translation/TransformContext.h"
#include "Graphics.Shader/Translation/Transforms/NodeInserter.h"

#include <vector>

namespace Shader::Translation::Transforms {

using IR::Instruction;
using IR::IoVariable;
using IR::NodeCell;
using IR::Operand;
using IR::OperandType;
using IR::Operation;
using IR::StorageKind;

namespace {

// The inputs that both generators declare with one element per vertex of the input primitive
// in these stages; the vertex is then the first index of every access.
bool IsPerVertexInput(ShaderStage stage, IoVariable variable) {
    if (stage != ShaderStage::TessellationControl && stage != ShaderStage::TessellationEvaluation &&
        stage != ShaderStage::Geometry) {
        return false;
    }
    return variable == IoVariable::UserDefined || IR::IsPerVertexBuiltIn(variable);
}

// Sources before this one address the storage; the ones from here on are values.
std::int32_t AddressEnd(const Operation& operation) {
    const Instruction inst = operation.Inst() & Instruction::Mask;
    // A shared-memory store with the sources id, word and value has a count of 3 and an end of 2,
    // so position 1 is the last one that can be tested as an index.
    std::int32_t end = operation.SourcesCount();
    if (inst == Instruction::Store || IR::InstructionExtensions::IsAtomic(inst)) {
        end--;
    }
    // Compare-and-swap carries a comparand as well as the new value, so one more source is cut
    // off.
    if (inst == Instruction::AtomicCompareAndSwap) {
        end--;
    }
    // The last two sources are the offset, not part of the address.
    if (inst == Instruction::InterpolateAtOffset) {
        end -= 2;
    }
    return end;
}

bool IsConstant(const Operand* operand) {
    return operand != nullptr && operand->Type() == OperandType::Constant;
}

// Integer steps of address arithmetic that the optimizer leaves alone when one side is undefined.
constexpr int ValueDepth = 8;

// The value of an index operand when it follows from constants and undefined values alone. Both
// generators print an undefined value as 0, so such an index is a constant in either output (and
// a GLSL compiler folds it as one); the depth bounds the walk.
std::optional<std::uint32_t> ValueOf(const Operand* operand, int depth) {
    if (operand == nullptr) {
        return std::nullopt;
    }
    // Constants and undefined values are settled before the depth is looked at, so a leaf reached
    // with depth 0 still counts.
    if (operand->Type() == OperandType::Constant) {
        return static_cast<std::uint32_t>(operand->Value());
    }
    if (operand->Type() == OperandType::Undefined) {
        return 0u;
    }
    // A local is followed to the node that assigns it. One without such a node, or reached with no
    // depth left, is unknown, and so is the whole expression above it.
    if (depth == 0 || operand->Type() != OperandType::LocalVariable || operand->AsgOp() == nullptr) {
        return std::nullopt;
    }
    const Operation* operation = operand->AsgOp()->AsOperation();
    if (operation == nullptr || operation->DestsCount() != 1 || operation->SourcesCount() < 1) {
        return std::nullopt;
    }
    const std::optional<std::uint32_t> a = ValueOf(operation->GetSource(0), depth - 1);
    if (!a) {
        return std::nullopt;
    }
    // The instruction is compared with its type flags still on, so a float add (Add | FP32)
    // matches no case and stays unknown. Masking here would fold float bits as integers.
    const Instruction inst = operation->Inst();
    if (operation->SourcesCount() == 1) {
        switch (inst) {
        case Instruction::Copy:
            return *a;
        case Instruction::BitwiseNot:
            return ~*a;
        case Instruction::Negate:
            // Unsigned arithmetic wraps as 32-bit shader integers do: negating 1 gives 0xFFFFFFFF,
            // which then counts as a very large index.
            return 0u - *a;
        default:
            return std::nullopt;
        }
    }
    if (operation->SourcesCount() != 2) {
        return std::nullopt;
    }
    const std::optional<std::uint32_t> b = ValueOf(operation->GetSource(1), depth - 1);
    if (!b) {
        return std::nullopt;
    }
    switch (inst) {
    case Instruction::Add:
        return *a + *b;
    case Instruction::Subtract:
        return *a - *b;
    case Instruction::Multiply:
        return *a * *b;
    case Instruction::BitwiseAnd:
        return *a & *b;
    case Instruction::BitwiseOr:
        return *a | *b;
    case Instruction::BitwiseExclusiveOr:
        return *a ^ *b;
    case Instruction::ShiftLeft:
        // A C++ shift by 32 or more is undefined, so only the low five bits count: a shift of 33
        // moves by 1.
        return *a << (*b & 31u);
    case Instruction::ShiftRightU32:
        return *a >> (*b & 31u);
    case Instruction::ShiftRightS32: {
        const std::uint32_t shift = *b & 31u;
        // Fills the vacated top bits with the sign. For 0x80000000 shifted by 4 the mask is
        // 0xF0000000 and the result 0xF8000000.
        const std::uint32_t sign = (*a & 0x80000000u) != 0 && shift != 0 ? ~(0xFFFFFFFFu >> shift) : 0u;
        return (*a >> shift) | sign;
    }
    default:
        return std::nullopt;
    }
}

} // namespace

void ConstantIndexBounds::Run(TransformContext& context) {
    for (IR::BasicBlock* block : context.Blocks) {
        NodeCell* next = nullptr;
        for (NodeCell* cell = block->Operations().First(); cell != nullptr; cell = next) {
            // The successor is read first because LeaveOut deletes this cell. The copies it
            // inserts go in front of the cell, so the walk doesn't visit them.
            next = cell->Next();
            Operation* operation = cell->Value()->AsOperation();
            if (operation == nullptr) {
                continue;
            }
            if (std::optional<Finding> finding = FindOutOfBounds(context, *operation)) {
                LeaveOut(context, cell, operation, *finding);
            }
        }
    }
}

// Returns the first index found beyond its array, or nothing when the access is in range, can't be
// decided or is of a kind that isn't checked. The operation isn't changed.
std::optional<ConstantIndexBounds::Finding> ConstantIndexBounds::FindOutOfBounds(const TransformContext& context,
                                                                                 const Operation& operation) {
    const Instruction inst = operation.Inst() & Instruction::Mask;
    if (inst != Instruction::Load && inst != Instruction::Store && inst != Instruction::InterpolateAtCentroid &&
        inst != Instruction::InterpolateAtOffset && !IR::InstructionExtensions::IsAtomic(inst)) {
        return std::nullopt;
    }
    const std::int32_t end = AddressEnd(operation);
    // Source 0 names the memory, the buffer binding or the input/output variable. Unless it is
    // constant, no declaration can be looked up.
    if (end < 1 || !IsConstant(operation.GetSource(0))) {
        return std::nullopt;
    }
    const std::int32_t first = operation.GetSource(0)->Value();
    // The constant index at the position when it lies beyond the length.
    auto beyond = [&](std::int32_t position, std::int64_t length) -> std::optional<std::uint32_t> {
        // Positions from end on hold values: without this test a stored constant such as 500 could
        // be taken for an index. A length of 0 or less gives no bound to test against.
        if (position >= end || length <= 0) {
            return std::nullopt;
        }
        const std::optional<std::uint32_t> index = ValueOf(operation.GetSource(position), ValueDepth);
        // With a length of 16, index 15 passes and 16 is reported. The comparison is unsigned,
        // which makes an index of -1 count as 0xFFFFFFFF.
        if (!index || *index < static_cast<std::uint64_t>(length)) {
            return std::nullopt;
        }
        return index;
    };

    const StructuredIr::ShaderProperties& properties = context.ResourceManager.Properties();
    const StorageKind kind = operation.StorageKind();
    switch (kind) {
    case StorageKind::LocalMemory:
    case StorageKind::SharedMemory:
    case StorageKind::SharedMemory8:
    case StorageKind::SharedMemory16: {
        const bool local = kind == StorageKind::LocalMemory;
        const auto* memory = (local ? properties.LocalMemories() : properties.SharedMemories()).find(first);
        // Memory that isn't an array is addressed by its id alone and has no index to test.
        if (memory == nullptr || !Common::HasFlag(memory->Type, AggregateType::Array)) {
            return std::nullopt;
        }
        const char* array = local ? "Local memory" : "Shared memory";
        // An array of 4 words holds bytes 0 to 15, so byte index 16 is the first one reported. The
        // length is widened to 64 bits before it is multiplied by 4, so a large one can't
        // overflow.
        if (kind == StorageKind::SharedMemory8 || kind == StorageKind::SharedMemory16) {
            // Small stores address bytes; the word that holds the byte is what must exist.
            if (auto index = beyond(1, std::int64_t{memory->ArrayLength} * 4)) {
                return Finding{array, "byte", *index};
            }
            return std::nullopt;
        }
        if (auto index = beyond(1, memory->ArrayLength)) {
            return Finding{array, "word", *index};
        }
        return std::nullopt;
    }
    case StorageKind::ConstantBuffer: {
        const auto* buffer = properties.ConstantBuffers().find(first);
        // The sources start with binding, field and element. The field has to be constant because
        // it selects the declaration that the length comes from.
        if (buffer == nullptr || end < 2 || !IsConstant(operation.GetSource(1))) {
            return std::nullopt;
        }
        const auto& fields = buffer->Type.Fields();
        const std::int32_t fieldIndex = operation.GetSource(1)->Value();
        // Guards the lookup below: a field number outside the structure leaves the access
        // undecided.
        if (fieldIndex < 0 || static_cast<std::size_t>(fieldIndex) >= fields.size()) {
            return std::nullopt;
        }
        const auto& field = fields[static_cast<std::size_t>(fieldIndex)];
        if (!Common::HasFlag(field.Type, AggregateType::Array)) {
            return std::nullopt;
        }
        if (auto index = beyond(2, field.ArrayLength)) {
            // Only the wording of the log depends on this: an array of vectors is counted in
            // vectors, one of scalars in elements.
            const bool vector = (field.Type & AggregateType::ElementCountMask) != static_cast<AggregateType>(0);
            return Finding{"Constant buffer " + buffer->Name, vector ? "vector" : "element", *index};
        }
        return std::nullopt;
    }
    case StorageKind::Input:
    case StorageKind::InputPerPatch:
    case StorageKind::Output:
    case StorageKind::OutputPerPatch: {
        const ShaderDefinitions& definitions = context.Definitions;
        const auto variable = static_cast<IoVariable>(first);
        const bool isOutput = kind == StorageKind::Output || kind == StorageKind::OutputPerPatch;
        const bool isPerPatch = kind == StorageKind::InputPerPatch || kind == StorageKind::OutputPerPatch;
        const bool perLocation = definitions.HasPerLocationInputOrOutput(variable, isOutput, isPerPatch);
        auto finding = [&](const char* unit, std::uint32_t index) {
            return Finding{IR::ToString(variable) + (isOutput ? " output" : " input"), unit, index};
        };
        // A variable declared per location has its location in source 1, which pushes the next
        // index to source 2. In a geometry shader with triangle input, a per-location user input
        // read at vertex 3 is therefore caught at position 2.
        std::int32_t position = perLocation ? 2 : 1;
        if (!isPerPatch && !isOutput && IsPerVertexInput(definitions.Stage(), variable)) {
            if (auto index = beyond(position, definitions.InputVertexCount())) {
                return finding("vertex", *index);
            }
            // The vertex is in range or unknown here, so the check moves on to the index after it.
            position++;
        } else if (!isPerPatch && isOutput && definitions.Stage() == ShaderStage::TessellationControl) {
            // An invocation's own vertex, never a constant.
            position++;
        }
        // Only attributes declared as one array have a location index to test.
        if (variable == IoVariable::UserDefined && !isPerPatch && !perLocation) {
            if (auto index = beyond(position, ShaderDefinitions::IndexedAttributeCount)) {
                return finding("location", *index);
            }
        }
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// Keeps the data flow intact while removing the access: the destinations are assigned before the
// node goes, so later readers still find a definition.
void ConstantIndexBounds::LeaveOut(TransformContext& context, NodeCell* cell, Operation* operation,
                                   const Finding& finding) {
    const Instruction inst = operation->Inst() & Instruction::Mask;
    const char* effect = "reads 0.";
    if (inst == Instruction::Store) {
        effect = "is left out.";
    } else if (IR::InstructionExtensions::IsAtomic(inst)) {
        effect = "is left out; its result is 0.";
    }
    context.GpuAccessor.Log(finding.Array + " access at " + finding.Unit + " 0x" +
                            Common::StringFormat::Hex(finding.Index) + " is beyond the declared size and " + effect);

    // Whatever the access wrote into its destinations is 0 from here on.
    std::vector<Operand*> dests(operation->Dests().begin(), operation->Dests().end());
    // An access without destinations, such as a plain store, inserts nothing. The loop runs over a
    // copy of the list, so it doesn't depend on what the insertion does to the operation's own
    // destinations.
    for (Operand* dest : dests) {
        NodeInserter::BeforeInto(cell, Instruction::Copy, StorageKind::None, dest, {NodeInserter::Const(0)});
    }
    // Deletion comes last because the copies are placed relative to this cell.
    Optimizations::Utils::DeleteNode(cell, operation);
}

} // namespace Shader::Translation::Transforms
