// Generated from the instruction format tables; InstFormatFieldTests checks every field bit by bit.
#pragma once

#include <cstdint>

#include "Graphics.Shader/Decoders/InstEnums.h"

namespace Shader::Decoders {

// Read-only view of ST.
struct InstSt {
    // Holds the whole word; each accessor shifts and masks it on demand, so a default-constructed
    // view reads zero from every field.
    std::uint64_t RawOpCode = 0;

    constexpr InstSt() = default;
    constexpr explicit InstSt(std::uint64_t rawOpCode) : RawOpCode(rawOpCode) {}

    constexpr int Rd() const { return static_cast<int>(RawOpCode & 0xFF); }
    constexpr int Ra() const { return static_cast<int>((RawOpCode >> 8) & 0xFF); }
    constexpr int Pred() const { return static_cast<int>((RawOpCode >> 16) & 0x7); }
    constexpr bool PredInv() const { return ((RawOpCode >> 19) & 1) != 0; }
    // Covers bits 20 to 51. The result stays unsigned, so a field of all ones reads as 4294967295,
    // not -1.
    constexpr std::uint32_t Imm32() const { return static_cast<std::uint32_t>((RawOpCode >> 20) & 0xFFFFFFFF); }
    constexpr bool E() const { return ((RawOpCode >> 52) & 1) != 0; }
    constexpr Decoders::LsSize2 LsSize() const { return static_cast<Decoders::LsSize2>((RawOpCode >> 53) & 0x7); }
    constexpr int CacheOp() const { return static_cast<int>((RawOpCode >> 56) & 0x3); }
    // Bits 58 to 60, like E, LsSize and CacheOp, fall within the top 14 bits that index InstTable.
    constexpr int SrcPred() const { return static_cast<int>((RawOpCode >> 58) & 0x7); }
};

} // namespace Shader::Decoders
