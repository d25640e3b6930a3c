/*
 * Holds the rarer paths of the operand list: growing past the inline slots, and the debug text.
 */
#include "Spv.Generator/InstructionOperands.h"

#include <algorithm>

namespace Spv {

void InstructionOperands::AddSlow(const IOperand& operand) {
    if (!OverflowInUse()) {
        // An array left from before a `Clear` is reused. The inline operands are copied over, so
        // indexes 0 to 2 stay valid.
        if (overflowCapacity_ < FirstOverflowCapacity) {
            overflow_ = std::make_unique<IOperand[]>(FirstOverflowCapacity);
            overflowCapacity_ = FirstOverflowCapacity;
        }
        std::copy(inline_, inline_ + count_, overflow_.get());
    } else if (count_ == overflowCapacity_) {
        auto grown = std::make_unique<IOperand[]>(static_cast<std::size_t>(overflowCapacity_) * 2);
        std::copy(overflow_.get(), overflow_.get() + count_, grown.get());
        overflow_ = std::move(grown);
        overflowCapacity_ *= 2;
    }
    // From a count of four on, `AsSpan` reads the array.
    overflow_[static_cast<std::size_t>(count_++)] = operand;
}

std::string InstructionOperands::ToString() const {
    std::string text = "(";
    bool first = true;
    for (const IOperand& operand : AsSpan()) {
        if (!first) {
            text += ", ";
        }
        first = false;
        text += operand.ToString();
    }
    return text + ")";
}

} // namespace Spv
