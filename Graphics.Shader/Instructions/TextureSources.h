#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace Shader::IR {
class Operand;
} // namespace Shader::IR

namespace Shader::Instructions {

// The source or destination list of one texture or image operation, built in place without a
// heap allocation. The longest list, a four-offset gather, has 18 sources.
class TextureSources {
public:
    static constexpr std::size_t Capacity = 24;

    // Fails with InvalidOperationException when full (no instruction gets there).
    void Add(IR::Operand* operand);
    // Inserts before the element at position (position <= Count()).
    void Insert(std::size_t position, IR::Operand* operand);

    IR::Operand*& operator[](std::size_t index) { return items_[index]; }
    std::size_t Count() const noexcept { return count_; }
    std::span<IR::Operand* const> Items() const noexcept { return {items_.data(), count_}; }

private:
    std::array<IR::Operand*, Capacity> items_{};
    std::size_t count_ = 0;
};

} // namespace Shader::Instructions
