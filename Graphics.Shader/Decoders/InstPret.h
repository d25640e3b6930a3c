// Generated from the instruction format tables; InstFormatFieldTests checks every field bit by bit.
#pragma once

#include <cstdint>

namespace Shader::Decoders {

// Read-only view of PRET.
struct InstPret {
    std::uint64_t RawOpCode = 0;

    constexpr InstPret() = default;
    constexpr explicit InstPret(std::uint64_t rawOpCode) : RawOpCode(rawOpCode) {}
};

} // namespace Shader::Decoders
