// Generated from the instruction format tables; InstFormatFieldTests checks every field bit by bit.
#pragma once

#include <cstdint>

#include "Graphics.Shader/Decoders/InstEnums.h"

namespace Shader::Decoders {

// Read-only view of VSETP.
struct InstVsetp {
    std::uint64_t RawOpCode = 0;

    constexpr InstVsetp() = default;
    constexpr explicit InstVsetp(std::uint64_t rawOpCode) : RawOpCode(rawOpCode) {}

    // Second predicate destination.
    constexpr int Pdn() const { return static_cast<int>(RawOpCode & 0x7); }
    // Predicate destination.
    constexpr int Pd() const { return static_cast<int>((RawOpCode >> 3) & 0x7); }
    constexpr int Ra() const { return static_cast<int>((RawOpCode >> 8) & 0xFF); }
    constexpr int Pred() const { return static_cast<int>((RawOpCode >> 16) & 0x7); }
    constexpr bool PredInv() const { return ((RawOpCode >> 19) & 1) != 0; }
    constexpr int Rb() const { return static_cast<int>((RawOpCode >> 20) & 0xFF); }
    constexpr VectorSelect BSelect() const {
        return static_cast<VectorSelect>(((RawOpCode >> 28) & 0x7) | (((RawOpCode >> 49) & 1) << 3));
    }
    constexpr VectorSelect ASelect() const {
        return static_cast<VectorSelect>(((RawOpCode >> 36) & 0x7) | (((RawOpCode >> 48) & 1) << 3));
    }
    constexpr int SrcPred() const { return static_cast<int>((RawOpCode >> 39) & 0x7); }
    constexpr bool SrcPredInv() const { return ((RawOpCode >> 42) & 1) != 0; }
    constexpr IComp VComp() const {
        return static_cast<IComp>(((RawOpCode >> 43) & 0x3) | (((RawOpCode >> 47) & 1) << 2));
    }
    // Combination with the predicate source.
    constexpr Decoders::BoolOp BoolOp() const { return static_cast<Decoders::BoolOp>((RawOpCode >> 45) & 0x3); }
    constexpr bool BVideo() const { return ((RawOpCode >> 50) & 1) != 0; }
    // Source B when BVideo is clear.
    constexpr int Imm16() const { return static_cast<int>((RawOpCode >> 20) & 0xFFFF); }
};

} // namespace Shader::Decoders
