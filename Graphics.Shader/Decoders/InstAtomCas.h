// Generated from the instruction format tables; InstFormatFieldTests checks every field bit by bit.
#pragma once

#include <cstdint>

namespace Shader::Decoders {

// Read-only view of ATOMCAS.
struct InstAtomCas {
    std::uint64_t RawOpCode = 0;

    constexpr InstAtomCas() = default;
    constexpr explicit InstAtomCas(std::uint64_t rawOpCode) : RawOpCode(rawOpCode) {}

    constexpr int Rd() const { return static_cast<int>(RawOpCode & 0xFF); }
    constexpr int Ra() const { return static_cast<int>((RawOpCode >> 8) & 0xFF); }
    constexpr int Pred() const { return static_cast<int>((RawOpCode >> 16) & 0x7); }
    constexpr bool PredInv() const { return ((RawOpCode >> 19) & 1) != 0; }
    constexpr int Rb() const { return static_cast<int>((RawOpCode >> 20) & 0xFF); }
    // Takes bits 28 to 47 without sign extension, so a field of all ones yields 1048575 and not
    // -1; a caller that needs a signed value must extend it from bit 19.
    constexpr int Imm20() const { return static_cast<int>((RawOpCode >> 28) & 0xFFFFF); }
    constexpr bool E() const { return ((RawOpCode >> 48) & 1) != 0; }
    // One bit, so the result is 0 or 1. ATOM reads three bits from this same position; here the
    // upper two belong to BcRz.
    constexpr int Size() const { return static_cast<int>((RawOpCode >> 49) & 0x1); }
    constexpr int BcRz() const { return static_cast<int>((RawOpCode >> 50) & 0x3); }
};

} // namespace Shader::Decoders
