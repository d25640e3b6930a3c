/*
 * Reduces texts, words and operands to 32-bit hashes that depend on order and length. Each Combine
 * seeds with Start and the number of values, mixes them in with Add and closes with Finish; the
 * text hash has its own loop and shares just Finish.
 */
#include "Spv.Generator/DeterministicHashCode.h"

#include "Spv.Generator/IOperand.h"

namespace Spv {

std::uint32_t DeterministicHashCode::GetHashCode(std::string_view text) {
    std::uint32_t h = static_cast<std::uint32_t>(text.size()) + 0x9E3779B1u;
    for (char c : text) {
        // The step through unsigned char keeps the result the same where char is signed: byte 0xE9
        // enters as 0xE9, not as 0xFFFFFFE9.
        h = h + ((h << 7) ^ static_cast<std::uint32_t>(static_cast<unsigned char>(c)));
    }
    return Finish(h);
}

std::uint32_t DeterministicHashCode::Combine(std::uint32_t a, std::uint32_t b) {
    return Finish(Add(Add(Start(2), a), b));
}

std::uint32_t DeterministicHashCode::Combine(std::uint32_t a, std::uint64_t b) {
    // The folded value counts as one entry, so a 64-bit 5 hashes like a 32-bit 5.
    return Finish(Add(Add(Start(2), a), Fold(b)));
}

std::uint32_t DeterministicHashCode::Combine(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    return Finish(Add(Add(Add(Add(Start(4), a), b), c), d));
}

std::uint32_t DeterministicHashCode::Combine(std::span<const std::uint32_t> values) {
    std::uint32_t h = Start(values.size());
    for (std::uint32_t value : values) {
        h = Add(h, value);
    }
    return Finish(h);
}

std::uint32_t DeterministicHashCode::Combine(std::span<const IOperand> operands) {
    std::uint32_t h = Start(operands.size());
    for (const IOperand& operand : operands) {
        h = Add(h, operand.GetHashCode());
    }
    return Finish(h);
}

} // namespace Spv
