#pragma once

#include <cstdint>

#include "Graphics.Shader/Decoders/InstEmitter.h"
#include "Graphics.Shader/Decoders/InstName.h"
#include "Graphics.Shader/Decoders/InstProps.h"

namespace Shader::Decoders {

// One decoded instruction, held by value in the decoder's block lists. The all-zero value is the
// "no instruction" answer for an empty block.
struct InstOp {
    InstEmitter Emitter = nullptr; // null for a word that no table row matches
    std::uint64_t Address = 0;     // byte offset from the start of the decoded code
    std::uint64_t RawOpCode = 0;
    InstProps Props = InstProps::None;
    InstName Name = InstName::Invalid;

    // Target of a branch, call or push: the next instruction's address plus the signed 24-bit
    // offset in bits 20..43, wrapping in 64 bits.
    constexpr std::uint64_t GetAbsoluteAddress() const noexcept {
        std::uint64_t offset = (RawOpCode >> 20) & 0xFFFFFFu;
        offset = (offset ^ 0x800000u) - 0x800000u; // sign-extend without signed overflow
        return Address + 8 + offset;
    }
};

} // namespace Shader::Decoders
