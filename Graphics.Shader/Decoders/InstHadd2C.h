// Generated from the instruction format tables; InstFormatFieldTests checks every field bit by bit.
#pragma once

#include <cstdint>

#include "Graphics.Shader/Decoders/InstEnums.h"

namespace Shader::Decoders {

// Read-only view of HADD2 in its constant-buffer form.
struct InstHadd2C {
    std::uint64_t RawOpCode = 0;

    constexpr InstHadd2C() = default;
    constexpr explicit InstHadd2C(std::uint64_t rawOpCode) : RawOpCode(rawOpCode) {}

    constexpr int Rd() const { return static_cast<int>(RawOpCode & 0xFF); }
    constexpr int Ra() const { return static_cast<int>((RawOpCode >> 8) & 0xFF); }
    constexpr int Pred() const { return static_cast<int>((RawOpCode >> 16) & 0x7); }
    constexpr bool PredInv() const { return ((RawOpCode >> 19) & 1) != 0; }
    // Constant-buffer offset in 32-bit words.
    constexpr int CbufOffset() const { return static_cast<int>((RawOpCode >> 20) & 0x3FFF); }
    // Five bits, so 0 to 31, directly above the 14-bit offset that ends at bit 33.
    constexpr int CbufSlot() const { return static_cast<int>((RawOpCode >> 34) & 0x1F); }
    constexpr bool NegA() const { return ((RawOpCode >> 43) & 1) != 0; }
    constexpr bool AbsA() const { return ((RawOpCode >> 44) & 1) != 0; }
    // Bit 52, whereas the HMUL2 register form uses bit 32. That bit falls inside the
    // constant-buffer offset here.
    constexpr bool Sat() const { return ((RawOpCode >> 52) & 1) != 0; }
    // The modifiers of B sit high in the word because bits 30-31, which hold them in the
    // half-precision register forms, belong to the offset. Bits 28-29 do too, so this view has no
    // BSwizzle.
    constexpr bool AbsB() const { return ((RawOpCode >> 54) & 1) != 0; }
    constexpr bool NegB() const { return ((RawOpCode >> 56) & 1) != 0; }
    constexpr Decoders::HalfSwizzle ASwizzle() const {
        return static_cast<Decoders::HalfSwizzle>((RawOpCode >> 47) & 0x3);
    }
    // Starts right after ASwizzle, which ends at bit 48.
    constexpr Decoders::OFmt OFmt() const { return static_cast<Decoders::OFmt>((RawOpCode >> 49) & 0x3); }
};

} // namespace Shader::Decoders
