/*
 * Implements the SSA phi: a fixed destination and a growing array of block and operand pairs.
 * LocalVariable operands are linked back to the phi, through their use sets as sources and through
 * the assigning node as destination, and replacing a source moves that link. The pairs live in
 * arena storage, so the phi itself hands an outgrown array back.
 */
#include "Graphics.Shader/IntermediateRepresentation/PhiNode.h"

#include "Common/Exception.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/UseSet.h"

#include <algorithm>

namespace Shader::IR {

namespace {

bool IsLocal(const Operand* operand) {
    return operand != nullptr && operand->Type() == OperandType::LocalVariable;
}

} // namespace

PhiNode::PhiNode(Operand* dest) : INode(NodeKind::Phi), dest_(nullptr) {
    if (dest == nullptr) {
        throw Common::ArgumentNullException("Value cannot be null. (Parameter 'dest')");
    }
    // Links an operand of any kind, whereas AssignDest does so for a LocalVariable only.
    dest->SetAsgOp(this);
    dest_ = AssignDest(dest);
}

Operand* PhiNode::AssignDest(Operand* operand) noexcept {
    if (IsLocal(operand)) {
        operand->SetAsgOp(this);
    }
    return operand;
}

bool PhiNode::HasSourceBlock(BasicBlock* block) const noexcept {
    for (const PhiSource& source : Sources()) {
        if (source.Block == block) {
            return true;
        }
    }
    return false;
}

void PhiNode::AddSource(BasicBlock* block, Operand* operand) {
    // Tested before the null check, so a repeated block returns quietly even with a null operand,
    // and no use is registered for an operand that is not stored.
    if (HasSourceBlock(block)) {
        return;
    }
    if (operand == nullptr) {
        throw Common::ArgumentNullException("Value cannot be null. (Parameter 'operand')");
    }
    if (IsLocal(operand)) {
        operand->UseOps().Add(this);
    }
    if (count_ == capacity_) {
        // The outgrown array goes back to the arena for the next phi that grows.
        std::uint32_t capacity = capacity_ == 0 ? 2 : capacity_ * 2;
        // Capacity runs 2, 4, 8 and so on: the third source moves two pairs into an array of four.
        // The old array is released only after the copy and before capacity_ changes, since its
        // size is computed from the old capacity.
        auto* grown =
            static_cast<PhiSource*>(IrArenaStorage::Allocate(sizeof(PhiSource) * capacity, alignof(PhiSource)));
        std::copy(sources_, sources_ + count_, grown);
        if (sources_ != nullptr) {
            IrArenaStorage::Release(sources_, sizeof(PhiSource) * capacity_);
        }
        sources_ = grown;
        capacity_ = capacity;
    }
    sources_[count_++] = {block, operand};
}

void PhiNode::CheckSourceIndex(std::int32_t index) const {
    if (index < 0 || index >= SourcesCount()) {
        throw Common::ArgumentOutOfRangeException(
            "Index was out of range. Must be non-negative and less than the size of the collection. (Parameter "
            "'index')");
    }
}

BasicBlock* PhiNode::GetBlock(std::int32_t index) const {
    CheckSourceIndex(index);
    return sources_[static_cast<std::size_t>(index)].Block;
}

Operand* PhiNode::GetDest(std::int32_t index) const {
    if (index != 0) {
        throw Common::ArgumentOutOfRangeException(
            "Specified argument was out of the range of valid values. (Parameter 'index')");
    }
    return dest_;
}

Operand* PhiNode::GetSource(std::int32_t index) const {
    CheckSourceIndex(index);
    return sources_[static_cast<std::size_t>(index)].Operand;
}

void PhiNode::SetSource(std::int32_t index, Operand* source) {
    // Both checks come before any use set changes, so a failed call leaves the phi as it was.
    CheckSourceIndex(index);
    if (source == nullptr) {
        throw Common::ArgumentNullException("Value cannot be null. (Parameter 'source')");
    }
    Operand*& slot = sources_[static_cast<std::size_t>(index)].Operand;
    // Removing before adding keeps the operand registered when source is already in this slot.
    if (IsLocal(slot)) {
        slot->UseOps().Remove(this);
    }
    if (IsLocal(source)) {
        source->UseOps().Add(this);
    }
    slot = source;
}

} // namespace Shader::IR
