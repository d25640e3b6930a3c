// Generated from the instruction format tables; InstFormatFieldTests checks every field bit by bit.
#pragma once

#include <cstdint>

#include "Graphics.Shader/Decoders/InstEnums.h"

namespace Shader::Decoders {

// Read-only view of LOP3 in its register form.
struct InstLop3R {
    std::uint64_t RawOpCode = 0;

    constexpr InstLop3R() = default;
    constexpr explicit InstLop3R(std::uint64_t rawOpCode) : RawOpCode(rawOpCode) {}

    constexpr int Rd() const { return static_cast<int>(RawOpCode & 0xFF); }
    constexpr int Ra() const { return static_cast<int>((RawOpCode >> 8) & 0xFF); }
    constexpr int Pred() const { return static_cast<int>((RawOpCode >> 16) & 0x7); }
    constexpr bool PredInv() const { return ((RawOpCode >> 19) & 1) != 0; }
    constexpr int Rb() const { return static_cast<int>((RawOpCode >> 20) & 0xFF); }
    constexpr bool X() const { return ((RawOpCode >> 38) & 1) != 0; }
    constexpr int Rc() const { return static_cast<int>((RawOpCode >> 39) & 0xFF); }
    constexpr bool WriteCC() const { return ((RawOpCode >> 47) & 1) != 0; }
    // Predicate destination.
    constexpr int Pd() const { return static_cast<int>((RawOpCode >> 48) & 0x7); }
    // Truth table.
    constexpr int Imm() const { return static_cast<int>((RawOpCode >> 28) & 0xFF); }
    constexpr Decoders::PredicateOp PredicateOp() const {
        return static_cast<Decoders::PredicateOp>((RawOpCode >> 36) & 0x3);
    }
};

} // namespace Shader::Decoders
