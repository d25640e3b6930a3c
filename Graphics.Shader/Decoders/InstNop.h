// Generated from the instruction format tables; InstFormatFieldTests checks every field bit by bit.
#pragma once

#include <cstdint>

namespace Shader::Decoders {

// Read-only view of NOP.
struct InstNop {
    std::uint64_t RawOpCode = 0;

    constexpr InstNop() = default;
    constexpr explicit InstNop(std::uint64_t rawOpCode) : RawOpCode(rawOpCode) {}

    constexpr int Pred() const { return static_cast<int>((RawOpCode >> 16) & 0x7); }
    constexpr bool PredInv() const { return ((RawOpCode >> 19) & 1) != 0; }
};

} // namespace Shader::Decoders
