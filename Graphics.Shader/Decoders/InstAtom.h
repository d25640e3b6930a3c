// Generated from the instruction format tables; InstFormatFieldTests checks every field bit by bit.
#pragma once

#include <cstdint>

#include "Graphics.Shader/Decoders/InstEnums.h"

namespace Shader::Decoders {

// Read-only view of ATOM.
struct InstAtom {
    std::uint64_t RawOpCode = 0;

    constexpr InstAtom() = default;
    constexpr explicit InstAtom(std::uint64_t rawOpCode) : RawOpCode(rawOpCode) {}

    constexpr int Rd() const { return static_cast<int>(RawOpCode & 0xFF); }
    constexpr int Ra() const { return static_cast<int>((RawOpCode >> 8) & 0xFF); }
    constexpr int Pred() const { return static_cast<int>((RawOpCode >> 16) & 0x7); }
    constexpr bool PredInv() const { return ((RawOpCode >> 19) & 1) != 0; }
    constexpr int Rb() const { return static_cast<int>((RawOpCode >> 20) & 0xFF); }
    constexpr bool E() const { return ((RawOpCode >> 48) & 1) != 0; }
    // Byte offset, unsigned 20-bit (the emitter sign-extends it).
    constexpr int Imm20() const { return static_cast<int>((RawOpCode >> 28) & 0xFFFFF); }
    constexpr Decoders::AtomSize Size() const { return static_cast<Decoders::AtomSize>((RawOpCode >> 49) & 0x7); }
    constexpr Decoders::AtomOp Op() const { return static_cast<Decoders::AtomOp>((RawOpCode >> 52) & 0xF); }
};

} // namespace Shader::Decoders
