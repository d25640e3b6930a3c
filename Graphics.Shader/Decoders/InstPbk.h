// Generated from the instruction format tables; InstFormatFieldTests checks every field bit by bit.
#pragma once

#include <cstdint>

namespace Shader::Decoders {

// Read-only view of PBK.
struct InstPbk {
    std::uint64_t RawOpCode = 0;

    constexpr InstPbk() = default;
    constexpr explicit InstPbk(std::uint64_t rawOpCode) : RawOpCode(rawOpCode) {}
};

} // namespace Shader::Decoders
