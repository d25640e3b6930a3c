#pragma once

#include "Common/EnumFlags.h"

#include <cstdint>
#include <string>

namespace Shader::Translation {

// The type of a value: element type in the low byte, component count and the array flag above.
enum class AggregateType : std::int32_t {
    Invalid = 0,
    Void = 1,
    Bool = 2,
    FP32 = 3,
    FP64 = 4,
    S32 = 5,
    U32 = 6,

    ElementTypeMask = 0xFF,

    ElementCountShift = 8,
    Vector2 = 1 << ElementCountShift,
    Vector3 = 2 << ElementCountShift,
    Vector4 = 3 << ElementCountShift,
    // Declared after the members that share their values, so that those give the text form.
    Scalar = 0 << ElementCountShift,
    ElementCountMask = 3 << ElementCountShift,

    Array = 1 << 10,
};

MORVANE_ENUM_FLAGS(AggregateType)

// The member name, or the decimal value when no member has it.
std::string ToString(AggregateType value);

} // namespace Shader::Translation
