// Generated from the instruction format tables; InstFormatFieldTests checks every field bit by bit.
#pragma once

#include <cstdint>

#include "Graphics.Shader/Decoders/InstEnums.h"

namespace Shader::Decoders {

// Read-only view of SUATOMCASB.
struct InstSuatomCasB {
    std::uint64_t RawOpCode = 0;

    constexpr InstSuatomCasB() = default;
    constexpr explicit InstSuatomCasB(std::uint64_t rawOpCode) : RawOpCode(rawOpCode) {}

    constexpr int Rd() const { return static_cast<int>(RawOpCode & 0xFF); }
    constexpr int Ra() const { return static_cast<int>((RawOpCode >> 8) & 0xFF); }
    constexpr int Pred() const { return static_cast<int>((RawOpCode >> 16) & 0x7); }
    constexpr bool PredInv() const { return ((RawOpCode >> 19) & 1) != 0; }
    // Ends at bit 27, directly below the BA flag at bit 28, which is why the mask must stop at
    // eight bits.
    constexpr int Rb() const { return static_cast<int>((RawOpCode >> 20) & 0xFF); }
    // Predicate destination.
    constexpr int Pd() const { return static_cast<int>((RawOpCode >> 30) & 0x7); }
    constexpr int Rc() const { return static_cast<int>((RawOpCode >> 39) & 0xFF); }
    constexpr bool BA() const { return ((RawOpCode >> 28) & 1) != 0; }
    // Lies between Pd (bits 30 to 32) and Size (bits 36 to 38). For the word 0x600000000 the shift
    // by 33 leaves 3.
    constexpr Decoders::SuDim Dim() const { return static_cast<Decoders::SuDim>((RawOpCode >> 33) & 0x7); }
    // The cast checks nothing, so a value from 0 to 7 comes out whether or not SuatomSize names
    // it.
    constexpr Decoders::SuatomSize Size() const { return static_cast<Decoders::SuatomSize>((RawOpCode >> 36) & 0x7); }
};

} // namespace Shader::Decoders
