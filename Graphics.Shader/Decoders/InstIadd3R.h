// Generated from the instruction format tables; InstFormatFieldTests checks every field bit by bit.
#pragma once

#include <cstdint>

#include "Graphics.Shader/Decoders/InstEnums.h"

namespace Shader::Decoders {

// Read-only view of IADD3 in its register form.
struct InstIadd3R {
    std::uint64_t RawOpCode = 0;

    constexpr InstIadd3R() = default;
    constexpr explicit InstIadd3R(std::uint64_t rawOpCode) : RawOpCode(rawOpCode) {}

    constexpr int Rd() const { return static_cast<int>(RawOpCode & 0xFF); }
    constexpr int Ra() const { return static_cast<int>((RawOpCode >> 8) & 0xFF); }
    constexpr int Pred() const { return static_cast<int>((RawOpCode >> 16) & 0x7); }
    constexpr bool PredInv() const { return ((RawOpCode >> 19) & 1) != 0; }
    constexpr int Rb() const { return static_cast<int>((RawOpCode >> 20) & 0xFF); }
    constexpr int Rc() const { return static_cast<int>((RawOpCode >> 39) & 0xFF); }
    // The negate flags run in reverse operand order, C at 49, B at 50 and A at 51. FFMA's register
    // form puts NegA below NegC instead, so its layout doesn't apply here.
    constexpr bool NegC() const { return ((RawOpCode >> 49) & 1) != 0; }
    constexpr bool NegB() const { return ((RawOpCode >> 50) & 1) != 0; }
    constexpr bool NegA() const { return ((RawOpCode >> 51) & 1) != 0; }
    // Bits 37-38, filling the gap between the part selectors and Rc at 39.
    constexpr Decoders::Lrs Lrs() const { return static_cast<Decoders::Lrs>((RawOpCode >> 37) & 0x3); }
    // The part selectors also run downwards: A at 35-36, B at 33-34, C at 31-32. With only bits 33
    // and 36 set, Apart reads 2, Bpart 1 and Cpart 0.
    constexpr Decoders::HalfSelect Apart() const { return static_cast<Decoders::HalfSelect>((RawOpCode >> 35) & 0x3); }
    constexpr Decoders::HalfSelect Bpart() const { return static_cast<Decoders::HalfSelect>((RawOpCode >> 33) & 0x3); }
    constexpr Decoders::HalfSelect Cpart() const { return static_cast<Decoders::HalfSelect>((RawOpCode >> 31) & 0x3); }
};

} // namespace Shader::Decoders
