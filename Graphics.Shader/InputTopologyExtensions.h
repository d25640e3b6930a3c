#pragma once

#include "Graphics.Shader/InputTopology.h"

#include <cstdint>
#include <string>

namespace Shader {

class InputTopologyExtensions {
public:
    // The GLSL layout word; "points" for an unknown value.
    static std::string get_GlslString(InputTopology topology);
    // Vertices per input primitive, adjacency included; 1 for an unknown value.
    static std::int32_t get_InputVertexCount(InputTopology topology);
    // Vertices per input primitive without adjacency; 1 for an unknown value.
    static std::int32_t get_InputVertexCountNoAdjacency(InputTopology topology);
};

} // namespace Shader
