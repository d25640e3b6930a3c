// Generated from the instruction format tables; InstFormatFieldTests checks every field bit by bit.
#pragma once

#include <cstdint>

namespace Shader::Decoders {

// Read-only view of CCTLT, both encodings.
struct InstCctlt {
    std::uint64_t RawOpCode = 0;

    constexpr InstCctlt() = default;
    constexpr explicit InstCctlt(std::uint64_t rawOpCode) : RawOpCode(rawOpCode) {}

    constexpr int Pred() const { return static_cast<int>((RawOpCode >> 16) & 0x7); }
    constexpr bool PredInv() const { return ((RawOpCode >> 19) & 1) != 0; }
    constexpr int Rc() const { return static_cast<int>((RawOpCode >> 39) & 0xFF); }
};

} // namespace Shader::Decoders
