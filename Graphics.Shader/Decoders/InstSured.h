// Generated from the instruction format tables; InstFormatFieldTests checks every field bit by bit.
#pragma once

#include <cstdint>

#include "Graphics.Shader/Decoders/InstEnums.h"

namespace Shader::Decoders {

// Read-only view of SURED.
struct InstSured {
    std::uint64_t RawOpCode = 0;

    constexpr InstSured() = default;
    constexpr explicit InstSured(std::uint64_t rawOpCode) : RawOpCode(rawOpCode) {}

    constexpr int Rd() const { return static_cast<int>(RawOpCode & 0xFF); }
    constexpr int Ra() const { return static_cast<int>((RawOpCode >> 8) & 0xFF); }
    constexpr int Pred() const { return static_cast<int>((RawOpCode >> 16) & 0x7); }
    constexpr bool PredInv() const { return ((RawOpCode >> 19) & 1) != 0; }
    // Sits at bits 20 to 22, where InstSuatomCasB keeps Rb, so a word must be read through the
    // view of its own instruction.
    constexpr Decoders::SuatomSize Size() const { return static_cast<Decoders::SuatomSize>((RawOpCode >> 20) & 0x7); }
    constexpr bool BA() const { return ((RawOpCode >> 23) & 1) != 0; }
    // The return type needs its Decoders prefix because the method of the same name hides the enum
    // inside the struct.
    constexpr Decoders::RedOp RedOp() const { return static_cast<Decoders::RedOp>((RawOpCode >> 24) & 0x7); }
    constexpr Decoders::SuDim Dim() const { return static_cast<Decoders::SuDim>((RawOpCode >> 33) & 0x7); }
    // Thirteen bits from 36 to 48, giving 0 to 8191; the word 0x5000000000 yields 5.
    constexpr int TidB() const { return static_cast<int>((RawOpCode >> 36) & 0x1FFF); }
};

} // namespace Shader::Decoders
