#pragma once

#include <cstdint>

namespace Shader::Decoders {

// Which operand fields an encoding uses. The decoder's register search, the translator's guard
// handling and the interlock recognizer read these, so the values are fixed.
enum class InstProps : std::uint16_t {
    None = 0,
    Rd = 0x1,    // writes the register in bits 0..7
    Rd2 = 0x2,   // also writes the register in bits 28..35
    Ra = 0x4,    // reads the register in bits 8..15
    Rb = 0x8,    // reads the register in bits 20..27
    Rb2 = 0x10,  // reads the register in bits 0..7 as a source
    Ib = 0x20,   // the second source is an immediate in the word
    Rc = 0x40,   // reads the register in bits 39..46
    Pd = 0x80,   // predicate destination in bits 3..5
    LPd = 0x100, // predicate destination in bits 48..50
    SPd = 0x180, // predicate destination in bits 30..32
    TPd = 0x200, // predicate destination in bits 51..53
    VPd = 0x280, // predicate destination in bits 45..47
    PdMask = 0x380,
    Pdn = 0x400,     // set-predicate instruction with a second, complemented destination
    Ps = 0x800,      // reads a predicate source in bits 39..41, inverted by bit 42
    Tex = 0x1000,    // bound texture or surface form
    TexB = 0x2000,   // bindless texture or surface form
    Bra = 0x4000,    // ends its block
    NoPred = 0x8000, // bits 16..19 are not a guard predicate
};

constexpr InstProps operator|(InstProps a, InstProps b) noexcept {
    return static_cast<InstProps>(static_cast<std::uint16_t>(a) | static_cast<std::uint16_t>(b));
}

constexpr InstProps operator&(InstProps a, InstProps b) noexcept {
    return static_cast<InstProps>(static_cast<std::uint16_t>(a) & static_cast<std::uint16_t>(b));
}

constexpr InstProps operator~(InstProps a) noexcept {
    return static_cast<InstProps>(static_cast<std::uint16_t>(~static_cast<std::uint16_t>(a)));
}

constexpr InstProps& operator|=(InstProps& a, InstProps b) noexcept {
    return a = a | b;
}

constexpr InstProps& operator&=(InstProps& a, InstProps b) noexcept {
    return a = a & b;
}

// True when every bit of flag is set. For a predicate-destination kind compare
// (props & InstProps::PdMask) with the kind instead, as the kinds share bits.
constexpr bool HasFlag(InstProps props, InstProps flag) noexcept {
    return (props & flag) == flag;
}

} // namespace Shader::Decoders
