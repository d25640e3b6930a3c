// Generated from the instruction format tables; InstFormatFieldTests checks every field bit by bit.
#pragma once

#include <cstdint>

namespace Shader::Decoders {

// Read-only view of IPA.
struct InstIpa {
    std::uint64_t RawOpCode = 0;

    constexpr InstIpa() = default;
    constexpr explicit InstIpa(std::uint64_t rawOpCode) : RawOpCode(rawOpCode) {}

    constexpr int Rd() const { return static_cast<int>(RawOpCode & 0xFF); }
    constexpr int Ra() const { return static_cast<int>((RawOpCode >> 8) & 0xFF); }
    constexpr int Pred() const { return static_cast<int>((RawOpCode >> 16) & 0x7); }
    constexpr bool PredInv() const { return ((RawOpCode >> 19) & 1) != 0; }
    constexpr int Rb() const { return static_cast<int>((RawOpCode >> 20) & 0xFF); }
    // Attribute byte offset.
    constexpr int Offset() const { return static_cast<int>((RawOpCode >> 28) & 0x3FF); }
    constexpr bool Idx() const { return ((RawOpCode >> 38) & 1) != 0; }
    constexpr int Rc() const { return static_cast<int>((RawOpCode >> 39) & 0xFF); }
    constexpr bool Sat() const { return ((RawOpCode >> 51) & 1) != 0; }
    // Interpolation mode; 1 multiplies by Rb.
    constexpr int IpaOp() const { return static_cast<int>((RawOpCode >> 54) & 0x3); }
};

} // namespace Shader::Decoders
