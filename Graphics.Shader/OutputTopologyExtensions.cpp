/*
 * Maps an output topology to its GLSL layout word; PointList takes the default branch with every
 * unknown value.
 */
#include "Graphics.Shader/OutputTopologyExtensions.h"

namespace Shader {

std::string OutputTopologyExtensions::get_GlslString(OutputTopology topology) {
    switch (topology) {
    case OutputTopology::LineStrip:
        return "line_strip";
    case OutputTopology::TriangleStrip:
        return "triangle_strip";
    default:
        return "points";
    }
}

} // namespace Shader
