// Generated from the instruction format tables; InstFormatFieldTests checks every field bit by bit.
#pragma once

#include <cstdint>

#include "Graphics.Shader/Decoders/InstEnums.h"

namespace Shader::Decoders {

// Read-only view of IMAD32I in its 32-bit-immediate form.
struct InstImad32i {
    std::uint64_t RawOpCode = 0;

    constexpr InstImad32i() = default;
    constexpr explicit InstImad32i(std::uint64_t rawOpCode) : RawOpCode(rawOpCode) {}

    constexpr int Rd() const { return static_cast<int>(RawOpCode & 0xFF); }
    constexpr int Ra() const { return static_cast<int>((RawOpCode >> 8) & 0xFF); }
    constexpr int Pred() const { return static_cast<int>((RawOpCode >> 16) & 0x7); }
    constexpr bool PredInv() const { return ((RawOpCode >> 19) & 1) != 0; }
    constexpr std::uint32_t Imm32() const { return static_cast<std::uint32_t>((RawOpCode >> 20) & 0xFFFFFFFF); }
    constexpr bool Hilo() const { return ((RawOpCode >> 53) & 1) != 0; }
    constexpr bool ASigned() const { return ((RawOpCode >> 54) & 1) != 0; }
    constexpr bool BSigned() const { return ((RawOpCode >> 57) & 1) != 0; }
    constexpr Decoders::AvgMode AvgMode() const { return static_cast<Decoders::AvgMode>((RawOpCode >> 55) & 0x3); }
};

} // namespace Shader::Decoders
