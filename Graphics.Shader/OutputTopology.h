#pragma once

#include <cstdint>
#include <string>

namespace Shader {

// Geometry output primitive, as the program header codes it.
enum class OutputTopology : std::int32_t {
    PointList = 1,
    LineStrip = 6,
    TriangleStrip = 7,
};

// The member name, or the decimal value when no member has it.
std::string ToString(OutputTopology value);

} // namespace Shader
