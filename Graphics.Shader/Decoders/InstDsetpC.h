// Generated from the instruction format tables; InstFormatFieldTests checks every field bit by bit.
#pragma once

#include <cstdint>

#include "Graphics.Shader/Decoders/InstEnums.h"

namespace Shader::Decoders {

// Read-only view of DSETP in its constant-buffer form.
struct InstDsetpC {
    std::uint64_t RawOpCode = 0;

    constexpr InstDsetpC() = default;
    constexpr explicit InstDsetpC(std::uint64_t rawOpCode) : RawOpCode(rawOpCode) {}

    // Second predicate destination.
    constexpr int Pdn() const { return static_cast<int>(RawOpCode & 0x7); }
    // Predicate destination.
    constexpr int Pd() const { return static_cast<int>((RawOpCode >> 3) & 0x7); }
    constexpr int Ra() const { return static_cast<int>((RawOpCode >> 8) & 0xFF); }
    constexpr int Pred() const { return static_cast<int>((RawOpCode >> 16) & 0x7); }
    constexpr bool PredInv() const { return ((RawOpCode >> 19) & 1) != 0; }
    // Constant-buffer offset in 32-bit words.
    constexpr int CbufOffset() const { return static_cast<int>((RawOpCode >> 20) & 0x3FFF); }
    constexpr int CbufSlot() const { return static_cast<int>((RawOpCode >> 34) & 0x1F); }
    constexpr int SrcPred() const { return static_cast<int>((RawOpCode >> 39) & 0x7); }
    constexpr bool SrcPredInv() const { return ((RawOpCode >> 42) & 1) != 0; }
    constexpr bool NegA() const { return ((RawOpCode >> 43) & 1) != 0; }
    constexpr bool AbsB() const { return ((RawOpCode >> 44) & 1) != 0; }
    // Combination with the predicate source.
    constexpr Decoders::BoolOp BoolOp() const { return static_cast<Decoders::BoolOp>((RawOpCode >> 45) & 0x3); }
    constexpr bool NegB() const { return ((RawOpCode >> 6) & 1) != 0; }
    constexpr bool AbsA() const { return ((RawOpCode >> 7) & 1) != 0; }
    constexpr Decoders::FComp FComp() const { return static_cast<Decoders::FComp>((RawOpCode >> 48) & 0xF); }
};

} // namespace Shader::Decoders
