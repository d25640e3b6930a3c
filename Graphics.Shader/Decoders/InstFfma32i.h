// Generated from the instruction format tables; InstFormatFieldTests checks every field bit by bit.
#pragma once

#include <cstdint>

#include "Graphics.Shader/Decoders/InstEnums.h"

namespace Shader::Decoders {

// Read-only view of FFMA32I in its 32-bit-immediate form.
struct InstFfma32i {
    std::uint64_t RawOpCode = 0;

    constexpr InstFfma32i() = default;
    constexpr explicit InstFfma32i(std::uint64_t rawOpCode) : RawOpCode(rawOpCode) {}

    constexpr int Rd() const { return static_cast<int>(RawOpCode & 0xFF); }
    constexpr int Ra() const { return static_cast<int>((RawOpCode >> 8) & 0xFF); }
    constexpr int Pred() const { return static_cast<int>((RawOpCode >> 16) & 0x7); }
    constexpr bool PredInv() const { return ((RawOpCode >> 19) & 1) != 0; }
    // The immediate fills bits 20-51, the space where the register form keeps Rb, Rc and its
    // flags, so the flags here start at bit 52. The raw bits come back unsigned, with no
    // conversion to a float.
    constexpr std::uint32_t Imm32() const { return static_cast<std::uint32_t>((RawOpCode >> 20) & 0xFFFFFFFF); }
    constexpr bool WriteCC() const { return ((RawOpCode >> 52) & 1) != 0; }
    // Saturation is bit 55 here but bit 50 in the constant-buffer and register forms, so flag
    // positions can't be carried over between the views.
    constexpr bool Sat() const { return ((RawOpCode >> 55) & 1) != 0; }
    constexpr bool NegA() const { return ((RawOpCode >> 56) & 1) != 0; }
    constexpr bool NegC() const { return ((RawOpCode >> 57) & 1) != 0; }
    // These two bits sit between WriteCC at 52 and Sat at 55.
    constexpr Decoders::Fmz Fmz() const { return static_cast<Decoders::Fmz>((RawOpCode >> 53) & 0x3); }
};

} // namespace Shader::Decoders
