/*
 * Turns bindless accesses whose handle is loaded from a table in a constant buffer into accesses
 * to a texture or image array of fixed length. RunPassOgl recognises one exact address computation
 * on slot 2, while RunPass takes loads from other slots too and may combine them with a word from
 * a second constant buffer. Both match first, then request a binding, turn the access into an
 * array access and put the computed index in source 0 before its uniformity is judged. An access
 * that does not match is skipped unchanged and stays bindless.
 */
#include "Graphics.Shader/Translation/Optimizations/BindlessToArray.h"

#include "Common/StringFormat.h"
#include "Graphics.Shader/IGpuAccessor.h"
#include "Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Graphics.Shader/IntermediateRepresentation/InstructionExtensions.h"
#include "Graphics.Shader/IntermediateRepresentation/IrArena.h"
#include "Graphics.Shader/IntermediateRepresentation/NodeCell.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Graphics.Shader/IntermediateRepresentation/TextureOperation.h"
#include "Graphics.Shader/StructuredIr/ShaderProperties.h"
#include "Graphics.Shader/Translation/Optimizations/Utils.h"
#include "Graphics.Shader/Translation/ResourceManager.h"

#include <cstdint>
#include <string>

namespace Shader::Translation::Optimizations {

using IR::BasicBlock;
using IR::Instruction;
using IR::IrArena;
using IR::NodeCell;
using IR::Operand;
using IR::OperandHelper;
using IR::OperandType;
using IR::Operation;
using IR::StorageKind;
using IR::TextureFlags;
using IR::TextureOperation;

namespace {

constexpr std::int32_t OglArrayLength = 4;
// RunPass caps its index at this length minus one, so table entries past the first 32 share the
// last element.
constexpr std::int32_t ArrayLength = 32;

// Null tells the passes to skip the node. At least one source is required because the handle is
// read from source 0.
TextureOperation* AsBindless(IR::INode* node) {
    TextureOperation* texOp = node->AsTextureOperation();
    if (texOp == nullptr || (texOp->Flags() & TextureFlags::Bindless) == TextureFlags::None ||
        texOp->SourcesCount() < 1) {
        return nullptr;
    }
    return texOp;
}

bool IsLocal(Operand* operand) {
    return operand != nullptr && operand->Type() == OperandType::LocalVariable;
}

// Operations inserted for one cell stay in the order of the calls, so a later one may use an
// earlier result.
Operand* InsertOp(NodeCell* cell, Instruction inst, std::initializer_list<Operand*> sources) {
    Operand* dest = OperandHelper::Local();
    cell->List()->AddBefore(cell, IrArena::New<Operation>(inst, dest, sources));
    return dest;
}

// A Load of a constant buffer by vector and element index (source 0 the buffer's binding,
// source 1 its only field); the slot of that buffer.
bool IsConstantBufferLoad(Operation* operation, ResourceManager& resourceManager, std::int32_t& slot) {
    // Set up front, so the caller's variable, declared without a value, is defined even when the
    // load is refused.
    slot = 0;
    if (operation == nullptr || operation->Inst() != Instruction::Load ||
        operation->StorageKind() != StorageKind::ConstantBuffer || operation->SourcesCount() != 4) {
        return false;
    }
    // The binding must be a constant so that it can be turned back into a slot. The remaining
    // sources, 2 and 3, are the vector and element index that the passes read after a match.
    Operand* binding = operation->GetSource(0);
    return binding->Type() == OperandType::Constant &&
           resourceManager.TryGetConstantBufferSlot(binding->Value(), slot) &&
           Utils::IsConstant(operation->GetSource(1), 0);
}

Operation* AssignedBy(Operand* operand, Instruction inst) {
    Operation* operation = Utils::AssigningOperation(operand);
    return operation != nullptr && operation->Inst() == inst ? operation : nullptr;
}

// The array index stays one value for all invocations only where it is uniform; otherwise the
// generators must pick the element of each invocation.
void MarkIndexUniformity(TextureOperation* texOp) {
    // Judges source 0, so the new index must already be in place; called earlier, this would look
    // at the handle instead.
    if (!Utils::IsUniform(texOp->GetSource(0))) {
        texOp->SetFlags(texOp->Flags() | TextureFlags::NonUniformIndex);
    }
}

// The least value an index computed from a register can take when the register's own part is not
// negative: the constants added on the way, through the shifts that turn bytes into vectors.
std::uint32_t LeastValue(Operand* operand, std::int32_t depth) {
    // Zero is the answer wherever no bound is known, and it leads to no message. The depth limit
    // ends the recursion on long or circular chains.
    if (operand == nullptr || depth == 0) {
        return 0;
    }
    if (operand->Type() == OperandType::Constant) {
        return static_cast<std::uint32_t>(operand->Value());
    }
    Operation* operation = Utils::AssigningOperation(operand);
    if (operation == nullptr || operation->SourcesCount() != 2 ||
        operation->GetSource(1)->Type() != OperandType::Constant) {
        return 0;
    }
    const auto amount = static_cast<std::uint32_t>(operation->GetSource(1)->Value());
    switch (operation->Inst()) {
    // For ((x + 0x100) >> 2) >> 2 with an unknown x, the sum is at least 256, the first shift
    // makes that 64 and the second 16, the least vector index.
    case Instruction::Add:
        // A negative constant could take the sum anywhere.
        return amount < 0x80000000u ? LeastValue(operation->GetSource(0), depth - 1) + amount : 0;
    case Instruction::ShiftRightU32:
        // Masking the amount keeps it below 32, since shifting a 32-bit value by 32 or more is
        // undefined in C++.
        return LeastValue(operation->GetSource(0), depth - 1) >> (amount & 31u);
    default:
        return 0;
    }
}

// A table entry past the array can only be capped to the last element: the host binds the first
// entries alone. Said where the constant part of the handle's offset already lies past them.
void NoteEntryPastArray(TextureOperation* texOp, Operand* vecIndex, ResourceManager& resourceManager,
                        IGpuAccessor& gpuAccessor) {
    // A vector holds two handles, hence the doubling, done in 64 bits so that a large index cannot
    // wrap below the limit. Vector 15 gives 30 and stays silent; vector 16 gives 32 and is
    // reported.
    const std::uint64_t least = std::uint64_t{LeastValue(vecIndex, 8)} * 2;
    if (least < static_cast<std::uint64_t>(ArrayLength)) {
        return;
    }
    const bool isImage = IR::InstructionExtensions::IsImage(texOp->Inst());
    const StructuredIr::ShaderProperties& properties = resourceManager.Properties();
    // The definition is looked up under the set and binding held by texOp, so this has to run
    // after TurnIntoArray. Without a definition the message carries an empty name.
    const auto* definition =
        (isImage ? properties.Images() : properties.Textures()).find(SetBindingPair(texOp->Set(), texOp->Binding()));
    const std::string array = std::string(isImage ? "Image array " : "Texture array ") +
                              (definition != nullptr ? definition->Name : std::string());
    gpuAccessor.Log(array + " access at element 0x" + Common::StringFormat::Hex(least) +
                    " is beyond the declared size and takes element 0x" +
                    Common::StringFormat::Hex(static_cast<std::uint32_t>(ArrayLength - 1)) + " instead.");
}

} // namespace

void BindlessToArray::RunPassOgl(BasicBlock* block, ResourceManager& resourceManager) {
    for (NodeCell* cell = block->Operations().First(); cell != nullptr; cell = cell->Next()) {
        TextureOperation* texOp = AsBindless(cell->Value());
        if (texOp == nullptr) {
            continue;
        }

        Operation* handleLoad = Utils::AssigningOperation(texOp->GetSource(0));
        std::int32_t slot;
        // The slot is compared after a successful match, when it has been filled in. It must be 2
        // because the binding request below names that slot outright.
        if (!IsConstantBufferLoad(handleLoad, resourceManager, slot) || slot != 2) {
            continue;
        }

        // The vector index is ((x + k) >> a) >> b: x is the byte offset into the table, k the
        // table's byte offset in the buffer.
        Operation* shift1 = AssignedBy(handleLoad->GetSource(2), Instruction::ShiftRightU32);
        // A break anywhere in this chain passes null along, so the single test on add covers the
        // three steps.
        Operation* shift2 =
            shift1 == nullptr ? nullptr : AssignedBy(Utils::SourceOrNull(shift1, 0), Instruction::ShiftRightU32);
        Operation* add = shift2 == nullptr ? nullptr : AssignedBy(Utils::SourceOrNull(shift2, 0), Instruction::Add);
        // The constant is accepted as the second source alone; a sum with the constant first is
        // skipped.
        if (add == nullptr || add->SourcesCount() != 2 || add->GetSource(1)->Type() != OperandType::Constant) {
            continue;
        }
        Operand* byteOffset = add->GetSource(0);
        std::int32_t addOffset = add->GetSource(1)->Value();

        Utils::SettleArrayAtomicFormat(texOp);
        // The binding request takes the table's start in words, so a byte offset of 0x40 becomes
        // word 16.
        SetBindingPair binding = resourceManager.GetTextureOrImageBinding(texOp->Inst(), texOp->Type(), texOp->Format(),
                                                                          texOp->Flags() & ~TextureFlags::Bindless, 2,
                                                                          addOffset / 4, OglArrayLength);
        texOp->TurnIntoArray(binding);

        // Every handle takes 8 bytes of the table.
        Operand* index = InsertOp(cell, Instruction::ShiftRightU32, {byteOffset, OperandHelper::Constant(3)});
        // The index leaves out the table's start, which the binding already accounts for: a byte
        // offset x of 16 selects element 2.
        texOp->SetSource(0, index);
        MarkIndexUniformity(texOp);
    }
}

void BindlessToArray::RunPass(BasicBlock* block, ResourceManager& resourceManager, IGpuAccessor& gpuAccessor) {
    for (NodeCell* cell = block->Operations().First(); cell != nullptr; cell = cell->Next()) {
        TextureOperation* texOp = AsBindless(cell->Value());
        if (texOp == nullptr) {
            continue;
        }

        Operand* handle = Utils::FindLastOperation(texOp->GetSource(0), block);
        Operation* handleOp = Utils::AssigningOperation(handle);
        if (handleOp == nullptr) {
            continue;
        }

        // The handle may be the table entry combined with a sampler word read elsewhere.
        Operand* secondaryCbuf = nullptr;
        // Either order is accepted as long as one half is a constant-buffer word and the other is
        // computed by an operation. If neither order fits, handleOp is still the OR, which the
        // load test below refuses.
        if (handleOp->Inst() == Instruction::BitwiseOr && handleOp->SourcesCount() == 2) {
            Operand* src0 = Utils::FindLastOperation(handleOp->GetSource(0), block);
            Operand* src1 = Utils::FindLastOperation(handleOp->GetSource(1), block);
            Operation* src0Op = Utils::AssigningOperation(src0);
            Operation* src1Op = Utils::AssigningOperation(src1);
            if (src0->Type() == OperandType::ConstantBuffer && src1Op != nullptr) {
                secondaryCbuf = src0;
                handleOp = src1Op;
            } else if (src0Op != nullptr && src1->Type() == OperandType::ConstantBuffer) {
                secondaryCbuf = src1;
                handleOp = src0Op;
            }
        }

        std::int32_t slot;
        if (!IsConstantBufferLoad(handleOp, resourceManager, slot)) {
            continue;
        }
        Operand* vecIndex = handleOp->GetSource(2);
        Operand* elemIndex = handleOp->GetSource(3);
        // Both indices have to be local variables; a load with a constant in either place is left
        // as it is.
        if (!IsLocal(vecIndex) || !IsLocal(elemIndex)) {
            continue;
        }

        std::uint32_t cbufSlot = static_cast<std::uint32_t>(slot);
        std::uint32_t handleWord = 0;
        if (secondaryCbuf != nullptr) {
            // The second slot is stored plus one in the upper half, so zero there means that no
            // second word exists. The table is addressed from word 0 of its buffer, which leaves
            // the low bits of handleWord clear. Table slot 2 with a second word 5 in slot 3 gives
            // 0x40002 and (5 << 14) | (1 << 28) = 0x10014000.
            cbufSlot |= static_cast<std::uint32_t>(secondaryCbuf->GetCbufSlot() + 1) << 16;
            handleWord = (static_cast<std::uint32_t>(secondaryCbuf->GetCbufOffset()) << 14) | (1u << 28);
        }

        // The binding request reads the format, so an atomic's format has to be settled first.
        Utils::SettleArrayAtomicFormat(texOp);
        SetBindingPair binding = resourceManager.GetTextureOrImageBinding(
            texOp->Inst(), texOp->Type(), texOp->Format(), texOp->Flags() & ~TextureFlags::Bindless,
            static_cast<std::int32_t>(cbufSlot), static_cast<std::int32_t>(handleWord), ArrayLength);
        texOp->TurnIntoArray(binding);

        // Handles take two words, so entry (v, e) of the vec4 array is handle v * 2 + e / 2.
        Operand* vecIndexShifted = InsertOp(cell, Instruction::ShiftLeft, {vecIndex, OperandHelper::Constant(1)});
        // Elements 0 and 1 belong to the first handle of a vector, 2 and 3 to the second. Vector 3
        // with element 2 gives 3 * 2 + 1 = 7.
        Operand* elemIndexShifted = InsertOp(cell, Instruction::ShiftRightU32, {elemIndex, OperandHelper::Constant(1)});
        Operand* index = InsertOp(cell, Instruction::Add, {vecIndexShifted, elemIndexShifted});
        // The minimum is unsigned, so an index with its top bit set also ends at 31 instead of
        // passing as a negative number.
        Operand* indexClamped =
            InsertOp(cell, Instruction::MinimumU32, {index, OperandHelper::Constant(ArrayLength - 1)});
        texOp->SetSource(0, indexClamped);
        MarkIndexUniformity(texOp);
        // Takes the vector index from before the cap, because LeastValue does not look through
        // MinimumU32 and would return 0 for the capped index.
        NoteEntryPastArray(texOp, vecIndex, resourceManager, gpuAccessor);
    }
}

} // namespace Shader::Translation::Optimizations
