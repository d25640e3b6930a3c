// Generated from the instruction format tables; InstFormatFieldTests checks every field bit by bit.
#pragma once

#include <cstdint>

namespace Shader::Decoders {

// Read-only view of S2R.
struct InstS2r {
    std::uint64_t RawOpCode = 0;

    constexpr InstS2r() = default;
    constexpr explicit InstS2r(std::uint64_t rawOpCode) : RawOpCode(rawOpCode) {}

    constexpr int Rd() const { return static_cast<int>(RawOpCode & 0xFF); }
    constexpr int Pred() const { return static_cast<int>((RawOpCode >> 16) & 0x7); }
    constexpr bool PredInv() const { return ((RawOpCode >> 19) & 1) != 0; }
    // Special-register number.
    constexpr int SReg() const { return static_cast<int>((RawOpCode >> 20) & 0xFF); }
};

} // namespace Shader::Decoders
