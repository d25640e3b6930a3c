#pragma once

#include <cstdint>
#include <string>

namespace Shader {

// Geometry-shader input primitive.
enum class InputTopology : std::uint8_t {
    Points = 0,
    Lines = 1,
    LinesAdjacency = 2,
    Triangles = 3,
    TrianglesAdjacency = 4,
};

// The member name, or the decimal value when no member has it.
std::string ToString(InputTopology value);

} // namespace Shader
