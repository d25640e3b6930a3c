/*
 * Maps a geometry-shader input primitive to its GLSL layout word and to its vertex counts through
 * three stateless switches, which have to stay in step when a primitive is added.
 */
#include "Graphics.Shader/InputTopologyExtensions.h"

namespace Shader {

std::string InputTopologyExtensions::get_GlslString(InputTopology topology) {
    switch (topology) {
    case InputTopology::Lines:
        return "lines";
    case InputTopology::LinesAdjacency:
        return "lines_adjacency";
    case InputTopology::Triangles:
        return "triangles";
    case InputTopology::TrianglesAdjacency:
        return "triangles_adjacency";
    // Points has no case of its own and shares this branch, so a new member without a case
    // silently passes as points.
    default:
        return "points";
    }
}

std::int32_t InputTopologyExtensions::get_InputVertexCount(InputTopology topology) {
    switch (topology) {
    case InputTopology::Lines:
        return 2;
    case InputTopology::LinesAdjacency:
        return 4;
    case InputTopology::Triangles:
        return 3;
    case InputTopology::TrianglesAdjacency:
        // Three corners plus one adjacent vertex for each edge.
        return 6;
    default:
        return 1;
    }
}

std::int32_t InputTopologyExtensions::get_InputVertexCountNoAdjacency(InputTopology topology) {
    switch (topology) {
    case InputTopology::Lines:
    case InputTopology::LinesAdjacency:
        return 2;
    case InputTopology::Triangles:
    case InputTopology::TrianglesAdjacency:
        return 3;
    default:
        return 1;
    }
}

} // namespace Shader
