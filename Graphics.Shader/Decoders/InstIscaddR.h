// Generated from the instruction format tables; InstFormatFieldTests checks every field bit by bit.
#pragma once

#include <cstdint>

#include "Graphics.Shader/Decoders/InstEnums.h"

namespace Shader::Decoders {

// Read-only view of ISCADD in its register form.
struct InstIscaddR {
    std::uint64_t RawOpCode = 0;

    constexpr InstIscaddR() = default;
    constexpr explicit InstIscaddR(std::uint64_t rawOpCode) : RawOpCode(rawOpCode) {}

    constexpr int Rd() const { return static_cast<int>(RawOpCode & 0xFF); }
    constexpr int Ra() const { return static_cast<int>((RawOpCode >> 8) & 0xFF); }
    constexpr int Pred() const { return static_cast<int>((RawOpCode >> 16) & 0x7); }
    constexpr bool PredInv() const { return ((RawOpCode >> 19) & 1) != 0; }
    constexpr int Rb() const { return static_cast<int>((RawOpCode >> 20) & 0xFF); }
    constexpr bool WriteCC() const { return ((RawOpCode >> 47) & 1) != 0; }
    // Shift amount.
    constexpr int Imm5() const { return static_cast<int>((RawOpCode >> 39) & 0x1F); }
    constexpr Decoders::AvgMode AvgMode() const { return static_cast<Decoders::AvgMode>((RawOpCode >> 48) & 0x3); }
};

} // namespace Shader::Decoders
