// Generated from the instruction format tables; InstFormatFieldTests checks every field bit by bit.
#pragma once

#include <cstdint>

namespace Shader::Decoders {

// Read-only view of SETCRSPTR.
struct InstSetcrsptr {
    std::uint64_t RawOpCode = 0;

    constexpr InstSetcrsptr() = default;
    constexpr explicit InstSetcrsptr(std::uint64_t rawOpCode) : RawOpCode(rawOpCode) {}

    constexpr int Ra() const { return static_cast<int>((RawOpCode >> 8) & 0xFF); }
};

} // namespace Shader::Decoders
