// Generated from the instruction format tables; InstFormatFieldTests checks every field bit by bit.
#pragma once

#include <cstdint>

namespace Shader::Decoders {

// Read-only view of LEA in its immediate form.
struct InstLeaI {
    std::uint64_t RawOpCode = 0;

    constexpr InstLeaI() = default;
    constexpr explicit InstLeaI(std::uint64_t rawOpCode) : RawOpCode(rawOpCode) {}

    constexpr int Rd() const { return static_cast<int>(RawOpCode & 0xFF); }
    constexpr int Ra() const { return static_cast<int>((RawOpCode >> 8) & 0xFF); }
    constexpr int Pred() const { return static_cast<int>((RawOpCode >> 16) & 0x7); }
    constexpr bool PredInv() const { return ((RawOpCode >> 19) & 1) != 0; }
    // Unsigned 20-bit value; the emitters sign-extend it where they need to.
    constexpr int Imm20() const {
        return static_cast<int>(((RawOpCode >> 20) & 0x7FFFF) | (((RawOpCode >> 56) & 1) << 19));
    }
    constexpr bool NegA() const { return ((RawOpCode >> 45) & 1) != 0; }
    // Predicate destination.
    constexpr int Pd() const { return static_cast<int>((RawOpCode >> 48) & 0x7); }
    // Shift amount.
    constexpr int ImmU5() const { return static_cast<int>((RawOpCode >> 39) & 0x1F); }
};

} // namespace Shader::Decoders
