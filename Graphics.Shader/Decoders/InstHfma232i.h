// Generated from the instruction format tables; InstFormatFieldTests checks every field bit by bit.
#pragma once

#include <cstdint>

#include "Graphics.Shader/Decoders/InstEnums.h"

namespace Shader::Decoders {

// Read-only view of HFMA2 in its 32-bit-immediate form.
struct InstHfma232i {
    std::uint64_t RawOpCode = 0;

    constexpr InstHfma232i() = default;
    constexpr explicit InstHfma232i(std::uint64_t rawOpCode) : RawOpCode(rawOpCode) {}

    constexpr int Rd() const { return static_cast<int>(RawOpCode & 0xFF); }
    constexpr int Ra() const { return static_cast<int>((RawOpCode >> 8) & 0xFF); }
    constexpr int Pred() const { return static_cast<int>((RawOpCode >> 16) & 0x7); }
    constexpr bool PredInv() const { return ((RawOpCode >> 19) & 1) != 0; }
    constexpr std::uint32_t Imm32() const { return static_cast<std::uint32_t>((RawOpCode >> 20) & 0xFFFFFFFF); }
    constexpr bool NegC() const { return ((RawOpCode >> 51) & 1) != 0; }
    // Bits 47-48 belong to the immediate here; the swizzle sits where the other two 32-bit
    // immediate half-precision forms keep it.
    constexpr Decoders::HalfSwizzle ASwizzle() const {
        return static_cast<Decoders::HalfSwizzle>((RawOpCode >> 53) & 0x3);
    }
};

} // namespace Shader::Decoders
