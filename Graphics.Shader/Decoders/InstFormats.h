#pragma once

#include <cstdint>

#include "Graphics.Shader/Decoders/InstEnums.h"

namespace Shader::Decoders {

// One read-only view per instruction format, expanded from the rows of InstFormats.def: an emitter
// holds the word as Inst<Name> and reads each field through its accessor. The accessors are
// constexpr shifts and masks of constant counts, so a field read costs what a hand-written one does.
#define MORVANE_FORMAT(Name)                                                                                           \
    struct Inst##Name {                                                                                                \
        std::uint64_t RawOpCode = 0;                                                                                   \
                                                                                                                       \
        constexpr Inst##Name() = default;                                                                              \
        constexpr explicit Inst##Name(std::uint64_t rawOpCode) : RawOpCode(rawOpCode) {}
#define MORVANE_FIELD(Field, Type, Low, Width)                                                                         \
    constexpr Type Field() const {                                                                                     \
        return static_cast<Type>((RawOpCode >> (Low)) & ((std::uint64_t{1} << (Width)) - 1));                          \
    }
#define MORVANE_SPLIT_FIELD(Field, Type, Low, Width, TopBit)                                                           \
    constexpr Type Field() const {                                                                                     \
        return static_cast<Type>(((RawOpCode >> (Low)) & ((std::uint64_t{1} << (Width)) - 1)) |                        \
                                 (((RawOpCode >> (TopBit)) & 1) << (Width)));                                          \
    }
#define MORVANE_FORMAT_END                                                                                             \
    }                                                                                                                  \
    ;
#include "Graphics.Shader/Decoders/InstFormats.def"
#undef MORVANE_FORMAT
#undef MORVANE_FIELD
#undef MORVANE_SPLIT_FIELD
#undef MORVANE_FORMAT_END

} // namespace Shader::Decoders
