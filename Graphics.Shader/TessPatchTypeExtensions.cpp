/*
 * Turns a patch type number into its GLSL layout keyword, with triangles also covering unlisted
 * values.
 */
#include "Graphics.Shader/TessPatchTypeExtensions.h"

namespace Shader {

std::string TessPatchTypeExtensions::get_Glsl(TessPatchType type) {
    switch (static_cast<std::int32_t>(type)) {
    case 0:
        return "isolines";
    case 2:
        return "quads";
    default:
        return "triangles";
    }
}

} // namespace Shader
