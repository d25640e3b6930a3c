// Generated from the instruction format tables; InstFormatFieldTests checks every field bit by bit.
#pragma once

#include <cstdint>

#include "Graphics.Shader/Decoders/InstEnums.h"

namespace Shader::Decoders {

// Read-only view of CSETP.
struct InstCsetp {
    std::uint64_t RawOpCode = 0;

    constexpr InstCsetp() = default;
    constexpr explicit InstCsetp(std::uint64_t rawOpCode) : RawOpCode(rawOpCode) {}

    // Second predicate destination.
    constexpr int Pdn() const { return static_cast<int>(RawOpCode & 0x7); }
    // Predicate destination.
    constexpr int Pd() const { return static_cast<int>((RawOpCode >> 3) & 0x7); }
    constexpr int Pred() const { return static_cast<int>((RawOpCode >> 16) & 0x7); }
    constexpr bool PredInv() const { return ((RawOpCode >> 19) & 1) != 0; }
    constexpr int SrcPred() const { return static_cast<int>((RawOpCode >> 39) & 0x7); }
    constexpr bool SrcPredInv() const { return ((RawOpCode >> 42) & 1) != 0; }
    // Combination with the predicate source.
    constexpr Decoders::BoolOp BoolOp() const { return static_cast<Decoders::BoolOp>((RawOpCode >> 45) & 0x3); }
    // Condition-code test.
    constexpr Decoders::Ccc Ccc() const { return static_cast<Decoders::Ccc>((RawOpCode >> 8) & 0x1F); }
};

} // namespace Shader::Decoders
