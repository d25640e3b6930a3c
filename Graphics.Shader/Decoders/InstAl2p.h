// Generated from the instruction format tables; InstFormatFieldTests checks every field bit by bit.
#pragma once

#include <cstdint>

namespace Shader::Decoders {

// Read-only view of AL2P.
struct InstAl2p {
    std::uint64_t RawOpCode = 0;

    constexpr InstAl2p() = default;
    constexpr explicit InstAl2p(std::uint64_t rawOpCode) : RawOpCode(rawOpCode) {}

    constexpr int Rd() const { return static_cast<int>(RawOpCode & 0xFF); }
    constexpr int Ra() const { return static_cast<int>((RawOpCode >> 8) & 0xFF); }
    constexpr int Pred() const { return static_cast<int>((RawOpCode >> 16) & 0x7); }
    constexpr bool PredInv() const { return ((RawOpCode >> 19) & 1) != 0; }
    // Attribute byte offset.
    constexpr int Imm11() const { return static_cast<int>((RawOpCode >> 20) & 0x7FF); }
};

} // namespace Shader::Decoders
