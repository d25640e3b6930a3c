// Generated from the instruction format tables; InstFormatFieldTests checks every field bit by bit.
#pragma once

#include <cstdint>

#include "Graphics.Shader/Decoders/InstEnums.h"

namespace Shader::Decoders {

// Read-only view of DSET in its immediate form.
struct InstDsetI {
    std::uint64_t RawOpCode = 0;

    constexpr InstDsetI() = default;
    constexpr explicit InstDsetI(std::uint64_t rawOpCode) : RawOpCode(rawOpCode) {}

    constexpr int Rd() const { return static_cast<int>(RawOpCode & 0xFF); }
    constexpr int Ra() const { return static_cast<int>((RawOpCode >> 8) & 0xFF); }
    constexpr int Pred() const { return static_cast<int>((RawOpCode >> 16) & 0x7); }
    constexpr bool PredInv() const { return ((RawOpCode >> 19) & 1) != 0; }
    // Unsigned 20-bit value; the emitters sign-extend it where they need to.
    constexpr int Imm20() const {
        return static_cast<int>(((RawOpCode >> 20) & 0x7FFFF) | (((RawOpCode >> 56) & 1) << 19));
    }
    constexpr int SrcPred() const { return static_cast<int>((RawOpCode >> 39) & 0x7); }
    constexpr bool SrcPredInv() const { return ((RawOpCode >> 42) & 1) != 0; }
    constexpr bool NegA() const { return ((RawOpCode >> 43) & 1) != 0; }
    constexpr bool AbsB() const { return ((RawOpCode >> 44) & 1) != 0; }
    // Combination with the predicate source.
    constexpr Decoders::BoolOp BoolOp() const { return static_cast<Decoders::BoolOp>((RawOpCode >> 45) & 0x3); }
    constexpr bool WriteCC() const { return ((RawOpCode >> 47) & 1) != 0; }
    constexpr bool BVal() const { return ((RawOpCode >> 52) & 1) != 0; }
    constexpr bool NegB() const { return ((RawOpCode >> 53) & 1) != 0; }
    constexpr bool AbsA() const { return ((RawOpCode >> 54) & 1) != 0; }
    constexpr Decoders::FComp FComp() const { return static_cast<Decoders::FComp>((RawOpCode >> 48) & 0xF); }
};

} // namespace Shader::Decoders
