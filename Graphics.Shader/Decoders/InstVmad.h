// Generated from the instruction format tables; InstFormatFieldTests checks every field bit by bit.
#pragma once

#include <cstdint>

#include "Graphics.Shader/Decoders/InstEnums.h"

namespace Shader::Decoders {

// Read-only view of VMAD.
struct InstVmad {
    std::uint64_t RawOpCode = 0;

    constexpr InstVmad() = default;
    constexpr explicit InstVmad(std::uint64_t rawOpCode) : RawOpCode(rawOpCode) {}

    constexpr int Rd() const { return static_cast<int>(RawOpCode & 0xFF); }
    constexpr int Ra() const { return static_cast<int>((RawOpCode >> 8) & 0xFF); }
    constexpr int Pred() const { return static_cast<int>((RawOpCode >> 16) & 0x7); }
    constexpr bool PredInv() const { return ((RawOpCode >> 19) & 1) != 0; }
    constexpr int Rb() const { return static_cast<int>((RawOpCode >> 20) & 0xFF); }
    constexpr VectorSelect BSelect() const {
        return static_cast<VectorSelect>(((RawOpCode >> 28) & 0x7) | (((RawOpCode >> 49) & 1) << 3));
    }
    constexpr VectorSelect ASelect() const {
        return static_cast<VectorSelect>(((RawOpCode >> 36) & 0x7) | (((RawOpCode >> 48) & 1) << 3));
    }
    constexpr int Rc() const { return static_cast<int>((RawOpCode >> 39) & 0xFF); }
    constexpr bool BVideo() const { return ((RawOpCode >> 50) & 1) != 0; }
    constexpr bool Sat() const { return ((RawOpCode >> 55) & 1) != 0; }
    // Source B when BVideo is clear.
    constexpr int Imm16() const { return static_cast<int>((RawOpCode >> 20) & 0xFFFF); }
    // Right shift of the result: 1 by 7, 2 by 15.
    constexpr int Shift() const { return static_cast<int>((RawOpCode >> 51) & 0x3); }
    // 1 negates C, 2 the product, 3 adds one.
    constexpr int SignMode() const { return static_cast<int>((RawOpCode >> 53) & 0x3); }
};

} // namespace Shader::Decoders
