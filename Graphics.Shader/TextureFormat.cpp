// Written once beside the enumeration in TextureFormat.h and kept by hand: a new member needs its case here.
// EnumerationMappingTests checks some of the texts.
#include "Graphics.Shader/TextureFormat.h"

#include "Common/StringFormat.h"

namespace Shader {

// Each named member returns its own spelling, so renaming one means changing both its label and
// its text. The switch has no default, which lets compilers that check enumeration switches warn
// when a member lacks a case.
std::string ToString(TextureFormat value) {
    switch (value) {
    // Unknown is a member like the others and gives its name, not a number.
    case TextureFormat::Unknown:
        return "Unknown";
    // Unorm texels are unsigned integers read as 0.0 to 1.0: in 8 bits, 255 reads as 1.0.
    case TextureFormat::R8Unorm:
        return "R8Unorm";
    // Snorm texels are signed and read as -1.0 to 1.0: in 8 bits, 127 reads as 1.0, and both -127
    // and -128 as -1.0.
    case TextureFormat::R8Snorm:
        return "R8Snorm";
    case TextureFormat::R8Uint:
        return "R8Uint";
    case TextureFormat::R8Sint:
        return "R8Sint";
    case TextureFormat::R16Float:
        return "R16Float";
    case TextureFormat::R16Unorm:
        return "R16Unorm";
    case TextureFormat::R16Snorm:
        return "R16Snorm";
    case TextureFormat::R16Uint:
        return "R16Uint";
    case TextureFormat::R16Sint:
        return "R16Sint";
    // The 32-bit channels come as Float, Uint and Sint, with no normalized forms, here and in the
    // wider groups below.
    case TextureFormat::R32Float:
        return "R32Float";
    case TextureFormat::R32Uint:
        return "R32Uint";
    case TextureFormat::R32Sint:
        return "R32Sint";
    case TextureFormat::R8G8Unorm:
        return "R8G8Unorm";
    case TextureFormat::R8G8Snorm:
        return "R8G8Snorm";
    case TextureFormat::R8G8Uint:
        return "R8G8Uint";
    case TextureFormat::R8G8Sint:
        return "R8G8Sint";
    case TextureFormat::R16G16Float:
        return "R16G16Float";
    case TextureFormat::R16G16Unorm:
        return "R16G16Unorm";
    case TextureFormat::R16G16Snorm:
        return "R16G16Snorm";
    case TextureFormat::R16G16Uint:
        return "R16G16Uint";
    case TextureFormat::R16G16Sint:
        return "R16G16Sint";
    case TextureFormat::R32G32Float:
        return "R32G32Float";
    case TextureFormat::R32G32Uint:
        return "R32G32Uint";
    case TextureFormat::R32G32Sint:
        return "R32G32Sint";
    case TextureFormat::R8G8B8A8Unorm:
        return "R8G8B8A8Unorm";
    case TextureFormat::R8G8B8A8Snorm:
        return "R8G8B8A8Snorm";
    case TextureFormat::R8G8B8A8Uint:
        return "R8G8B8A8Uint";
    case TextureFormat::R8G8B8A8Sint:
        return "R8G8B8A8Sint";
    case TextureFormat::R16G16B16A16Float:
        return "R16G16B16A16Float";
    case TextureFormat::R16G16B16A16Unorm:
        return "R16G16B16A16Unorm";
    case TextureFormat::R16G16B16A16Snorm:
        return "R16G16B16A16Snorm";
    case TextureFormat::R16G16B16A16Uint:
        return "R16G16B16A16Uint";
    case TextureFormat::R16G16B16A16Sint:
        return "R16G16B16A16Sint";
    case TextureFormat::R32G32B32A32Float:
        return "R32G32B32A32Float";
    case TextureFormat::R32G32B32A32Uint:
        return "R32G32B32A32Uint";
    case TextureFormat::R32G32B32A32Sint:
        return "R32G32B32A32Sint";
    // Three 10-bit channels and a 2-bit alpha share 32 bits, so alpha has just four levels.
    case TextureFormat::R10G10B10A2Unorm:
        return "R10G10B10A2Unorm";
    case TextureFormat::R10G10B10A2Uint:
        return "R10G10B10A2Uint";
    // The three floats of 11, 11 and 10 bits have no sign bit, and there is no alpha.
    case TextureFormat::R11G11B10Float:
        return "R11G11B10Float";
    }
    // Reached by values outside the named members, such as a number cast to the enumeration; they
    // come back as decimal digits.
    return Common::StringFormat::Dec(static_cast<std::int64_t>(value));
}

} // namespace Shader
