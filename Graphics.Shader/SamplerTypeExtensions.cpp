/*
 * Turns a sampler type into a coordinate count, a short name or a GLSL type name. Each method
 * masks out the kind in the low byte, picks a base from it, and the naming methods then append a
 * suffix for each flag they honour. The suffix order is part of the result, since GLSL accepts
 * only one spelling. No state is kept between calls.
 */
#include "Graphics.Shader/SamplerTypeExtensions.h"

#include "Common/Exception.h"

namespace Shader {

namespace {

// Being noreturn, it can end the default branch of a function that must return a value. The
// message takes the whole value, flags included: an unknown kind 6 with Array is 6 + 256 and reads
// "262".
[[noreturn]] void ThrowInvalidSampler(SamplerType type) {
    throw Common::ArgumentException("Invalid sampler type \"" + ToString(type) + "\".");
}

bool Has(SamplerType type, SamplerType flag) {
    return (type & flag) != SamplerType::None;
}

// MS has to come before Array, as in sampler2DMSArray. Shadow is left to the caller because only
// sampler names carry it.
void AppendMsArray(std::string& text, SamplerType type) {
    if (Has(type, SamplerType::Multisample)) {
        text += "MS";
    }
    if (Has(type, SamplerType::Array)) {
        text += "Array";
    }
}

} // namespace

// The array layer is not counted: Texture2D with Array is 0x103, the mask leaves 3, and the result
// is 2. A cube takes 3 because it is addressed by a direction vector.
std::int32_t SamplerTypeExtensions::get_Dimensions(SamplerType type) {
    switch (type & SamplerType::Mask) {
    case SamplerType::Texture1D:
    case SamplerType::TextureBuffer:
        return 1;
    case SamplerType::Texture2D:
        return 2;
    case SamplerType::Texture3D:
    case SamplerType::TextureCube:
        return 3;
    default:
        ThrowInvalidSampler(type);
    }
}

// Texture2D with Array and Shadow gives "2das". This order is this method's own and need not match
// GLSL.
std::string SamplerTypeExtensions::get_ShortTypeName(SamplerType type) {
    std::string text;
    switch (type & SamplerType::Mask) {
    case SamplerType::Texture1D:
        text = "1d";
        break;
    case SamplerType::TextureBuffer:
        text = "b";
        break;
    case SamplerType::Texture2D:
        text = "2d";
        break;
    case SamplerType::Texture3D:
        text = "3d";
        break;
    case SamplerType::TextureCube:
        text = "cube";
        break;
    default:
        ThrowInvalidSampler(type);
    }
    if (Has(type, SamplerType::Multisample)) {
        text += "ms";
    }
    if (Has(type, SamplerType::Array)) {
        text += "a";
    }
    if (Has(type, SamplerType::Shadow)) {
        text += "s";
    }
    return text;
}

std::string SamplerTypeExtensions::get_GlslSamplerTypeName(SamplerType type) {
    std::string text;
    switch (type & SamplerType::Mask) {
    // Only this method accepts a type without a kind, which names a separate sampler; with Shadow
    // it becomes "samplerShadow".
    case SamplerType::None:
        text = "sampler";
        break;
    case SamplerType::Texture1D:
        text = "sampler1D";
        break;
    case SamplerType::TextureBuffer:
        text = "samplerBuffer";
        break;
    case SamplerType::Texture2D:
        text = "sampler2D";
        break;
    case SamplerType::Texture3D:
        text = "sampler3D";
        break;
    case SamplerType::TextureCube:
        text = "samplerCube";
        break;
    default:
        ThrowInvalidSampler(type);
    }
    AppendMsArray(text, type);
    // Shadow goes last, giving for example "sampler2DArrayShadow".
    if (Has(type, SamplerType::Shadow)) {
        text += "Shadow";
    }
    return text;
}

std::string SamplerTypeExtensions::get_GlslTextureTypeName(SamplerType type) {
    std::string text;
    switch (type & SamplerType::Mask) {
    case SamplerType::Texture1D:
        text = "texture1D";
        break;
    case SamplerType::TextureBuffer:
        text = "textureBuffer";
        break;
    case SamplerType::Texture2D:
        text = "texture2D";
        break;
    case SamplerType::Texture3D:
        text = "texture3D";
        break;
    case SamplerType::TextureCube:
        text = "textureCube";
        break;
    default:
        // Same exception type as the other methods, but the text says texture instead of sampler.
        throw Common::ArgumentException("Invalid texture type \"" + ToString(type) + "\".");
    }
    AppendMsArray(text, type);
    return text;
}

std::string SamplerTypeExtensions::GetGlslImageTypeName(SamplerType type, Translation::AggregateType componentType) {
    std::string text;
    switch (type & SamplerType::Mask) {
    case SamplerType::Texture1D:
        text = "image1D";
        break;
    case SamplerType::TextureBuffer:
        text = "imageBuffer";
        break;
    case SamplerType::Texture2D:
        text = "image2D";
        break;
    case SamplerType::Texture3D:
        text = "image3D";
        break;
    case SamplerType::TextureCube:
        text = "imageCube";
        break;
    default:
        ThrowInvalidSampler(type);
    }
    AppendMsArray(text, type);
    // GLSL puts the component letter in front of the whole name, so "image2D" becomes "iimage2D"
    // or "uimage2D". Any other component type keeps the plain name, which is the floating-point
    // image.
    if (componentType == Translation::AggregateType::S32) {
        text.insert(0, "i");
    } else if (componentType == Translation::AggregateType::U32) {
        text.insert(0, "u");
    }
    return text;
}

} // namespace Shader
