#pragma once

#include "Common/EnumFlags.h"

#include <cstdint>
#include <string>

namespace Shader::Translation {

enum class TranslationFlags : std::int32_t {
    None = 0,

    VertexA = 1 << 0,
    Compute = 1 << 1,
    DebugMode = 1 << 2,
};

MORVANE_ENUM_FLAGS(TranslationFlags)

// The member name, or the decimal value when no member has it.
std::string ToString(TranslationFlags value);

} // namespace Shader::Translation
