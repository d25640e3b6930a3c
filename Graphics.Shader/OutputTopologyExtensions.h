#pragma once

#include "Graphics.Shader/OutputTopology.h"

#include <string>

namespace Shader {

class OutputTopologyExtensions {
public:
    // "line_strip", "triangle_strip", or "points" for any other value.
    static std::string get_GlslString(OutputTopology topology);
};

} // namespace Shader
