// Generated from the instruction format tables; InstFormatFieldTests checks every field bit by bit.
#pragma once

#include <cstdint>

#include "Graphics.Shader/Decoders/InstEnums.h"

namespace Shader::Decoders {

// Read-only view of HSETP2 in its register form.
struct InstHsetp2R {
    std::uint64_t RawOpCode = 0;

    constexpr InstHsetp2R() = default;
    constexpr explicit InstHsetp2R(std::uint64_t rawOpCode) : RawOpCode(rawOpCode) {}

    // Second predicate destination.
    constexpr int Pdn() const { return static_cast<int>(RawOpCode & 0x7); }
    // Predicate destination.
    constexpr int Pd() const { return static_cast<int>((RawOpCode >> 3) & 0x7); }
    // The byte below holds two 3-bit predicate indices instead of a destination register, which is
    // why this view has no Rd.
    constexpr int Ra() const { return static_cast<int>((RawOpCode >> 8) & 0xFF); }
    constexpr int Pred() const { return static_cast<int>((RawOpCode >> 16) & 0x7); }
    constexpr bool PredInv() const { return ((RawOpCode >> 19) & 1) != 0; }
    constexpr int Rb() const { return static_cast<int>((RawOpCode >> 20) & 0xFF); }
    // A predicate index from 0 to 7 in bits 39-41, with its own inversion flag at bit 42. It is
    // separate from Pred and PredInv, which sit at bits 16-19.
    constexpr int SrcPred() const { return static_cast<int>((RawOpCode >> 39) & 0x7); }
    constexpr bool SrcPredInv() const { return ((RawOpCode >> 42) & 1) != 0; }
    constexpr bool NegA() const { return ((RawOpCode >> 43) & 1) != 0; }
    constexpr bool AbsA() const { return ((RawOpCode >> 44) & 1) != 0; }
    // Combination with the predicate source.
    constexpr Decoders::BoolOp BoolOp() const { return static_cast<Decoders::BoolOp>((RawOpCode >> 45) & 0x3); }
    // Bit 49 here but bit 53 in the immediate form, where bits 49-52 hold FComp.
    constexpr bool HAnd() const { return ((RawOpCode >> 49) & 1) != 0; }
    constexpr Decoders::HalfSwizzle ASwizzle() const {
        return static_cast<Decoders::HalfSwizzle>((RawOpCode >> 47) & 0x3);
    }
    constexpr Decoders::HalfSwizzle BSwizzle() const {
        return static_cast<Decoders::HalfSwizzle>((RawOpCode >> 28) & 0x3);
    }
    constexpr bool AbsB() const { return ((RawOpCode >> 30) & 1) != 0; }
    constexpr bool NegB() const { return ((RawOpCode >> 31) & 1) != 0; }
    // Four bits, 35-38, giving 0 to 15. The immediate form moves this field to 49-52 because
    // BimmH1 covers bits 30-38 there, so the two views can't share this accessor.
    constexpr Decoders::FComp FComp() const { return static_cast<Decoders::FComp>((RawOpCode >> 35) & 0xF); }
};

} // namespace Shader::Decoders
