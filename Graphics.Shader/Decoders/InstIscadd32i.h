// Generated from the instruction format tables; InstFormatFieldTests checks every field bit by bit.
#pragma once

#include <cstdint>

namespace Shader::Decoders {

// Read-only view of ISCADD32I in its 32-bit-immediate form.
struct InstIscadd32i {
    std::uint64_t RawOpCode = 0;

    constexpr InstIscadd32i() = default;
    constexpr explicit InstIscadd32i(std::uint64_t rawOpCode) : RawOpCode(rawOpCode) {}

    constexpr int Rd() const { return static_cast<int>(RawOpCode & 0xFF); }
    constexpr int Ra() const { return static_cast<int>((RawOpCode >> 8) & 0xFF); }
    constexpr int Pred() const { return static_cast<int>((RawOpCode >> 16) & 0x7); }
    constexpr bool PredInv() const { return ((RawOpCode >> 19) & 1) != 0; }
    constexpr std::uint32_t Imm32() const { return static_cast<std::uint32_t>((RawOpCode >> 20) & 0xFFFFFFFF); }
    constexpr bool WriteCC() const { return ((RawOpCode >> 52) & 1) != 0; }
    // Shift amount.
    constexpr int Imm5() const { return static_cast<int>((RawOpCode >> 53) & 0x1F); }
};

} // namespace Shader::Decoders
