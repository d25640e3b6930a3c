// Generated from the instruction format tables; InstFormatFieldTests checks every field bit by bit.
#pragma once

#include <cstdint>

namespace Shader::Decoders {

// Read-only view of MOV32I in its 32-bit-immediate form.
struct InstMov32i {
    std::uint64_t RawOpCode = 0;

    constexpr InstMov32i() = default;
    constexpr explicit InstMov32i(std::uint64_t rawOpCode) : RawOpCode(rawOpCode) {}

    constexpr int Rd() const { return static_cast<int>(RawOpCode & 0xFF); }
    constexpr int Pred() const { return static_cast<int>((RawOpCode >> 16) & 0x7); }
    constexpr bool PredInv() const { return ((RawOpCode >> 19) & 1) != 0; }
    constexpr std::uint32_t Imm32() const { return static_cast<std::uint32_t>((RawOpCode >> 20) & 0xFFFFFFFF); }
};

} // namespace Shader::Decoders
