/*
 * Translates an image format in two independent ways: into its GLSL qualifier through a table
 * indexed by enum value, and into the scalar type a shader handles its texels as through a switch.
 */
#include "Graphics.Shader/TextureFormatExtensions.h"

#include <array>

namespace Shader {

std::string TextureFormatExtensions::ToGlslFormat(TextureFormat format) {
    // Indexed by format value 1 to 39.
    static constexpr std::array<const char*, 40> Qualifiers = {
        "",         "r8",      "r8_snorm",    "r8ui",       "r8i",     "r16f",     "r16",        "r16_snorm",
        "r16ui",    "r16i",    "r32f",        "r32ui",      "r32i",    "rg8",      "rg8_snorm",  "rg8ui",
        "rg8i",     "rg16f",   "rg16",        "rg16_snorm", "rg16ui",  "rg16i",    "rg32f",      "rg32ui",
        "rg32i",    "rgba8",   "rgba8_snorm", "rgba8ui",    "rgba8i",  "rgba16f",  "rgba16",     "rgba16_snorm",
        "rgba16ui", "rgba16i", "rgba32f",     "rgba32ui",   "rgba32i", "rgb10_a2", "rgb10_a2ui", "r11f_g11f_b10f",
    };
    std::int32_t index = static_cast<std::int32_t>(format);
    // A cast can put any 32-bit value in the enum, so -1 or 40 has to be caught before it indexes
    // the 40 entries.
    if (index < 0 || index >= static_cast<std::int32_t>(Qualifiers.size())) {
        return "";
    }
    // Entry order must match the enum values: R8G8B8A8Unorm is 25 and entry 25 is rgba8. A member
    // inserted in the middle without its entry would shift every later qualifier.
    return Qualifiers[static_cast<std::size_t>(index)];
}

Translation::AggregateType TextureFormatExtensions::GetComponentType(TextureFormat format) {
    switch (format) {
    case TextureFormat::R8Uint:
    case TextureFormat::R16Uint:
    case TextureFormat::R32Uint:
    case TextureFormat::R8G8Uint:
    case TextureFormat::R16G16Uint:
    case TextureFormat::R32G32Uint:
    case TextureFormat::R8G8B8A8Uint:
    case TextureFormat::R16G16B16A16Uint:
    case TextureFormat::R32G32B32A32Uint:
    case TextureFormat::R10G10B10A2Uint:
        return Translation::AggregateType::U32;
    case TextureFormat::R8Sint:
    case TextureFormat::R16Sint:
    case TextureFormat::R32Sint:
    case TextureFormat::R8G8Sint:
    case TextureFormat::R16G16Sint:
    case TextureFormat::R32G32Sint:
    case TextureFormat::R8G8B8A8Sint:
    case TextureFormat::R16G16B16A16Sint:
    case TextureFormat::R32G32B32A32Sint:
        return Translation::AggregateType::S32;
    // Normalized formats are read as floats, so they land here with the Float ones. A new integer
    // format needs its own case, or it silently becomes FP32.
    default:
        return Translation::AggregateType::FP32;
    }
}

} // namespace Shader
