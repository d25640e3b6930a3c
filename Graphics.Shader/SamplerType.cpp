// Written once beside the enumeration in SamplerType.h and kept by hand: a new member needs its case here.
// PublicTypesTests checks some of the texts.
#include "Graphics.Shader/SamplerType.h"

#include "Common/StringFormat.h"

namespace Shader {

std::string ToString(SamplerType value) {
    switch (value) {
    case SamplerType::None:
        return "None";
    case SamplerType::Texture1D:
        return "Texture1D";
    case SamplerType::TextureBuffer:
        return "TextureBuffer";
    case SamplerType::Texture2D:
        return "Texture2D";
    case SamplerType::Texture3D:
        return "Texture3D";
    case SamplerType::TextureCube:
        return "TextureCube";
    case SamplerType::Mask:
        return "Mask";
    case SamplerType::Array:
        return "Array";
    case SamplerType::Multisample:
        return "Multisample";
    case SamplerType::Shadow:
        return "Shadow";
    }
    return Common::StringFormat::Dec(static_cast<std::int64_t>(value));
}

} // namespace Shader
