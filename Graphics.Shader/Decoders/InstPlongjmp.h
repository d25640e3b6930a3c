// Generated from the instruction format tables; InstFormatFieldTests checks every field bit by bit.
#pragma once

#include <cstdint>

namespace Shader::Decoders {

// Read-only view of PLONGJMP.
struct InstPlongjmp {
    std::uint64_t RawOpCode = 0;

    constexpr InstPlongjmp() = default;
    constexpr explicit InstPlongjmp(std::uint64_t rawOpCode) : RawOpCode(rawOpCode) {}
};

} // namespace Shader::Decoders
