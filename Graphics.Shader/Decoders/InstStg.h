// Generated from the instruction format tables; InstFormatFieldTests checks every field bit by bit.
#pragma once

#include <cstdint>

#include "Graphics.Shader/Decoders/InstEnums.h"

namespace Shader::Decoders {

// Read-only view of STG.
struct InstStg {
    std::uint64_t RawOpCode = 0;

    constexpr InstStg() = default;
    constexpr explicit InstStg(std::uint64_t rawOpCode) : RawOpCode(rawOpCode) {}

    constexpr int Rd() const { return static_cast<int>(RawOpCode & 0xFF); }
    constexpr int Ra() const { return static_cast<int>((RawOpCode >> 8) & 0xFF); }
    constexpr int Pred() const { return static_cast<int>((RawOpCode >> 16) & 0x7); }
    constexpr bool PredInv() const { return ((RawOpCode >> 19) & 1) != 0; }
    constexpr bool E() const { return ((RawOpCode >> 45) & 1) != 0; }
    // Byte offset, unsigned 24-bit (the emitter sign-extends it).
    constexpr int Imm24() const { return static_cast<int>((RawOpCode >> 20) & 0xFFFFFF); }
    constexpr Decoders::LsSize2 LsSize() const { return static_cast<Decoders::LsSize2>((RawOpCode >> 48) & 0x7); }
};

} // namespace Shader::Decoders
