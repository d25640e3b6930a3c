#pragma once

#include "Common/EnumFlags.h"

#include <cstdint>

namespace Shader::StructuredIr {

// The helper code a structured program needs; the other bits are never set.
enum class HelperFunctionUsage : std::int32_t {
    None = 0,
    MultiplyHighS32 = 1 << 2,
    MultiplyHighU32 = 1 << 3,
    SwizzleAdd = 1 << 10,
    FSI = 1 << 11,
    // The float and double minimum and maximum, which give the other operand where one is a NaN.
    FloatMinMax = 1 << 12,
    DoubleMinMax = 1 << 13,
};

MORVANE_ENUM_FLAGS(HelperFunctionUsage)

} // namespace Shader::StructuredIr
