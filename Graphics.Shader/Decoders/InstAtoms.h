// Generated from the instruction format tables; InstFormatFieldTests checks every field bit by bit.
#pragma once

#include <cstdint>

#include "Graphics.Shader/Decoders/InstEnums.h"

namespace Shader::Decoders {

// Read-only view of ATOMS.
struct InstAtoms {
    std::uint64_t RawOpCode = 0;

    constexpr InstAtoms() = default;
    constexpr explicit InstAtoms(std::uint64_t rawOpCode) : RawOpCode(rawOpCode) {}

    constexpr int Rd() const { return static_cast<int>(RawOpCode & 0xFF); }
    constexpr int Ra() const { return static_cast<int>((RawOpCode >> 8) & 0xFF); }
    constexpr int Pred() const { return static_cast<int>((RawOpCode >> 16) & 0x7); }
    constexpr bool PredInv() const { return ((RawOpCode >> 19) & 1) != 0; }
    constexpr int Rb() const { return static_cast<int>((RawOpCode >> 20) & 0xFF); }
    // Size code: 0 U32, 1 S32, 2 U64, 3 S64.
    constexpr int AtomsSize() const { return static_cast<int>((RawOpCode >> 28) & 0x3); }
    // Offset in 32-bit words, unsigned 22-bit (the emitter sign-extends it).
    constexpr int Offs() const { return static_cast<int>((RawOpCode >> 30) & 0x3FFFFF); }
    constexpr Decoders::AtomOp AtomOp() const { return static_cast<Decoders::AtomOp>((RawOpCode >> 52) & 0xF); }
};

} // namespace Shader::Decoders
