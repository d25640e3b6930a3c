// Written once beside the enumeration in AttributeType.h and kept by hand: a new member needs its case here.
// PublicTypesTests checks some of the texts.
#include "Graphics.Shader/AttributeType.h"

#include "Common/StringFormat.h"

namespace Shader {

std::string ToString(AttributeType value) {
    switch (value) {
    case AttributeType::Float:
        return "Float";
    case AttributeType::Sint:
        return "Sint";
    case AttributeType::Uint:
        return "Uint";
    case AttributeType::Sscaled:
        return "Sscaled";
    case AttributeType::Uscaled:
        return "Uscaled";
    case AttributeType::Packed:
        return "Packed";
    case AttributeType::PackedRgb10A2Signed:
        return "PackedRgb10A2Signed";
    case AttributeType::AnyPacked:
        return "AnyPacked";
    }
    return Common::StringFormat::Dec(static_cast<std::int64_t>(value));
}

} // namespace Shader
