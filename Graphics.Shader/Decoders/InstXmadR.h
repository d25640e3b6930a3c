// Generated from the instruction format tables; InstFormatFieldTests checks every field bit by bit.
#pragma once

#include <cstdint>

#include "Graphics.Shader/Decoders/InstEnums.h"

namespace Shader::Decoders {

// Read-only view of XMAD in its register form.
struct InstXmadR {
    std::uint64_t RawOpCode = 0;

    constexpr InstXmadR() = default;
    constexpr explicit InstXmadR(std::uint64_t rawOpCode) : RawOpCode(rawOpCode) {}

    constexpr int Rd() const { return static_cast<int>(RawOpCode & 0xFF); }
    constexpr int Ra() const { return static_cast<int>((RawOpCode >> 8) & 0xFF); }
    constexpr int Pred() const { return static_cast<int>((RawOpCode >> 16) & 0x7); }
    constexpr bool PredInv() const { return ((RawOpCode >> 19) & 1) != 0; }
    constexpr int Rb() const { return static_cast<int>((RawOpCode >> 20) & 0xFF); }
    // The matching flag for A is far away at bit 53, so the two cannot be read with one mask.
    constexpr bool HiloB() const { return ((RawOpCode >> 35) & 1) != 0; }
    constexpr bool Psl() const { return ((RawOpCode >> 36) & 1) != 0; }
    constexpr bool Mrg() const { return ((RawOpCode >> 37) & 1) != 0; }
    constexpr bool X() const { return ((RawOpCode >> 38) & 1) != 0; }
    // Bits 39 to 46, enclosed by the X flag at 38 and WriteCC at 47.
    constexpr int Rc() const { return static_cast<int>((RawOpCode >> 39) & 0xFF); }
    constexpr bool WriteCC() const { return ((RawOpCode >> 47) & 1) != 0; }
    // A and B have independent sign flags, so mixed signedness can be encoded. Both lie below bit
    // 50 and therefore do not affect the table lookup.
    constexpr bool ASigned() const { return ((RawOpCode >> 48) & 1) != 0; }
    constexpr bool BSigned() const { return ((RawOpCode >> 49) & 1) != 0; }
    // Unlike the sign flags, this bit belongs to the InstTable index, as do the three XmadCop bits
    // just below it.
    constexpr bool HiloA() const { return ((RawOpCode >> 53) & 1) != 0; }
    // The three bits are cast unchecked, so 0 to 7 can result. The method shares the enum's name,
    // hence the Decoders prefix.
    constexpr Decoders::XmadCop XmadCop() const { return static_cast<Decoders::XmadCop>((RawOpCode >> 50) & 0x7); }
};

} // namespace Shader::Decoders
