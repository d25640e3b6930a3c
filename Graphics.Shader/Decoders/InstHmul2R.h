// Generated from the instruction format tables; InstFormatFieldTests checks every field bit by bit.
#pragma once

#include <cstdint>

#include "Graphics.Shader/Decoders/InstEnums.h"

namespace Shader::Decoders {

// Read-only view of HMUL2 in its register form.
struct InstHmul2R {
    std::uint64_t RawOpCode = 0;

    constexpr InstHmul2R() = default;
    constexpr explicit InstHmul2R(std::uint64_t rawOpCode) : RawOpCode(rawOpCode) {}

    constexpr int Rd() const { return static_cast<int>(RawOpCode & 0xFF); }
    constexpr int Ra() const { return static_cast<int>((RawOpCode >> 8) & 0xFF); }
    constexpr int Pred() const { return static_cast<int>((RawOpCode >> 16) & 0x7); }
    constexpr bool PredInv() const { return ((RawOpCode >> 19) & 1) != 0; }
    // Bits 20-27 hold the register, and its swizzle, absolute and negate bits follow at 28-31, so
    // everything about operand B is contiguous.
    constexpr int Rb() const { return static_cast<int>((RawOpCode >> 20) & 0xFF); }
    // Sits at bit 32 just above the B modifiers, while the immediate form has it at 52 because bit
    // 32 is part of BimmH1 there.
    constexpr bool Sat() const { return ((RawOpCode >> 32) & 1) != 0; }
    constexpr bool AbsA() const { return ((RawOpCode >> 44) & 1) != 0; }
    constexpr Decoders::HalfSwizzle ASwizzle() const {
        return static_cast<Decoders::HalfSwizzle>((RawOpCode >> 47) & 0x3);
    }
    constexpr Decoders::OFmt OFmt() const { return static_cast<Decoders::OFmt>((RawOpCode >> 49) & 0x3); }
    // Yields 0 to 3 from bits 28-29: a word with only bit 29 set reads as 2. ASwizzle decodes to
    // the same enum from bits 47-48.
    constexpr Decoders::HalfSwizzle BSwizzle() const {
        return static_cast<Decoders::HalfSwizzle>((RawOpCode >> 28) & 0x3);
    }
    constexpr bool AbsB() const { return ((RawOpCode >> 30) & 1) != 0; }
    constexpr bool NegB() const { return ((RawOpCode >> 31) & 1) != 0; }
};

} // namespace Shader::Decoders
