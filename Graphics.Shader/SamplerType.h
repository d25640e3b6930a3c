#pragma once

#include "Common/EnumFlags.h"

#include <cstdint>
#include <string>

namespace Shader {

// The texture kind in the low byte, with flag bits above it.
enum class SamplerType : std::int32_t {
    None = 0,
    Texture1D = 1,
    TextureBuffer = 2,
    Texture2D = 3,
    Texture3D = 4,
    TextureCube = 5,

    Mask = 0xFF,

    Array = 1 << 8,
    Multisample = 1 << 9,
    Shadow = 1 << 10,
};

MORVANE_ENUM_FLAGS(SamplerType)

// The member name, or the decimal value when no member has it.
std::string ToString(SamplerType value);

} // namespace Shader
