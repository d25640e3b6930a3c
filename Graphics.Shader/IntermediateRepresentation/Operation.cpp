/*
 * Keeps an IR instruction's operand arrays in step with the links that lead from the operands back
 * to it. Constructors and editing members update both sides: a LocalVariable source gets the
 * operation in its use set, a LocalVariable destination gets it as its assigning node. The arrays
 * grow through Reserve, which takes new memory from IrArena. Members that replace the operand at
 * an index drop the old link before making the new one, so replacing an operand by itself leaves
 * it linked.
 */
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"

#include "Common/Exception.h"
#include "Graphics.Shader/IntermediateRepresentation/IrArena.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"

#include <algorithm>

namespace Shader::IR {

namespace {

bool IsLocal(const Operand* operand) {
    return operand != nullptr && operand->Type() == OperandType::LocalVariable;
}

// Callers run this before they change anything, so a null in the list leaves arrays, counts and
// use sets as they were.
void CheckNoNull(Operation::Operands operands, const char* parameter) {
    for (Operand* operand : operands) {
        if (operand == nullptr) {
            throw Common::ArgumentNullException(std::string("Value cannot be null. (Parameter '") + parameter + "')");
        }
    }
}

} // namespace

Operation::Operation(Operands sources) : Operation(NodeKind::Operation, sources) {}

Operation::Operation(NodeKind kind, Operands sources) : INode(kind) {
    InitSources(sources);
}

// The delegated constructor checks and links the sources first, so a null source throws before
// dest is touched.
Operation::Operation(Instruction inst, Operand* dest, Operands sources) : Operation(NodeKind::Operation, sources) {
    inst_ = inst;
    if (dest != nullptr) {
        dests_ = Reserve(nullptr, 0, destCapacity_, 1);
        dests_[0] = dest;
        destCount_ = 1;
        dest->SetAsgOp(this);
    }
}

Operation::Operation(Instruction inst, IR::StorageKind storageKind, Operand* dest, Operands sources)
    : Operation(inst, dest, sources) {
    storageKind_ = storageKind;
}

Operation::Operation(Instruction inst, std::int32_t index, Operands dests, Operands sources)
    : Operation(NodeKind::Operation, inst, index, dests, sources) {}

Operation::Operation(NodeKind kind, Instruction inst, std::int32_t index, Operands dests, Operands sources)
    : Operation(kind, sources) {
    inst_ = inst;
    index_ = index;
    InitDests(dests);
}

void Operation::InitSources(Operands sources) {
    CheckNoNull(sources, "sources");
    std::int32_t count = static_cast<std::int32_t>(sources.size());
    sources_ = Reserve(nullptr, 0, sourceCapacity_, count);
    std::copy(sources.begin(), sources.end(), sources_);
    sourceCount_ = count;
    for (Operand* source : sources) {
        AddUse(source);
    }
}

// Destinations skip the null check: a null entry keeps its slot, so the indexes of the later ones
// do not shift.
void Operation::InitDests(Operands dests) {
    std::int32_t count = static_cast<std::int32_t>(dests.size());
    dests_ = Reserve(nullptr, 0, destCapacity_, count);
    std::copy(dests.begin(), dests.end(), dests_);
    destCount_ = count;
    for (Operand* dest : dests) {
        if (IsLocal(dest)) {
            dest->SetAsgOp(this);
        }
    }
}

// Returns the same array while it is large enough, otherwise a new one holding the first count
// entries, so callers must store the result. Growth at least doubles: capacity 2 with 3 needed
// gives 4, with 7 needed gives 7. Callers that overwrite the contents pass count 0 to skip the
// copy.
Operand** Operation::Reserve(Operand** array, std::int32_t count, std::int32_t& capacity, std::int32_t needed) {
    if (needed <= capacity) {
        return array;
    }
    std::int32_t newCapacity = std::max(needed, capacity * 2);
    Operand** grown = IrArena::NewArray<Operand*>(static_cast<std::size_t>(newCapacity));
    if (count != 0) {
        std::copy(array, array + count, grown);
    }
    capacity = newCapacity;
    return grown;
}

void Operation::CheckIndex(std::int32_t index, std::int32_t count) {
    if (index < 0 || index >= count) {
        throw Common::IndexOutOfRangeException();
    }
}

void Operation::AddUse(Operand* operand) {
    if (IsLocal(operand)) {
        operand->UseOps().Add(this);
    }
}

void Operation::RemoveUse(Operand* operand) {
    if (IsLocal(operand)) {
        operand->UseOps().Remove(this);
    }
}

void Operation::SetDest(Operand* value) {
    if (value == nullptr) {
        destCount_ = 0;
        return;
    }
    dests_ = Reserve(dests_, 0, destCapacity_, 1);
    dests_[0] = value;
    destCount_ = 1;
    if (IsLocal(value)) {
        value->SetAsgOp(this);
    }
}

Operand* Operation::GetDest(std::int32_t index) const {
    CheckIndex(index, destCount_);
    return dests_[index];
}

Operand* Operation::GetSource(std::int32_t index) const {
    CheckIndex(index, sourceCount_);
    return sources_[index];
}

void Operation::SetDest(std::int32_t index, Operand* value) {
    CheckIndex(index, destCount_);
    Operand* old = dests_[index];
    // Unlinking comes first: if value is the operand already in the slot, the reverse order would
    // end with its assigning node null.
    if (IsLocal(old)) {
        old->SetAsgOp(nullptr);
    }
    if (IsLocal(value)) {
        value->SetAsgOp(this);
    }
    dests_[index] = value;
}

void Operation::SetSource(std::int32_t index, Operand* source) {
    CheckIndex(index, sourceCount_);
    // The old use goes before the new one is added, so setting the operand already in the slot
    // keeps it registered. A null source is accepted and registers nothing, which RemoveSource
    // relies on.
    RemoveUse(sources_[index]);
    AddUse(source);
    sources_[index] = source;
}

void Operation::AppendDests(Operands dests) {
    std::int32_t count = static_cast<std::int32_t>(dests.size());
    dests_ = Reserve(dests_, destCount_, destCapacity_, destCount_ + count);
    std::copy(dests.begin(), dests.end(), dests_ + destCount_);
    destCount_ += count;
    for (Operand* dest : dests) {
        if (IsLocal(dest)) {
            dest->SetAsgOp(this);
        }
    }
}

void Operation::AppendSources(Operands sources) {
    CheckNoNull(sources, "sources");
    std::int32_t count = static_cast<std::int32_t>(sources.size());
    sources_ = Reserve(sources_, sourceCount_, sourceCapacity_, sourceCount_ + count);
    std::copy(sources.begin(), sources.end(), sources_ + sourceCount_);
    sourceCount_ += count;
    for (Operand* source : sources) {
        AddUse(source);
    }
}

void Operation::InsertSource(std::int32_t index, Operand* source) {
    if (index < 0 || index > sourceCount_) {
        throw Common::ArgumentException("The insertion index " + std::to_string(index) + " lies outside the " +
                                        std::to_string(sourceCount_) + " sources. (Parameter 'index')");
    }
    sources_ = Reserve(sources_, sourceCount_, sourceCapacity_, sourceCount_ + 1);
    // Shifts the tail up by one, last entry first, because the ranges overlap: with sources a, b,
    // c and index 1, c moves to slot 3, then b to slot 2, which frees slot 1. A forward copy would
    // write b over c before c had moved.
    std::copy_backward(sources_ + index, sources_ + sourceCount_, sources_ + sourceCount_ + 1);
    sources_[index] = source;
    sourceCount_++;
    AddUse(source);
}

void Operation::RemoveSource(std::int32_t index) {
    // Checks the index and drops the use, so the copy below only has to close the gap; the vacated
    // last slot then falls outside the count.
    SetSource(index, nullptr);
    std::copy(sources_ + index + 1, sources_ + sourceCount_, sources_ + index);
    sourceCount_--;
}

void Operation::TurnInto(Instruction inst, Operand* source) {
    if (source == nullptr) {
        throw Common::ArgumentNullException("Value cannot be null. (Parameter 'source')");
    }
    inst_ = inst;
    // The old uses go before the new one is added, because source may be one of the present
    // sources and must end up registered.
    for (std::int32_t i = 0; i < sourceCount_; i++) {
        RemoveUse(sources_[i]);
    }
    sources_ = Reserve(sources_, 0, sourceCapacity_, 1);
    sources_[0] = source;
    sourceCount_ = 1;
    AddUse(source);
}

void Operation::TurnDoubleIntoFloat() noexcept {
    // Here the type is a flag beside the base instruction: Mask keeps the base, and FP32 takes the
    // place of the dropped type.
    if ((inst_ & Instruction::FP64) != static_cast<Instruction>(0)) {
        inst_ = (inst_ & Instruction::Mask) | Instruction::FP32;
        return;
    }
    // Conversions name their types in the instruction itself, so they are matched one by one.
    // Between the two float widths nothing is left to convert, hence Copy; an instruction not
    // listed stays as it is.
    switch (inst_) {
    case Instruction::ConvertFP32ToFP64:
    case Instruction::ConvertFP64ToFP32:
        inst_ = Instruction::Copy;
        break;
    case Instruction::ConvertFP64ToS32:
        inst_ = Instruction::ConvertFP32ToS32;
        break;
    case Instruction::ConvertFP64ToU32:
        inst_ = Instruction::ConvertFP32ToU32;
        break;
    case Instruction::ConvertS32ToFP64:
        inst_ = Instruction::ConvertS32ToFP32;
        break;
    case Instruction::ConvertU32ToFP64:
        inst_ = Instruction::ConvertU32ToFP32;
        break;
    case Instruction::ConvertFP64ToS64:
        inst_ = Instruction::ConvertFP32ToS64;
        break;
    case Instruction::ConvertFP64ToU64:
        inst_ = Instruction::ConvertFP32ToU64;
        break;
    case Instruction::ConvertS64ToFP64:
        inst_ = Instruction::ConvertS64ToFP32;
        break;
    case Instruction::ConvertU64ToFP64:
        inst_ = Instruction::ConvertU64ToFP32;
        break;
    default:
        break;
    }
}

} // namespace Shader::IR
