// Generated from the instruction format tables; InstFormatFieldTests checks every field bit by bit.
#pragma once

#include <cstdint>

#include "Graphics.Shader/Decoders/InstEnums.h"

namespace Shader::Decoders {

// Read-only view of PSET.
struct InstPset {
    std::uint64_t RawOpCode = 0;

    constexpr InstPset() = default;
    constexpr explicit InstPset(std::uint64_t rawOpCode) : RawOpCode(rawOpCode) {}

    constexpr int Rd() const { return static_cast<int>(RawOpCode & 0xFF); }
    constexpr int Pred() const { return static_cast<int>((RawOpCode >> 16) & 0x7); }
    constexpr bool PredInv() const { return ((RawOpCode >> 19) & 1) != 0; }
    constexpr bool Src1PredInv() const { return ((RawOpCode >> 32) & 1) != 0; }
    constexpr int SrcPred() const { return static_cast<int>((RawOpCode >> 39) & 0x7); }
    constexpr bool SrcPredInv() const { return ((RawOpCode >> 42) & 1) != 0; }
    constexpr bool BVal() const { return ((RawOpCode >> 44) & 1) != 0; }
    // Combination with the predicate source.
    constexpr Decoders::BoolOp BoolOp() const { return static_cast<Decoders::BoolOp>((RawOpCode >> 45) & 0x3); }
    // First predicate source and its invert bit.
    constexpr int Src2Pred() const { return static_cast<int>((RawOpCode >> 12) & 0x7); }
    constexpr bool Src2PredInv() const { return ((RawOpCode >> 15) & 1) != 0; }
    // Second predicate source (its invert bit is Src1PredInv).
    constexpr int Src1Pred() const { return static_cast<int>((RawOpCode >> 29) & 0x7); }
    // Combination of the first two predicate sources.
    constexpr Decoders::BoolOp BoolOpAB() const { return static_cast<Decoders::BoolOp>((RawOpCode >> 24) & 0x3); }
};

} // namespace Shader::Decoders
