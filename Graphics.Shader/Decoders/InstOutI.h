// Generated from the instruction format tables; InstFormatFieldTests checks every field bit by bit.
#pragma once

#include <cstdint>

#include "Graphics.Shader/Decoders/InstEnums.h"

namespace Shader::Decoders {

// Read-only view of OUT in its immediate form.
struct InstOutI {
    std::uint64_t RawOpCode = 0;

    constexpr InstOutI() = default;
    constexpr explicit InstOutI(std::uint64_t rawOpCode) : RawOpCode(rawOpCode) {}

    constexpr int Rd() const { return static_cast<int>(RawOpCode & 0xFF); }
    constexpr int Ra() const { return static_cast<int>((RawOpCode >> 8) & 0xFF); }
    constexpr int Pred() const { return static_cast<int>((RawOpCode >> 16) & 0x7); }
    constexpr bool PredInv() const { return ((RawOpCode >> 19) & 1) != 0; }
    // Bit 0 emits a vertex, bit 1 ends the primitive.
    constexpr Decoders::OutType OutType() const { return static_cast<Decoders::OutType>((RawOpCode >> 39) & 0x3); }
};

} // namespace Shader::Decoders
