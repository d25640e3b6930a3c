// Generated from the instruction format tables; InstFormatFieldTests checks every field bit by bit.
#pragma once

#include <cstdint>

namespace Shader::Decoders {

// Read-only view of FSWZADD.
struct InstFswzadd {
    std::uint64_t RawOpCode = 0;

    constexpr InstFswzadd() = default;
    constexpr explicit InstFswzadd(std::uint64_t rawOpCode) : RawOpCode(rawOpCode) {}

    constexpr int Rd() const { return static_cast<int>(RawOpCode & 0xFF); }
    constexpr int Ra() const { return static_cast<int>((RawOpCode >> 8) & 0xFF); }
    constexpr int Pred() const { return static_cast<int>((RawOpCode >> 16) & 0x7); }
    constexpr bool PredInv() const { return ((RawOpCode >> 19) & 1) != 0; }
    constexpr int Rb() const { return static_cast<int>((RawOpCode >> 20) & 0xFF); }
    constexpr bool WriteCC() const { return ((RawOpCode >> 47) & 1) != 0; }
    // Four 2-bit selectors of the swizzled operands.
    constexpr int SwizzleMask() const { return static_cast<int>((RawOpCode >> 28) & 0xFF); }
};

} // namespace Shader::Decoders
