#pragma once

#include <cstdint>
#include <string>

namespace Shader {

// Alpha-test comparison of the graphics state; Always means no test.
enum class AlphaTestOp : std::int32_t {
    Never = 1,
    Less = 2,
    Equal = 3,
    LessOrEqual = 4,
    Greater = 5,
    NotEqual = 6,
    GreaterOrEqual = 7,
    Always = 8,
};

// The member name, or the decimal value when no member has it.
std::string ToString(AlphaTestOp value);

} // namespace Shader
