// Generated from the instruction format tables; InstFormatFieldTests checks every field bit by bit.
#pragma once

#include <cstdint>

namespace Shader::Decoders {

// Read-only view of GETLMEMBASE.
struct InstGetlmembase {
    std::uint64_t RawOpCode = 0;

    constexpr InstGetlmembase() = default;
    constexpr explicit InstGetlmembase(std::uint64_t rawOpCode) : RawOpCode(rawOpCode) {}

    constexpr int Rd() const { return static_cast<int>(RawOpCode & 0xFF); }
};

} // namespace Shader::Decoders
