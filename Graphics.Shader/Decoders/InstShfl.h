// Generated from the instruction format tables; InstFormatFieldTests checks every field bit by bit.
#pragma once

#include <cstdint>

namespace Shader::Decoders {

// Read-only view of SHFL.
struct InstShfl {
    std::uint64_t RawOpCode = 0;

    constexpr InstShfl() = default;
    constexpr explicit InstShfl(std::uint64_t rawOpCode) : RawOpCode(rawOpCode) {}

    constexpr int Rd() const { return static_cast<int>(RawOpCode & 0xFF); }
    constexpr int Ra() const { return static_cast<int>((RawOpCode >> 8) & 0xFF); }
    constexpr int Pred() const { return static_cast<int>((RawOpCode >> 16) & 0x7); }
    constexpr bool PredInv() const { return ((RawOpCode >> 19) & 1) != 0; }
    constexpr int Rb() const { return static_cast<int>((RawOpCode >> 20) & 0xFF); }
    constexpr int Rc() const { return static_cast<int>((RawOpCode >> 39) & 0xFF); }
    // Predicate destination.
    constexpr int Pd() const { return static_cast<int>((RawOpCode >> 48) & 0x7); }
    // Source B is the 5-bit immediate instead of Rb.
    constexpr bool BFix() const { return ((RawOpCode >> 28) & 1) != 0; }
    // Source C is the 13-bit immediate instead of Rc.
    constexpr bool CFix() const { return ((RawOpCode >> 29) & 1) != 0; }
    // Indexed, up, down or butterfly.
    constexpr int ShflMode() const { return static_cast<int>((RawOpCode >> 30) & 0x3); }
    constexpr int ImmB() const { return static_cast<int>((RawOpCode >> 20) & 0x1F); }
    constexpr int ImmC() const { return static_cast<int>((RawOpCode >> 34) & 0x1FFF); }
};

} // namespace Shader::Decoders
