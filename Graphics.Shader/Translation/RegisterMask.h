/*
 * Holds a register set as a plain value that can be combined, compared and hashed. The operators
 * work word by word on all 64 bits and return new masks, so union, intersection and difference (x
 * & ~y) cost the same however many registers are set. Equality and Hash both cover all the words,
 * which keeps equal masks at equal hashes.
 */
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace Shader::Translation {

// A set of machine registers as six 64-bit words: general registers 0-63, 64-127, 128-191 and
// 192-255, then predicates, then condition flags (bit = index within the word's range).
struct RegisterMask {
    static constexpr std::int32_t WordsCount = 6;

    // Zeroed by default, so a new mask is the empty set and can start a union.
    std::array<std::uint64_t, WordsCount> Words{};

    constexpr RegisterMask() = default;
    constexpr RegisterMask(std::uint64_t gprLow, std::uint64_t gprMidLow, std::uint64_t gprMidHigh,
                           std::uint64_t gprHigh, std::uint64_t pred, std::uint64_t flag)
        : Words{gprLow, gprMidLow, gprMidHigh, gprHigh, pred, flag} {}

    // The start value for an intersection, as All() & x is x; starting from an empty mask would
    // leave the result empty.
    static constexpr RegisterMask All() { return RegisterMask(~0ull, ~0ull, ~0ull, ~0ull, ~0ull, ~0ull); }

    // Word 0 to 5; any other index fails with ArgumentOutOfRangeException naming "index".
    std::uint64_t GetMask(std::int32_t index) const;

    bool IsEmpty() const noexcept {
        for (std::uint64_t word : Words) {
            if (word != 0) {
                return false;
            }
        }
        return true;
    }

    friend constexpr RegisterMask operator&(const RegisterMask& x, const RegisterMask& y) {
        RegisterMask result;
        for (std::size_t i = 0; i < static_cast<std::size_t>(WordsCount); i++) {
            result.Words[i] = x.Words[i] & y.Words[i];
        }
        return result;
    }
    friend constexpr RegisterMask operator|(const RegisterMask& x, const RegisterMask& y) {
        RegisterMask result;
        for (std::size_t i = 0; i < static_cast<std::size_t>(WordsCount); i++) {
            result.Words[i] = x.Words[i] | y.Words[i];
        }
        return result;
    }
    // Also sets the bits of a word that stand for no register, so a complement is best intersected
    // with another mask before its registers are listed.
    friend constexpr RegisterMask operator~(const RegisterMask& x) {
        RegisterMask result;
        for (std::size_t i = 0; i < static_cast<std::size_t>(WordsCount); i++) {
            result.Words[i] = ~x.Words[i];
        }
        return result;
    }
    RegisterMask& operator&=(const RegisterMask& other) { return *this = *this & other; }
    RegisterMask& operator|=(const RegisterMask& other) { return *this = *this | other; }

    friend constexpr bool operator==(const RegisterMask&, const RegisterMask&) = default;

    // Each word is mixed in before the multiplication, so the result depends on which word holds a
    // bit and not only on the bit's place within it.
    std::size_t Hash() const noexcept {
        std::uint64_t hash = 0xCBF29CE484222325ull;
        for (std::uint64_t word : Words) {
            hash = (hash ^ word) * 0x100000001B3ull;
        }
        return static_cast<std::size_t>(hash);
    }
};

} // namespace Shader::Translation

// Lets masks be keys of the standard unordered containers without naming a hasher.
template <> struct std::hash<Shader::Translation::RegisterMask> {
    std::size_t operator()(const Shader::Translation::RegisterMask& mask) const noexcept { return mask.Hash(); }
};
