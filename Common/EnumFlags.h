/*
 * Gives scoped enumerations the bitwise operators the language withholds from them, and two tests
 * for reading flags back. The macro expands to free functions, so it belongs at namespace scope,
 * in the enumeration's own namespace, where argument-dependent lookup finds them from anywhere.
 * The compound assignments are built on the binary operators. Complement flips every bit of the
 * underlying type, including bits no enumerator names, so its result is mainly useful as a mask:
 * with an 8-bit type, ~0x01 is 0xFE, and value & ~flag clears the flag. The tests cast for
 * themselves and work on enumerations without the macro.
 */
#pragma once

#include <type_traits>

// Bitwise operators for scoped enumerations that are used as flag sets or that pack several
// fields into one value (a type plus flag bits).
#define MORVANE_ENUM_FLAGS(E)                                                                                          \
    constexpr E operator|(E a, E b) noexcept {                                                                         \
        using U = std::underlying_type_t<E>;                                                                           \
        return static_cast<E>(static_cast<U>(a) | static_cast<U>(b));                                                  \
    }                                                                                                                  \
    constexpr E operator&(E a, E b) noexcept {                                                                         \
        using U = std::underlying_type_t<E>;                                                                           \
        return static_cast<E>(static_cast<U>(a) & static_cast<U>(b));                                                  \
    }                                                                                                                  \
    constexpr E operator^(E a, E b) noexcept {                                                                         \
        using U = std::underlying_type_t<E>;                                                                           \
        return static_cast<E>(static_cast<U>(a) ^ static_cast<U>(b));                                                  \
    }                                                                                                                  \
    constexpr E operator~(E a) noexcept {                                                                              \
        using U = std::underlying_type_t<E>;                                                                           \
        return static_cast<E>(static_cast<U>(~static_cast<U>(a)));                                                     \
    }                                                                                                                  \
    constexpr E& operator|=(E& a, E b) noexcept {                                                                      \
        return a = a | b;                                                                                              \
    }                                                                                                                  \
    constexpr E& operator&=(E& a, E b) noexcept {                                                                      \
        return a = a & b;                                                                                              \
    }                                                                                                                  \
    constexpr E& operator^=(E& a, E b) noexcept {                                                                      \
        return a = a ^ b;                                                                                              \
    }

namespace Common {

// True when every bit of flag is set in value.
template <typename E> constexpr bool HasFlag(E value, E flag) noexcept {
    using U = std::underlying_type_t<E>;
    // Comparing with flag instead of with zero is what demands all its bits: value 0b0101 and flag
    // 0b0110 share 0b0100, which is not the whole flag, so the answer is false. A zero flag is
    // contained in every value and gives true. For a packed multi-bit field this is no equality
    // test, since a field holding 0b11 also contains 0b01.
    return (static_cast<U>(value) & static_cast<U>(flag)) == static_cast<U>(flag);
}

// True when any bit of mask is set in value.
template <typename E> constexpr bool HasAnyFlag(E value, E mask) noexcept {
    using U = std::underlying_type_t<E>;
    // One shared bit is enough: 0b0101 and 0b0110 share 0b0100, so this is true where HasFlag is
    // false. A zero mask gives false, again unlike HasFlag. The test is "not zero" rather than
    // "above zero" because the top bit of a signed underlying type makes the result negative.
    return (static_cast<U>(value) & static_cast<U>(mask)) != 0;
}

} // namespace Common
