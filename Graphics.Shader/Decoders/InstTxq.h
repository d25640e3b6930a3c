// Generated from the instruction format tables; InstFormatFieldTests checks every field bit by bit.
#pragma once

#include <cstdint>

#include "Graphics.Shader/Decoders/InstEnums.h"

namespace Shader::Decoders {

// Read-only view of TXQ.
struct InstTxq {
    std::uint64_t RawOpCode = 0;

    constexpr InstTxq() = default;
    constexpr explicit InstTxq(std::uint64_t rawOpCode) : RawOpCode(rawOpCode) {}

    constexpr int Rd() const { return static_cast<int>(RawOpCode & 0xFF); }
    constexpr int Ra() const { return static_cast<int>((RawOpCode >> 8) & 0xFF); }
    constexpr int Pred() const { return static_cast<int>((RawOpCode >> 16) & 0x7); }
    constexpr bool PredInv() const { return ((RawOpCode >> 19) & 1) != 0; }
    constexpr Decoders::TexQuery TexQuery() const { return static_cast<Decoders::TexQuery>((RawOpCode >> 22) & 0x3F); }
    constexpr int WMask() const { return static_cast<int>((RawOpCode >> 31) & 0xF); }
    constexpr int TidB() const { return static_cast<int>((RawOpCode >> 36) & 0x1FFF); }
};

} // namespace Shader::Decoders
