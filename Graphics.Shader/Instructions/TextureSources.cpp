/*
 * Fills a fixed array of operand pointers, appending or inserting while keeping the order.
 */
#include "Graphics.Shader/Instructions/TextureSources.h"

#include "Common/Exception.h"

namespace Shader::Instructions {

void TextureSources::Add(IR::Operand* operand) {
    Insert(count_, operand);
}

// Position count_ appends, which Add relies on.
void TextureSources::Insert(std::size_t position, IR::Operand* operand) {
    if (count_ == Capacity || position > count_) {
        throw Common::InvalidOperationException("Too many texture operation sources.");
    }
    // Runs from the back so that no element is overwritten before it has moved.
    for (std::size_t i = count_; i > position; i--) {
        items_[i] = items_[i - 1];
    }
    items_[position] = operand;
    count_++;
}

} // namespace Shader::Instructions
