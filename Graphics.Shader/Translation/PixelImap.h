#pragma once

#include <cstdint>
#include <string>

namespace Shader::Translation {

// Interpolation of one fragment input component.
enum class PixelImap : std::int32_t {
    None = 0,
    Flat = 1,
    Perspective = 2,
    NoPerspective = 3,
};

// The member name, or the decimal value when no member has it.
std::string ToString(PixelImap value);

} // namespace Shader::Translation
