// Written once beside the enumeration in TextureUsageFlags.h and kept by hand: a new member needs its case here.
// PublicTypesTests checks some of the texts.
#include "Graphics.Shader/TextureUsageFlags.h"

#include "Common/StringFormat.h"

namespace Shader {

std::string ToString(TextureUsageFlags value) {
    switch (value) {
    case TextureUsageFlags::None:
        return "None";
    case TextureUsageFlags::ResScaleUnsupported:
        return "ResScaleUnsupported";
    case TextureUsageFlags::NeedsScaleValue:
        return "NeedsScaleValue";
    case TextureUsageFlags::ImageStore:
        return "ImageStore";
    case TextureUsageFlags::ImageCoherent:
        return "ImageCoherent";
    }
    return Common::StringFormat::Dec(static_cast<std::int64_t>(value));
}

} // namespace Shader
