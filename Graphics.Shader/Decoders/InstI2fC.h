// Generated from the instruction format tables; InstFormatFieldTests checks every field bit by bit.
#pragma once

#include <cstdint>

#include "Graphics.Shader/Decoders/InstEnums.h"

namespace Shader::Decoders {

// Read-only view of I2F in its constant-buffer form.
struct InstI2fC {
    std::uint64_t RawOpCode = 0;

    constexpr InstI2fC() = default;
    constexpr explicit InstI2fC(std::uint64_t rawOpCode) : RawOpCode(rawOpCode) {}

    constexpr int Rd() const { return static_cast<int>(RawOpCode & 0xFF); }
    constexpr Decoders::ISrcFmt ISrcFmt() const {
        return static_cast<Decoders::ISrcFmt>(((RawOpCode >> 10) & 0x3) | (((RawOpCode >> 13) & 1) << 2));
    }
    constexpr int Pred() const { return static_cast<int>((RawOpCode >> 16) & 0x7); }
    constexpr bool PredInv() const { return ((RawOpCode >> 19) & 1) != 0; }
    // Constant-buffer offset in 32-bit words.
    constexpr int CbufOffset() const { return static_cast<int>((RawOpCode >> 20) & 0x3FFF); }
    constexpr int CbufSlot() const { return static_cast<int>((RawOpCode >> 34) & 0x1F); }
    constexpr bool NegB() const { return ((RawOpCode >> 45) & 1) != 0; }
    constexpr bool AbsB() const { return ((RawOpCode >> 49) & 1) != 0; }
    constexpr Decoders::DstFmt DstFmt() const { return static_cast<Decoders::DstFmt>((RawOpCode >> 8) & 0x3); }
    constexpr Decoders::ByteSel ByteSel() const { return static_cast<Decoders::ByteSel>((RawOpCode >> 41) & 0x3); }
};

} // namespace Shader::Decoders
