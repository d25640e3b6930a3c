// Generated from the instruction format tables; InstFormatFieldTests checks every field bit by bit.
#pragma once

#include <cstdint>

#include "Graphics.Shader/Decoders/InstEnums.h"

namespace Shader::Decoders {

// Read-only view of F2F in its register form.
struct InstF2fR {
    // Accessors recompute from this word on each call, so nothing is cached. A default-constructed
    // view holds zero, and every field then reads as 0 or false.
    std::uint64_t RawOpCode = 0;

    constexpr InstF2fR() = default;
    constexpr explicit InstF2fR(std::uint64_t rawOpCode) : RawOpCode(rawOpCode) {}

    constexpr int Rd() const { return static_cast<int>(RawOpCode & 0xFF); }
    constexpr int Pred() const { return static_cast<int>((RawOpCode >> 16) & 0x7); }
    constexpr bool PredInv() const { return ((RawOpCode >> 19) & 1) != 0; }
    constexpr int Rb() const { return static_cast<int>((RawOpCode >> 20) & 0xFF); }
    // Joins a split 3-bit field: bits 39-40 give the low two bits and bit 42 the top one. Bit 41
    // is skipped because Sh reads it. With bits 39 and 42 set, the result is 1 | 4 = 5.
    constexpr IntegerRound RoundMode() const {
        return static_cast<IntegerRound>(((RawOpCode >> 39) & 0x3) | (((RawOpCode >> 42) & 1) << 2));
    }
    constexpr bool Sh() const { return ((RawOpCode >> 41) & 1) != 0; }
    constexpr bool NegB() const { return ((RawOpCode >> 45) & 1) != 0; }
    constexpr bool AbsB() const { return ((RawOpCode >> 49) & 1) != 0; }
    constexpr bool Sat() const { return ((RawOpCode >> 50) & 1) != 0; }
    // The method hides the enum of the same name inside the struct, hence the Decoders::
    // qualifier.
    constexpr Decoders::DstFmt DstFmt() const { return static_cast<Decoders::DstFmt>((RawOpCode >> 8) & 0x3); }
    constexpr Decoders::DstFmt SrcFmt() const { return static_cast<Decoders::DstFmt>((RawOpCode >> 10) & 0x3); }
};

} // namespace Shader::Decoders
