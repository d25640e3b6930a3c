// Written once beside the enumeration in TargetLanguage.h and kept by hand: a new member needs its case here.
// PublicTypesTests checks some of the texts.
#include "Graphics.Shader/Translation/TargetLanguage.h"

#include "Common/StringFormat.h"

namespace Shader::Translation {

std::string ToString(TargetLanguage value) {
    switch (value) {
    case TargetLanguage::Glsl:
        return "Glsl";
    case TargetLanguage::Spirv:
        return "Spirv";
    case TargetLanguage::Arb:
        return "Arb";
    }
    return Common::StringFormat::Dec(static_cast<std::int64_t>(value));
}

} // namespace Shader::Translation
