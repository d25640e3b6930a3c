#pragma once

#include "Graphics.Shader/TessSpacing.h"

#include <string>

namespace Shader {

class TessSpacingExtensions {
public:
    // 1 "fractional_even_spacing", 2 "fractional_odd_spacing", any other value "equal_spacing".
    static std::string get_Glsl(TessSpacing spacing);
};

} // namespace Shader
