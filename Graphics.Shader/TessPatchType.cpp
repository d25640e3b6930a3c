// Written once beside the enumeration in TessPatchType.h and kept by hand: a new member needs its case here.
// PublicTypesTests checks some of the texts.
#include "Graphics.Shader/TessPatchType.h"

#include "Common/StringFormat.h"

namespace Shader {

std::string ToString(TessPatchType value) {
    return Common::StringFormat::Dec(static_cast<std::int64_t>(value));
}

} // namespace Shader
