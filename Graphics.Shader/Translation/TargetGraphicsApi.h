#pragma once

#include <cstdint>
#include <string>

namespace Shader::Translation {

enum class TargetGraphicsApi : std::int32_t {
    OpenGL = 0,
    Vulkan = 1,
};

// The member name, or the decimal value when no member has it.
std::string ToString(TargetGraphicsApi value);

} // namespace Shader::Translation
