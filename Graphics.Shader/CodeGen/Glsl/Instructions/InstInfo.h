#pragma once

#include "Graphics.Shader/CodeGen/Glsl/Instructions/InstType.h"

#include <cstdint>

namespace Shader::CodeGen::Glsl::Instructions {

// One row of the rendering table. Lower precedence binds tighter; 0 for everything but binary
// and ternary operators.
struct InstInfo {
    const char* Text = nullptr;
    InstType Form = static_cast<InstType>(0);
    std::int32_t Precedence = 0;
};

} // namespace Shader::CodeGen::Glsl::Instructions
