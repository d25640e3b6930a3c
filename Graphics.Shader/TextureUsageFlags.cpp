// Generated once from TextureUsageFlags.h by a throwaway script; EnumNamesTests checks the texts.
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
