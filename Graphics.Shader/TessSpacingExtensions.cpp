/*
 * Turns a spacing number into its GLSL layout keyword, with equal spacing covering 0 and unlisted
 * values.
 */
#include "Graphics.Shader/TessSpacingExtensions.h"

namespace Shader {

std::string TessSpacingExtensions::get_Glsl(TessSpacing spacing) {
    switch (static_cast<std::int32_t>(spacing)) {
    case 1:
        return "fractional_even_spacing";
    case 2:
        return "fractional_odd_spacing";
    default:
        return "equal_spacing";
    }
}

} // namespace Shader
