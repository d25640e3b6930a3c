// Generated from the instruction format tables; InstFormatFieldTests checks every field bit by bit.
#pragma once

#include <cstdint>

#include "Graphics.Shader/Decoders/InstEnums.h"

namespace Shader::Decoders {

// Read-only view of MUFU.
struct InstMufu {
    std::uint64_t RawOpCode = 0;

    constexpr InstMufu() = default;
    constexpr explicit InstMufu(std::uint64_t rawOpCode) : RawOpCode(rawOpCode) {}

    constexpr int Rd() const { return static_cast<int>(RawOpCode & 0xFF); }
    constexpr int Ra() const { return static_cast<int>((RawOpCode >> 8) & 0xFF); }
    constexpr int Pred() const { return static_cast<int>((RawOpCode >> 16) & 0x7); }
    constexpr bool PredInv() const { return ((RawOpCode >> 19) & 1) != 0; }
    // AbsA and NegA are independent bits, 46 and 48, so both can be set in one word; bit 47
    // between them is not read here.
    constexpr bool AbsA() const { return ((RawOpCode >> 46) & 1) != 0; }
    constexpr bool NegA() const { return ((RawOpCode >> 48) & 1) != 0; }
    constexpr bool Sat() const { return ((RawOpCode >> 50) & 1) != 0; }
    // Takes bits 20..23, so 0x500000 yields 5. The cast does not check that the value has an
    // enumerator. The return type needs its Decoders:: qualifier because the method's own name
    // hides the enum inside the struct.
    constexpr Decoders::MufuOp MufuOp() const { return static_cast<Decoders::MufuOp>((RawOpCode >> 20) & 0xF); }
};

} // namespace Shader::Decoders
