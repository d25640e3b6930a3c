// Generated once from TargetGraphicsApi.h by a throwaway script; EnumNamesTests checks the texts.
#include "Graphics.Shader/Translation/TargetGraphicsApi.h"

#include "Common/StringFormat.h"

namespace Shader::Translation {

std::string ToString(TargetGraphicsApi value) {
    switch (value) {
    case TargetGraphicsApi::OpenGL:
        return "OpenGL";
    case TargetGraphicsApi::Vulkan:
        return "Vulkan";
    }
    return Common::StringFormat::Dec(static_cast<std::int64_t>(value));
}

} // namespace Shader::Translation
