// Generated from the instruction format tables; InstFormatFieldTests checks every field bit by bit.
#pragma once

#include <cstdint>

#include "Graphics.Shader/Decoders/InstEnums.h"

namespace Shader::Decoders {

// Read-only view of TEXS.
struct InstTexs {
    std::uint64_t RawOpCode = 0;

    constexpr InstTexs() = default;
    constexpr explicit InstTexs(std::uint64_t rawOpCode) : RawOpCode(rawOpCode) {}

    constexpr int Rd() const { return static_cast<int>(RawOpCode & 0xFF); }
    constexpr int Ra() const { return static_cast<int>((RawOpCode >> 8) & 0xFF); }
    constexpr int Pred() const { return static_cast<int>((RawOpCode >> 16) & 0x7); }
    constexpr bool PredInv() const { return ((RawOpCode >> 19) & 1) != 0; }
    // Constructing the view from a raw word is explicit, so a plain integer never turns into one
    // silently.
    constexpr int Rb() const { return static_cast<int>((RawOpCode >> 20) & 0xFF); }
    // Bits 28 to 35, filling the gap between Rb and TidB; it is read separately from Rd in the low
    // byte.
    constexpr int Rd2() const { return static_cast<int>((RawOpCode >> 28) & 0xFF); }
    constexpr int TidB() const { return static_cast<int>((RawOpCode >> 36) & 0x1FFF); }
    // Three bits wide, against four in InstTxd, so the raw value stops at 7 and the two fields are
    // not interchangeable.
    constexpr int WMask() const { return static_cast<int>((RawOpCode >> 50) & 0x7); }
    // Four bits from 53 to 56, all inside the 14-bit table index. Values 0 to 15 are cast without
    // a check.
    constexpr Decoders::TexsTarget Target() const { return static_cast<Decoders::TexsTarget>((RawOpCode >> 53) & 0xF); }
};

} // namespace Shader::Decoders
