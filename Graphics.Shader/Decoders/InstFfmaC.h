// Generated from the instruction format tables; InstFormatFieldTests checks every field bit by bit.
#pragma once

#include <cstdint>

#include "Graphics.Shader/Decoders/InstEnums.h"

namespace Shader::Decoders {

// Read-only view of FFMA in its constant-buffer form.
struct InstFfmaC {
    std::uint64_t RawOpCode = 0;

    constexpr InstFfmaC() = default;
    constexpr explicit InstFfmaC(std::uint64_t rawOpCode) : RawOpCode(rawOpCode) {}

    constexpr int Rd() const { return static_cast<int>(RawOpCode & 0xFF); }
    constexpr int Ra() const { return static_cast<int>((RawOpCode >> 8) & 0xFF); }
    constexpr int Pred() const { return static_cast<int>((RawOpCode >> 16) & 0x7); }
    constexpr bool PredInv() const { return ((RawOpCode >> 19) & 1) != 0; }
    // Constant-buffer offset in 32-bit words.
    constexpr int CbufOffset() const { return static_cast<int>((RawOpCode >> 20) & 0x3FFF); }
    constexpr int CbufSlot() const { return static_cast<int>((RawOpCode >> 34) & 0x1F); }
    constexpr int Rc() const { return static_cast<int>((RawOpCode >> 39) & 0xFF); }
    constexpr bool WriteCC() const { return ((RawOpCode >> 47) & 1) != 0; }
    constexpr bool NegA() const { return ((RawOpCode >> 48) & 1) != 0; }
    constexpr bool NegC() const { return ((RawOpCode >> 49) & 1) != 0; }
    constexpr bool Sat() const { return ((RawOpCode >> 50) & 1) != 0; }
    constexpr Decoders::Fmz Fmz() const { return static_cast<Decoders::Fmz>((RawOpCode >> 53) & 0x3); }
};

} // namespace Shader::Decoders
