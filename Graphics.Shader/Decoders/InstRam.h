// Generated from the instruction format tables; InstFormatFieldTests checks every field bit by bit.
#pragma once

#include <cstdint>

namespace Shader::Decoders {

// Read-only view of RAM.
struct InstRam {
    std::uint64_t RawOpCode = 0;

    constexpr InstRam() = default;
    constexpr explicit InstRam(std::uint64_t rawOpCode) : RawOpCode(rawOpCode) {}
};

} // namespace Shader::Decoders
