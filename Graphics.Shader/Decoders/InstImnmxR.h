// Generated from the instruction format tables; InstFormatFieldTests checks every field bit by bit.
#pragma once

#include <cstdint>

namespace Shader::Decoders {

// Read-only view of IMNMX in its register form.
struct InstImnmxR {
    std::uint64_t RawOpCode = 0;

    constexpr InstImnmxR() = default;
    constexpr explicit InstImnmxR(std::uint64_t rawOpCode) : RawOpCode(rawOpCode) {}

    constexpr int Rd() const { return static_cast<int>(RawOpCode & 0xFF); }
    constexpr int Ra() const { return static_cast<int>((RawOpCode >> 8) & 0xFF); }
    constexpr int Pred() const { return static_cast<int>((RawOpCode >> 16) & 0x7); }
    constexpr bool PredInv() const { return ((RawOpCode >> 19) & 1) != 0; }
    constexpr int Rb() const { return static_cast<int>((RawOpCode >> 20) & 0xFF); }
    constexpr int SrcPred() const { return static_cast<int>((RawOpCode >> 39) & 0x7); }
    constexpr bool SrcPredInv() const { return ((RawOpCode >> 42) & 1) != 0; }
    constexpr bool WriteCC() const { return ((RawOpCode >> 47) & 1) != 0; }
    constexpr bool Signed() const { return ((RawOpCode >> 48) & 1) != 0; }
    constexpr int XMode() const { return static_cast<int>((RawOpCode >> 43) & 0x3); }
};

} // namespace Shader::Decoders
