#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace Spv {

class IOperand;

// Seedless hashes: the same values on every run, so that nothing that depends on a hash order
// can differ between runs.
class DeterministicHashCode {
public:
    // Hash of a text, one code unit (byte) at a time.
    static std::uint32_t GetHashCode(std::string_view text);

    static std::uint32_t Combine(std::uint32_t a, std::uint32_t b);
    static std::uint32_t Combine(std::uint32_t a, std::uint64_t b);
    static std::uint32_t Combine(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d);
    static std::uint32_t Combine(std::span<const std::uint32_t> values);
    // Each operand contributes its own hash code.
    static std::uint32_t Combine(std::span<const IOperand> operands);

    // The incremental form behind Combine, for callers that produce the values one by one.
    static constexpr std::uint32_t Start(std::size_t count) {
        return 0x85EBCA77u + 4u * static_cast<std::uint32_t>(count);
    }
    static constexpr std::uint32_t Add(std::uint32_t hash, std::uint32_t value) {
        std::uint32_t h = hash + value * 0xC2B2AE3Du;
        h = (h << 17) | (h >> 15);
        return h * 0x27D4EB2Fu;
    }
    static constexpr std::uint32_t Finish(std::uint32_t hash) {
        hash ^= hash >> 15;
        hash *= 0x85EBCA77u;
        hash ^= hash >> 13;
        hash *= 0xC2B2AE3Du;
        hash ^= hash >> 16;
        return hash;
    }
    // A 64-bit value enters a combination as its high half XOR its low half.
    static constexpr std::uint32_t Fold(std::uint64_t value) {
        return static_cast<std::uint32_t>(value >> 32) ^ static_cast<std::uint32_t>(value);
    }
};

} // namespace Spv
