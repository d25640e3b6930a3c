// Generated from the instruction format tables; InstFormatFieldTests checks every field bit by bit.
#pragma once

#include <cstdint>

#include "Graphics.Shader/Decoders/InstEnums.h"

namespace Shader::Decoders {

// Read-only view of LDC.
struct InstLdc {
    std::uint64_t RawOpCode = 0;

    constexpr InstLdc() = default;
    constexpr explicit InstLdc(std::uint64_t rawOpCode) : RawOpCode(rawOpCode) {}

    constexpr int Rd() const { return static_cast<int>(RawOpCode & 0xFF); }
    constexpr int Ra() const { return static_cast<int>((RawOpCode >> 8) & 0xFF); }
    constexpr int Pred() const { return static_cast<int>((RawOpCode >> 16) & 0x7); }
    constexpr bool PredInv() const { return ((RawOpCode >> 19) & 1) != 0; }
    // Byte offset, unsigned.
    constexpr int Offset() const { return static_cast<int>((RawOpCode >> 20) & 0xFFFF); }
    constexpr int CbufSlot() const { return static_cast<int>((RawOpCode >> 36) & 0x1F); }
    // Address mode; 0 is the plain form.
    constexpr int AddressMode() const { return static_cast<int>((RawOpCode >> 44) & 0x3); }
    constexpr Decoders::LsSize2 LsSize() const { return static_cast<Decoders::LsSize2>((RawOpCode >> 48) & 0x7); }
};

} // namespace Shader::Decoders
