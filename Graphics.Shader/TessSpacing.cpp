// Generated once from TessSpacing.h by a throwaway script; EnumNamesTests checks the texts.
#include "Graphics.Shader/TessSpacing.h"

#include "Common/StringFormat.h"

namespace Shader {

std::string ToString(TessSpacing value) {
    return Common::StringFormat::Dec(static_cast<std::int64_t>(value));
}

} // namespace Shader
