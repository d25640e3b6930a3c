// Written once beside the enumeration in TranslationFlags.h and kept by hand: a new member needs its case here.
// PublicTypesTests checks some of the texts.
#include "Graphics.Shader/Translation/TranslationFlags.h"

#include "Common/StringFormat.h"

namespace Shader::Translation {

std::string ToString(TranslationFlags value) {
    switch (value) {
    case TranslationFlags::None:
        return "None";
    case TranslationFlags::VertexA:
        return "VertexA";
    case TranslationFlags::Compute:
        return "Compute";
    case TranslationFlags::DebugMode:
        return "DebugMode";
    }
    return Common::StringFormat::Dec(static_cast<std::int64_t>(value));
}

} // namespace Shader::Translation
