// Generated from the instruction format tables; InstFormatFieldTests checks every field bit by bit.
#pragma once

#include <cstdint>

#include "Graphics.Shader/Decoders/InstEnums.h"

namespace Shader::Decoders {

// Read-only view of F2I in its immediate form.
struct InstF2iI {
    std::uint64_t RawOpCode = 0;

    constexpr InstF2iI() = default;
    constexpr explicit InstF2iI(std::uint64_t rawOpCode) : RawOpCode(rawOpCode) {}

    constexpr int Rd() const { return static_cast<int>(RawOpCode & 0xFF); }
    constexpr Decoders::IDstFmt IDstFmt() const {
        return static_cast<Decoders::IDstFmt>(((RawOpCode >> 8) & 0x3) | (((RawOpCode >> 12) & 1) << 2));
    }
    constexpr int Pred() const { return static_cast<int>((RawOpCode >> 16) & 0x7); }
    constexpr bool PredInv() const { return ((RawOpCode >> 19) & 1) != 0; }
    // Unsigned 20-bit value; the emitters sign-extend it where they need to.
    constexpr int Imm20() const {
        return static_cast<int>(((RawOpCode >> 20) & 0x7FFFF) | (((RawOpCode >> 56) & 1) << 19));
    }
    constexpr bool Sh() const { return ((RawOpCode >> 41) & 1) != 0; }
    constexpr bool NegB() const { return ((RawOpCode >> 45) & 1) != 0; }
    constexpr bool AbsB() const { return ((RawOpCode >> 49) & 1) != 0; }
    constexpr Decoders::DstFmt SrcFmt() const { return static_cast<Decoders::DstFmt>((RawOpCode >> 10) & 0x3); }
    constexpr Decoders::RoundMode2 RoundMode() const {
        return static_cast<Decoders::RoundMode2>((RawOpCode >> 39) & 0x3);
    }
};

} // namespace Shader::Decoders
