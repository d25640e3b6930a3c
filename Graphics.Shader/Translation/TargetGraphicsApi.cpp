// Written once beside the enumeration in TargetGraphicsApi.h and kept by hand: a new member needs its case here.
// PublicTypesTests checks some of the texts.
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
