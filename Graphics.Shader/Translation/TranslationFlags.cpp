// Generated once from TranslationFlags.h by a throwaway script; EnumNamesTests checks the texts.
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
