// Generated from the instruction format tables; InstFormatFieldTests checks every field bit by bit.
#pragma once

#include <cstdint>

#include "Graphics.Shader/Decoders/InstEnums.h"

namespace Shader::Decoders {

// Read-only view of R2P in its constant-buffer form.
struct InstR2pC {
    std::uint64_t RawOpCode = 0;

    constexpr InstR2pC() = default;
    constexpr explicit InstR2pC(std::uint64_t rawOpCode) : RawOpCode(rawOpCode) {}

    constexpr int Ra() const { return static_cast<int>((RawOpCode >> 8) & 0xFF); }
    constexpr int Pred() const { return static_cast<int>((RawOpCode >> 16) & 0x7); }
    constexpr bool PredInv() const { return ((RawOpCode >> 19) & 1) != 0; }
    // Constant-buffer offset in 32-bit words.
    constexpr int CbufOffset() const { return static_cast<int>((RawOpCode >> 20) & 0x3FFF); }
    constexpr int CbufSlot() const { return static_cast<int>((RawOpCode >> 34) & 0x1F); }
    constexpr bool Ccpr() const { return ((RawOpCode >> 40) & 1) != 0; }
    constexpr Decoders::ByteSel ByteSel() const { return static_cast<Decoders::ByteSel>((RawOpCode >> 41) & 0x3); }
};

} // namespace Shader::Decoders
