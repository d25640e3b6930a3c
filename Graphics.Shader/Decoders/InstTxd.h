// Generated from the instruction format tables; InstFormatFieldTests checks every field bit by bit.
#pragma once

#include <cstdint>

#include "Graphics.Shader/Decoders/InstEnums.h"

namespace Shader::Decoders {

// Read-only view of TXD.
struct InstTxd {
    std::uint64_t RawOpCode = 0;

    constexpr InstTxd() = default;
    constexpr explicit InstTxd(std::uint64_t rawOpCode) : RawOpCode(rawOpCode) {}

    constexpr int Rd() const { return static_cast<int>(RawOpCode & 0xFF); }
    constexpr int Ra() const { return static_cast<int>((RawOpCode >> 8) & 0xFF); }
    constexpr int Pred() const { return static_cast<int>((RawOpCode >> 16) & 0x7); }
    constexpr bool PredInv() const { return ((RawOpCode >> 19) & 1) != 0; }
    constexpr int Rb() const { return static_cast<int>((RawOpCode >> 20) & 0xFF); }
    // A single bit wedged between WMask (bits 31 to 34) and TidB (from bit 36); widening either
    // neighbour's mask would pull it in.
    constexpr bool Toff() const { return ((RawOpCode >> 35) & 1) != 0; }
    // Predicate destination.
    constexpr int Pd() const { return static_cast<int>((RawOpCode >> 51) & 0x7); }
    // Occupies bits 28 to 30, part of the range that InstTexs and InstTld4s read as Rd2.
    constexpr Decoders::TexDim Dim() const { return static_cast<Decoders::TexDim>((RawOpCode >> 28) & 0x7); }
    // Returned as raw bits from 0 to 15. The word 0x280000000 gives 5, meaning mask bits 0 and 2
    // are set.
    constexpr int WMask() const { return static_cast<int>((RawOpCode >> 31) & 0xF); }
    // Has the same position and width as in InstTexs and InstTld4s.
    constexpr int TidB() const { return static_cast<int>((RawOpCode >> 36) & 0x1FFF); }
};

} // namespace Shader::Decoders
