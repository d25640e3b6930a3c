// Written once beside the enumeration in AlphaTestOp.h and kept by hand: a new member needs its case here.
// PublicTypesTests checks some of the texts.
#include "Graphics.Shader/AlphaTestOp.h"

#include "Common/StringFormat.h"

namespace Shader {

std::string ToString(AlphaTestOp value) {
    switch (value) {
    case AlphaTestOp::Never:
        return "Never";
    case AlphaTestOp::Less:
        return "Less";
    case AlphaTestOp::Equal:
        return "Equal";
    case AlphaTestOp::LessOrEqual:
        return "LessOrEqual";
    case AlphaTestOp::Greater:
        return "Greater";
    case AlphaTestOp::NotEqual:
        return "NotEqual";
    case AlphaTestOp::GreaterOrEqual:
        return "GreaterOrEqual";
    case AlphaTestOp::Always:
        return "Always";
    }
    return Common::StringFormat::Dec(static_cast<std::int64_t>(value));
}

} // namespace Shader
