// Generated from the instruction format tables; InstFormatFieldTests checks every field bit by bit.
#pragma once

#include <cstdint>

#include "Graphics.Shader/Decoders/InstEnums.h"

namespace Shader::Decoders {

// Read-only view of VOTE.
struct InstVote {
    std::uint64_t RawOpCode = 0;

    constexpr InstVote() = default;
    constexpr explicit InstVote(std::uint64_t rawOpCode) : RawOpCode(rawOpCode) {}

    constexpr int Rd() const { return static_cast<int>(RawOpCode & 0xFF); }
    constexpr int Pred() const { return static_cast<int>((RawOpCode >> 16) & 0x7); }
    constexpr bool PredInv() const { return ((RawOpCode >> 19) & 1) != 0; }
    constexpr int SrcPred() const { return static_cast<int>((RawOpCode >> 39) & 0x7); }
    constexpr bool SrcPredInv() const { return ((RawOpCode >> 42) & 1) != 0; }
    // Predicate destination.
    constexpr int Pd() const { return static_cast<int>((RawOpCode >> 45) & 0x7); }
    constexpr Decoders::VoteMode VoteMode() const { return static_cast<Decoders::VoteMode>((RawOpCode >> 48) & 0x3); }
};

} // namespace Shader::Decoders
