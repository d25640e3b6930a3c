#pragma once

#include <cstdint>
#include <string>

namespace Shader {

enum class ShaderStage : std::uint8_t {
    Compute = 0,
    Vertex = 1,
    TessellationControl = 2,
    TessellationEvaluation = 3,
    Geometry = 4,
    Fragment = 5,

    Count = 6,
};

// The member name, or the decimal value when no member has it.
std::string ToString(ShaderStage value);

} // namespace Shader
