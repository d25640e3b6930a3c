#pragma once

#include "Common/EnumFlags.h"

#include <cstdint>
#include <string>

namespace Shader {

// What a shader does with a texture or image binding.
enum class TextureUsageFlags : std::int32_t {
    None = 0,
    ResScaleUnsupported = 1 << 0,
    NeedsScaleValue = 1 << 1,
    ImageStore = 1 << 2,
    ImageCoherent = 1 << 3,
};

MORVANE_ENUM_FLAGS(TextureUsageFlags)

// The member name, or the decimal value when no member has it.
std::string ToString(TextureUsageFlags value);

} // namespace Shader
