// Generated from the instruction format tables; InstFormatFieldTests checks every field bit by bit.
#pragma once

#include <cstdint>

#include "Graphics.Shader/Decoders/InstEnums.h"

namespace Shader::Decoders {

// Read-only view of IMAD in its immediate form.
struct InstImadI {
    std::uint64_t RawOpCode = 0;

    constexpr InstImadI() = default;
    constexpr explicit InstImadI(std::uint64_t rawOpCode) : RawOpCode(rawOpCode) {}

    constexpr int Rd() const { return static_cast<int>(RawOpCode & 0xFF); }
    constexpr int Ra() const { return static_cast<int>((RawOpCode >> 8) & 0xFF); }
    constexpr int Pred() const { return static_cast<int>((RawOpCode >> 16) & 0x7); }
    constexpr bool PredInv() const { return ((RawOpCode >> 19) & 1) != 0; }
    // Unsigned 20-bit value; the emitters sign-extend it where they need to.
    constexpr int Imm20() const {
        return static_cast<int>(((RawOpCode >> 20) & 0x7FFFF) | (((RawOpCode >> 56) & 1) << 19));
    }
    constexpr int Rc() const { return static_cast<int>((RawOpCode >> 39) & 0xFF); }
    constexpr bool ASigned() const { return ((RawOpCode >> 48) & 1) != 0; }
    constexpr bool BSigned() const { return ((RawOpCode >> 53) & 1) != 0; }
    constexpr bool Hilo() const { return ((RawOpCode >> 54) & 1) != 0; }
    constexpr Decoders::AvgMode AvgMode() const { return static_cast<Decoders::AvgMode>((RawOpCode >> 51) & 0x3); }
};

} // namespace Shader::Decoders
