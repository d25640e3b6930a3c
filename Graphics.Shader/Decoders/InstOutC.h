// Generated from the instruction format tables; InstFormatFieldTests checks every field bit by bit.
#pragma once

#include <cstdint>

#include "Graphics.Shader/Decoders/InstEnums.h"

namespace Shader::Decoders {

// Read-only view of OUT in its constant-buffer form.
struct InstOutC {
    std::uint64_t RawOpCode = 0;

    constexpr InstOutC() = default;
    constexpr explicit InstOutC(std::uint64_t rawOpCode) : RawOpCode(rawOpCode) {}

    constexpr int Rd() const { return static_cast<int>(RawOpCode & 0xFF); }
    constexpr int Ra() const { return static_cast<int>((RawOpCode >> 8) & 0xFF); }
    constexpr int Pred() const { return static_cast<int>((RawOpCode >> 16) & 0x7); }
    constexpr bool PredInv() const { return ((RawOpCode >> 19) & 1) != 0; }
    // Constant-buffer offset in 32-bit words.
    constexpr int CbufOffset() const { return static_cast<int>((RawOpCode >> 20) & 0x3FFF); }
    constexpr int CbufSlot() const { return static_cast<int>((RawOpCode >> 34) & 0x1F); }
    // Bit 0 emits a vertex, bit 1 ends the primitive.
    constexpr Decoders::OutType OutType() const { return static_cast<Decoders::OutType>((RawOpCode >> 39) & 0x3); }
};

} // namespace Shader::Decoders
