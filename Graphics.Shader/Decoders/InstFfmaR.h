// Generated from the instruction format tables; InstFormatFieldTests checks every field bit by bit.
#pragma once

#include <cstdint>

#include "Graphics.Shader/Decoders/InstEnums.h"

namespace Shader::Decoders {

// Read-only view of FFMA in its register form.
struct InstFfmaR {
    std::uint64_t RawOpCode = 0;

    constexpr InstFfmaR() = default;
    // Being explicit, this stops a bare integer from silently converting to a view of this format.
    constexpr explicit InstFfmaR(std::uint64_t rawOpCode) : RawOpCode(rawOpCode) {}

    constexpr int Rd() const { return static_cast<int>(RawOpCode & 0xFF); }
    constexpr int Ra() const { return static_cast<int>((RawOpCode >> 8) & 0xFF); }
    constexpr int Pred() const { return static_cast<int>((RawOpCode >> 16) & 0x7); }
    constexpr bool PredInv() const { return ((RawOpCode >> 19) & 1) != 0; }
    constexpr int Rb() const { return static_cast<int>((RawOpCode >> 20) & 0xFF); }
    // Takes bits 39-46, ending just below WriteCC at 47; a wider mask would pull that flag into
    // the register index.
    constexpr int Rc() const { return static_cast<int>((RawOpCode >> 39) & 0xFF); }
    constexpr bool WriteCC() const { return ((RawOpCode >> 47) & 1) != 0; }
    // Negating one factor already negates the product, so one sign bit serves both factors and
    // NegC handles the addend separately.
    constexpr bool NegA() const { return ((RawOpCode >> 48) & 1) != 0; }
    constexpr bool NegC() const { return ((RawOpCode >> 49) & 1) != 0; }
    constexpr bool Sat() const { return ((RawOpCode >> 50) & 1) != 0; }
    // Bits 53-54, the same place as in the other two FFMA views. The cast does not check that the
    // value names an enumerator.
    constexpr Decoders::Fmz Fmz() const { return static_cast<Decoders::Fmz>((RawOpCode >> 53) & 0x3); }
};

} // namespace Shader::Decoders
