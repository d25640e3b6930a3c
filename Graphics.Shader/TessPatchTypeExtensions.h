#pragma once

#include "Graphics.Shader/TessPatchType.h"

#include <string>

namespace Shader {

class TessPatchTypeExtensions {
public:
    // 0 "isolines", 2 "quads", any other value "triangles".
    static std::string get_Glsl(TessPatchType type);
};

} // namespace Shader
