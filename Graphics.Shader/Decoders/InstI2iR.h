// Generated from the instruction format tables; InstFormatFieldTests checks every field bit by bit.
#pragma once

#include <cstdint>

#include "Graphics.Shader/Decoders/InstEnums.h"

namespace Shader::Decoders {

// Read-only view of I2I in its register form.
struct InstI2iR {
    std::uint64_t RawOpCode = 0;

    constexpr InstI2iR() = default;
    constexpr explicit InstI2iR(std::uint64_t rawOpCode) : RawOpCode(rawOpCode) {}

    constexpr int Rd() const { return static_cast<int>(RawOpCode & 0xFF); }
    // The format is split: bits 8-9 are the low part and bit 12 becomes bit 2 of the result. With
    // bits 8 and 12 set it reads 1 | 4 = 5.
    constexpr Decoders::ISrcDstFmt IDstFmt() const {
        return static_cast<Decoders::ISrcDstFmt>(((RawOpCode >> 8) & 0x3) | (((RawOpCode >> 12) & 1) << 2));
    }
    // Same split, shifted for the source: bits 10-11 plus bit 13. The two formats interleave, so
    // reading either as three adjacent bits would mix them. Both decode to one shared enum.
    constexpr Decoders::ISrcDstFmt ISrcFmt() const {
        return static_cast<Decoders::ISrcDstFmt>(((RawOpCode >> 10) & 0x3) | (((RawOpCode >> 13) & 1) << 2));
    }
    constexpr int Pred() const { return static_cast<int>((RawOpCode >> 16) & 0x7); }
    constexpr bool PredInv() const { return ((RawOpCode >> 19) & 1) != 0; }
    constexpr int Rb() const { return static_cast<int>((RawOpCode >> 20) & 0xFF); }
    constexpr bool NegB() const { return ((RawOpCode >> 45) & 1) != 0; }
    constexpr bool WriteCC() const { return ((RawOpCode >> 47) & 1) != 0; }
    constexpr bool AbsB() const { return ((RawOpCode >> 49) & 1) != 0; }
    constexpr bool Sat() const { return ((RawOpCode >> 50) & 1) != 0; }
    // Bits 41-42, the same position as in the constant-buffer form of I2F.
    constexpr Decoders::ByteSel ByteSel() const { return static_cast<Decoders::ByteSel>((RawOpCode >> 41) & 0x3); }
};

} // namespace Shader::Decoders
