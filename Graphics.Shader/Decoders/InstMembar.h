// Generated from the instruction format tables; InstFormatFieldTests checks every field bit by bit.
#pragma once

#include <cstdint>

namespace Shader::Decoders {

// Read-only view of MEMBAR.
struct InstMembar {
    std::uint64_t RawOpCode = 0;

    constexpr InstMembar() = default;
    constexpr explicit InstMembar(std::uint64_t rawOpCode) : RawOpCode(rawOpCode) {}

    constexpr int Pred() const { return static_cast<int>((RawOpCode >> 16) & 0x7); }
    constexpr bool PredInv() const { return ((RawOpCode >> 19) & 1) != 0; }
    // Scope of the barrier: 0 the thread group, above it the device and system.
    constexpr int Level() const { return static_cast<int>((RawOpCode >> 8) & 0x3); }
};

} // namespace Shader::Decoders
