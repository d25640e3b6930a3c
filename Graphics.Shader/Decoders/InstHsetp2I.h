// Generated from the instruction format tables; InstFormatFieldTests checks every field bit by bit.
#pragma once

#include <cstdint>

#include "Graphics.Shader/Decoders/InstEnums.h"

namespace Shader::Decoders {

// Read-only view of HSETP2 in its immediate form.
struct InstHsetp2I {
    std::uint64_t RawOpCode = 0;

    constexpr InstHsetp2I() = default;
    constexpr explicit InstHsetp2I(std::uint64_t rawOpCode) : RawOpCode(rawOpCode) {}

    // Second predicate destination.
    constexpr int Pdn() const { return static_cast<int>(RawOpCode & 0x7); }
    // Predicate destination.
    constexpr int Pd() const { return static_cast<int>((RawOpCode >> 3) & 0x7); }
    constexpr int Ra() const { return static_cast<int>((RawOpCode >> 8) & 0xFF); }
    constexpr int Pred() const { return static_cast<int>((RawOpCode >> 16) & 0x7); }
    constexpr bool PredInv() const { return ((RawOpCode >> 19) & 1) != 0; }
    constexpr int BimmH1() const {
        return static_cast<int>(((RawOpCode >> 30) & 0x1FF) | (((RawOpCode >> 56) & 1) << 9));
    }
    constexpr int SrcPred() const { return static_cast<int>((RawOpCode >> 39) & 0x7); }
    constexpr bool SrcPredInv() const { return ((RawOpCode >> 42) & 1) != 0; }
    constexpr bool NegA() const { return ((RawOpCode >> 43) & 1) != 0; }
    constexpr bool AbsA() const { return ((RawOpCode >> 44) & 1) != 0; }
    // Combination with the predicate source.
    constexpr Decoders::BoolOp BoolOp() const { return static_cast<Decoders::BoolOp>((RawOpCode >> 45) & 0x3); }
    constexpr bool HAnd() const { return ((RawOpCode >> 53) & 1) != 0; }
    constexpr Decoders::HalfSwizzle ASwizzle() const {
        return static_cast<Decoders::HalfSwizzle>((RawOpCode >> 47) & 0x3);
    }
    // Lane 0 of the immediate pair; BimmH1 is lane 1.
    constexpr int BimmH0() const { return static_cast<int>((RawOpCode >> 20) & 0x3FF); }
    constexpr Decoders::FComp FComp() const { return static_cast<Decoders::FComp>((RawOpCode >> 49) & 0xF); }
};

} // namespace Shader::Decoders
