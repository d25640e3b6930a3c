#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "Spv.Generator/IOperand.h"

namespace Spv {

// The operand list of an instruction. Nearly every instruction a translation appends has at most
// three operands (besides result type and id), which sit in the instruction itself; from the fourth
// on all operands move to one array that doubles as it fills. A translation makes about eight
// instructions per IR instruction, so every inline slot more costs that much again per
// instruction. The array stays with the (pooled) instruction when it is reset, so a warmed-up pool
// allocates nothing for long operand lists either.
class InstructionOperands {
public:
    static constexpr int InlineCapacity = 3;
    static constexpr int FirstOverflowCapacity = 10;

    InstructionOperands() = default;
    InstructionOperands(const InstructionOperands&) = delete;
    InstructionOperands& operator=(const InstructionOperands&) = delete;

    void Add(const IOperand& operand) {
        if (count_ < InlineCapacity) {
            inline_[count_++] = operand;
            return;
        }
        AddSlow(operand);
    }

    void Clear() { count_ = 0; }

    int Count() const { return count_; }

    // The operands in order, as one contiguous sequence.
    std::span<const IOperand> AsSpan() const {
        return {OverflowInUse() ? overflow_.get() : inline_, static_cast<std::size_t>(count_)};
    }

    const IOperand& operator[](int index) const { return AsSpan()[static_cast<std::size_t>(index)]; }

    // Size of the array that holds a list longer than five (0 while the inline slots suffice).
    int OverflowCapacity() const { return OverflowInUse() ? overflowCapacity_ : 0; }

    std::string ToString() const;

private:
    // Operands only move to the array when the inline slots are full, and only `Clear` empties the
    // list, so the count alone tells where the operands are.
    bool OverflowInUse() const { return count_ > InlineCapacity; }
    void AddSlow(const IOperand& operand);

    IOperand inline_[InlineCapacity];
    std::unique_ptr<IOperand[]> overflow_;
    int overflowCapacity_ = 0;
    int count_ = 0;
};

} // namespace Spv
