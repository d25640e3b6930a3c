// Generated from the instruction format tables; InstFormatFieldTests checks every field bit by bit.
#pragma once

#include <cstdint>

#include "Graphics.Shader/Decoders/InstEnums.h"

namespace Shader::Decoders {

// Read-only view of BAR.
struct InstBar {
    std::uint64_t RawOpCode = 0;

    constexpr InstBar() = default;
    constexpr explicit InstBar(std::uint64_t rawOpCode) : RawOpCode(rawOpCode) {}

    constexpr int Ra() const { return static_cast<int>((RawOpCode >> 8) & 0xFF); }
    constexpr int Pred() const { return static_cast<int>((RawOpCode >> 16) & 0x7); }
    constexpr bool PredInv() const { return ((RawOpCode >> 19) & 1) != 0; }
    constexpr int SrcPred() const { return static_cast<int>((RawOpCode >> 39) & 0x7); }
    constexpr bool SrcPredInv() const { return ((RawOpCode >> 42) & 1) != 0; }
    constexpr Decoders::BarOp BarOp() const { return static_cast<Decoders::BarOp>((RawOpCode >> 32) & 0x7); }
};

} // namespace Shader::Decoders
