// Generated from the instruction format tables; InstFormatFieldTests checks every field bit by bit.
#pragma once

#include <cstdint>

#include "Graphics.Shader/Decoders/InstEnums.h"

namespace Shader::Decoders {

// Read-only view of CONT.
struct InstCont {
    std::uint64_t RawOpCode = 0;

    constexpr InstCont() = default;
    constexpr explicit InstCont(std::uint64_t rawOpCode) : RawOpCode(rawOpCode) {}

    // Condition-code test; 15 is always.
    constexpr Decoders::Ccc Ccc() const { return static_cast<Decoders::Ccc>(RawOpCode & 0x1F); }
    constexpr int Pred() const { return static_cast<int>((RawOpCode >> 16) & 0x7); }
    constexpr bool PredInv() const { return ((RawOpCode >> 19) & 1) != 0; }
};

} // namespace Shader::Decoders
