// Generated from the instruction format tables; InstFormatFieldTests checks every field bit by bit.
#pragma once

#include <cstdint>

namespace Shader::Decoders {

// Read-only view of ALD.
struct InstAld {
    std::uint64_t RawOpCode = 0;

    constexpr InstAld() = default;
    constexpr explicit InstAld(std::uint64_t rawOpCode) : RawOpCode(rawOpCode) {}

    constexpr int Rd() const { return static_cast<int>(RawOpCode & 0xFF); }
    constexpr int Ra() const { return static_cast<int>((RawOpCode >> 8) & 0xFF); }
    constexpr int Pred() const { return static_cast<int>((RawOpCode >> 16) & 0x7); }
    constexpr bool PredInv() const { return ((RawOpCode >> 19) & 1) != 0; }
    // Attribute byte offset.
    constexpr int Offset() const { return static_cast<int>((RawOpCode >> 20) & 0x7FF); }
    constexpr bool Patch() const { return ((RawOpCode >> 31) & 1) != 0; }
    constexpr bool O() const { return ((RawOpCode >> 32) & 1) != 0; }
    // Component count minus one.
    constexpr int Size() const { return static_cast<int>((RawOpCode >> 47) & 0x3); }
    // Vertex register.
    constexpr int Rc() const { return static_cast<int>((RawOpCode >> 39) & 0xFF); }
};

} // namespace Shader::Decoders
