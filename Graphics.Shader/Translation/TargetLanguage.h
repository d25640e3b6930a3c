#pragma once

#include <cstdint>
#include <string>

namespace Shader::Translation {

enum class TargetLanguage : std::int32_t {
    Glsl = 0,
    Spirv = 1,
    Arb = 2,
};

// The member name, or the decimal value when no member has it.
std::string ToString(TargetLanguage value);

} // namespace Shader::Translation
