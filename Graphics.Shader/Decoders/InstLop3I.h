// Generated from the instruction format tables; InstFormatFieldTests checks every field bit by bit.
#pragma once

#include <cstdint>

namespace Shader::Decoders {

// Read-only view of LOP3 in its immediate form.
struct InstLop3I {
    std::uint64_t RawOpCode = 0;

    constexpr InstLop3I() = default;
    constexpr explicit InstLop3I(std::uint64_t rawOpCode) : RawOpCode(rawOpCode) {}

    constexpr int Rd() const { return static_cast<int>(RawOpCode & 0xFF); }
    constexpr int Ra() const { return static_cast<int>((RawOpCode >> 8) & 0xFF); }
    constexpr int Pred() const { return static_cast<int>((RawOpCode >> 16) & 0x7); }
    constexpr bool PredInv() const { return ((RawOpCode >> 19) & 1) != 0; }
    // Unsigned 20-bit value; the emitters sign-extend it where they need to.
    constexpr int Imm20() const {
        return static_cast<int>(((RawOpCode >> 20) & 0x7FFFF) | (((RawOpCode >> 56) & 1) << 19));
    }
    constexpr int Rc() const { return static_cast<int>((RawOpCode >> 39) & 0xFF); }
    constexpr bool WriteCC() const { return ((RawOpCode >> 47) & 1) != 0; }
    // Truth table.
    constexpr int Imm() const { return static_cast<int>((RawOpCode >> 48) & 0xFF); }
};

} // namespace Shader::Decoders
