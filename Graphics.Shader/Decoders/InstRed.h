// Generated from the instruction format tables; InstFormatFieldTests checks every field bit by bit.
#pragma once

#include <cstdint>

#include "Graphics.Shader/Decoders/InstEnums.h"

namespace Shader::Decoders {

// Read-only view of RED.
struct InstRed {
    std::uint64_t RawOpCode = 0;

    constexpr InstRed() = default;
    constexpr explicit InstRed(std::uint64_t rawOpCode) : RawOpCode(rawOpCode) {}

    // Data register read as a source.
    constexpr int Rb2() const { return static_cast<int>(RawOpCode & 0xFF); }
    constexpr int Ra() const { return static_cast<int>((RawOpCode >> 8) & 0xFF); }
    constexpr int Pred() const { return static_cast<int>((RawOpCode >> 16) & 0x7); }
    constexpr bool PredInv() const { return ((RawOpCode >> 19) & 1) != 0; }
    constexpr bool E() const { return ((RawOpCode >> 48) & 1) != 0; }
    constexpr Decoders::AtomSize Size() const { return static_cast<Decoders::AtomSize>((RawOpCode >> 20) & 0x7); }
    constexpr Decoders::RedOp RedOp() const { return static_cast<Decoders::RedOp>((RawOpCode >> 23) & 0x7); }
    // Byte offset, unsigned 20-bit.
    constexpr int Imm20() const { return static_cast<int>((RawOpCode >> 28) & 0xFFFFF); }
};

} // namespace Shader::Decoders
