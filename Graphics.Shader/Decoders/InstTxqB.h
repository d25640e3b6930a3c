// Generated from the instruction format tables; InstFormatFieldTests checks every field bit by bit.
#pragma once

#include <cstdint>

#include "Graphics.Shader/Decoders/InstEnums.h"

namespace Shader::Decoders {

// Read-only view of TXQB.
struct InstTxqB {
    std::uint64_t RawOpCode = 0;

    constexpr InstTxqB() = default;
    constexpr explicit InstTxqB(std::uint64_t rawOpCode) : RawOpCode(rawOpCode) {}

    constexpr int Rd() const { return static_cast<int>(RawOpCode & 0xFF); }
    constexpr int Ra() const { return static_cast<int>((RawOpCode >> 8) & 0xFF); }
    constexpr int Pred() const { return static_cast<int>((RawOpCode >> 16) & 0x7); }
    constexpr bool PredInv() const { return ((RawOpCode >> 19) & 1) != 0; }
    constexpr Decoders::TexQuery TexQuery() const { return static_cast<Decoders::TexQuery>((RawOpCode >> 22) & 0x3F); }
    constexpr int WMask() const { return static_cast<int>((RawOpCode >> 31) & 0xF); }
};

} // namespace Shader::Decoders
