// Generated from the instruction format tables; InstFormatFieldTests checks every field bit by bit.
#pragma once

#include <cstdint>

namespace Shader::Decoders {

// Read-only view of LEAHI in its register form.
struct InstLeaHiR {
    std::uint64_t RawOpCode = 0;

    constexpr InstLeaHiR() = default;
    constexpr explicit InstLeaHiR(std::uint64_t rawOpCode) : RawOpCode(rawOpCode) {}

    constexpr int Rd() const { return static_cast<int>(RawOpCode & 0xFF); }
    constexpr int Ra() const { return static_cast<int>((RawOpCode >> 8) & 0xFF); }
    constexpr int Pred() const { return static_cast<int>((RawOpCode >> 16) & 0x7); }
    constexpr bool PredInv() const { return ((RawOpCode >> 19) & 1) != 0; }
    constexpr int Rb() const { return static_cast<int>((RawOpCode >> 20) & 0xFF); }
    constexpr bool NegA() const { return ((RawOpCode >> 37) & 1) != 0; }
    constexpr int Rc() const { return static_cast<int>((RawOpCode >> 39) & 0xFF); }
    // Predicate destination.
    constexpr int Pd() const { return static_cast<int>((RawOpCode >> 48) & 0x7); }
    // Shift amount.
    constexpr int ImmU5() const { return static_cast<int>((RawOpCode >> 28) & 0x1F); }
};

} // namespace Shader::Decoders
