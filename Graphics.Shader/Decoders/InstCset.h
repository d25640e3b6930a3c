// Generated from the instruction format tables; InstFormatFieldTests checks every field bit by bit.
#pragma once

#include <cstdint>

#include "Graphics.Shader/Decoders/InstEnums.h"

namespace Shader::Decoders {

// Read-only view of CSET.
struct InstCset {
    std::uint64_t RawOpCode = 0;

    constexpr InstCset() = default;
    constexpr explicit InstCset(std::uint64_t rawOpCode) : RawOpCode(rawOpCode) {}

    constexpr int Rd() const { return static_cast<int>(RawOpCode & 0xFF); }
    constexpr int Pred() const { return static_cast<int>((RawOpCode >> 16) & 0x7); }
    constexpr bool PredInv() const { return ((RawOpCode >> 19) & 1) != 0; }
    constexpr int SrcPred() const { return static_cast<int>((RawOpCode >> 39) & 0x7); }
    constexpr bool SrcPredInv() const { return ((RawOpCode >> 42) & 1) != 0; }
    constexpr bool BVal() const { return ((RawOpCode >> 44) & 1) != 0; }
    // Combination with the predicate source.
    constexpr Decoders::BoolOp BoolOp() const { return static_cast<Decoders::BoolOp>((RawOpCode >> 45) & 0x3); }
    // Condition-code test.
    constexpr Decoders::Ccc Ccc() const { return static_cast<Decoders::Ccc>((RawOpCode >> 8) & 0x1F); }
};

} // namespace Shader::Decoders
