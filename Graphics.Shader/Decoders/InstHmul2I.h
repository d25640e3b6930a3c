// Generated from the instruction format tables; InstFormatFieldTests checks every field bit by bit.
#pragma once

#include <cstdint>

#include "Graphics.Shader/Decoders/InstEnums.h"

namespace Shader::Decoders {

// Read-only view of HMUL2 in its immediate form.
struct InstHmul2I {
    std::uint64_t RawOpCode = 0;

    constexpr InstHmul2I() = default;
    constexpr explicit InstHmul2I(std::uint64_t rawOpCode) : RawOpCode(rawOpCode) {}

    constexpr int Rd() const { return static_cast<int>(RawOpCode & 0xFF); }
    constexpr int Ra() const { return static_cast<int>((RawOpCode >> 8) & 0xFF); }
    constexpr int Pred() const { return static_cast<int>((RawOpCode >> 16) & 0x7); }
    constexpr bool PredInv() const { return ((RawOpCode >> 19) & 1) != 0; }
    constexpr int BimmH1() const {
        return static_cast<int>(((RawOpCode >> 30) & 0x1FF) | (((RawOpCode >> 56) & 1) << 9));
    }
    constexpr bool NegA() const { return ((RawOpCode >> 43) & 1) != 0; }
    constexpr bool AbsA() const { return ((RawOpCode >> 44) & 1) != 0; }
    constexpr bool Sat() const { return ((RawOpCode >> 52) & 1) != 0; }
    constexpr Decoders::HalfSwizzle ASwizzle() const {
        return static_cast<Decoders::HalfSwizzle>((RawOpCode >> 47) & 0x3);
    }
    constexpr Decoders::OFmt OFmt() const { return static_cast<Decoders::OFmt>((RawOpCode >> 49) & 0x3); }
    // Lane 0 of the immediate pair; BimmH1 is lane 1.
    constexpr int BimmH0() const { return static_cast<int>((RawOpCode >> 20) & 0x3FF); }
};

} // namespace Shader::Decoders
