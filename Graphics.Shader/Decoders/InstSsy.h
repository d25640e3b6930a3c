// Generated from the instruction format tables; InstFormatFieldTests checks every field bit by bit.
#pragma once

#include <cstdint>

namespace Shader::Decoders {

// Read-only view of SSY.
struct InstSsy {
    std::uint64_t RawOpCode = 0;

    constexpr InstSsy() = default;
    constexpr explicit InstSsy(std::uint64_t rawOpCode) : RawOpCode(rawOpCode) {}
};

} // namespace Shader::Decoders
