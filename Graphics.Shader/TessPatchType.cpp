// Generated once from TessPatchType.h by a throwaway script; EnumNamesTests checks the texts.
#include "Graphics.Shader/TessPatchType.h"

#include "Common/StringFormat.h"

namespace Shader {

std::string ToString(TessPatchType value) {
    return Common::StringFormat::Dec(static_cast<std::int64_t>(value));
}

} // namespace Shader
