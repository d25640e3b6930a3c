// Generated from the instruction format tables; InstFormatFieldTests checks every field bit by bit.
#pragma once

#include <cstdint>

#include "Graphics.Shader/Decoders/InstEnums.h"

namespace Shader::Decoders {

// Read-only view of TLD4S.
struct InstTld4s {
    // This word is the only state, so changing it changes what every accessor returns.
    std::uint64_t RawOpCode = 0;

    constexpr InstTld4s() = default;
    constexpr explicit InstTld4s(std::uint64_t rawOpCode) : RawOpCode(rawOpCode) {}

    constexpr int Rd() const { return static_cast<int>(RawOpCode & 0xFF); }
    constexpr int Ra() const { return static_cast<int>((RawOpCode >> 8) & 0xFF); }
    constexpr int Pred() const { return static_cast<int>((RawOpCode >> 16) & 0x7); }
    constexpr bool PredInv() const { return ((RawOpCode >> 19) & 1) != 0; }
    constexpr int Rb() const { return static_cast<int>((RawOpCode >> 20) & 0xFF); }
    constexpr int Rd2() const { return static_cast<int>((RawOpCode >> 28) & 0xFF); }
    // Bit 50 is the lowest bit of the InstTable index, so this flag takes part in choosing the
    // slot.
    constexpr bool Dc() const { return ((RawOpCode >> 50) & 1) != 0; }
    constexpr bool Aoffi() const { return ((RawOpCode >> 51) & 1) != 0; }
    // Ends at bit 48, and no accessor here reads bit 49, so Dc does not follow it directly.
    constexpr int TidB() const { return static_cast<int>((RawOpCode >> 36) & 0x1FFF); }
    // Two bits from 52 to 53, so the result is 0 to 3: a word with only bit 53 set gives 2. The
    // Decoders prefix is needed because the method hides the enum's name.
    constexpr Decoders::TexComp TexComp() const { return static_cast<Decoders::TexComp>((RawOpCode >> 52) & 0x3); }
};

} // namespace Shader::Decoders
