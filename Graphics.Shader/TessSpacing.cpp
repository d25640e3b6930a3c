// Written once beside the enumeration in TessSpacing.h and kept by hand: a new member needs its case here.
#include "Graphics.Shader/TessSpacing.h"

#include "Common/StringFormat.h"

namespace Shader {

std::string ToString(TessSpacing value) {
    return Common::StringFormat::Dec(static_cast<std::int64_t>(value));
}

} // namespace Shader
