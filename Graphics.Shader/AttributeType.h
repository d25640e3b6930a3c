#pragma once

#include "Common/EnumFlags.h"

#include <cstdint>
#include <string>

namespace Shader {

// Component type of a vertex attribute or fragment output in the low six bits, packing flags above.
enum class AttributeType : std::uint8_t {
    Float = 0,
    Sint = 1,
    Uint = 2,
    Sscaled = 3,
    Uscaled = 4,

    Packed = 1 << 6,
    PackedRgb10A2Signed = 1 << 7,
    AnyPacked = Packed | PackedRgb10A2Signed,
};

MORVANE_ENUM_FLAGS(AttributeType)

// The member name, or the decimal value when no member has it.
std::string ToString(AttributeType value);

} // namespace Shader
