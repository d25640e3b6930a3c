// Written once beside the enumeration in AggregateType.h and kept by hand: a new member needs its case here.
// PublicTypesTests checks some of the texts.
#include "Graphics.Shader/Translation/AggregateType.h"

#include "Common/StringFormat.h"

namespace Shader::Translation {

std::string ToString(AggregateType value) {
    switch (value) {
    case AggregateType::Invalid:
        return "Invalid";
    case AggregateType::Void:
        return "Void";
    case AggregateType::Bool:
        return "Bool";
    case AggregateType::FP32:
        return "FP32";
    case AggregateType::FP64:
        return "FP64";
    case AggregateType::S32:
        return "S32";
    case AggregateType::U32:
        return "U32";
    case AggregateType::ElementTypeMask:
        return "ElementTypeMask";
    case AggregateType::ElementCountShift:
        return "ElementCountShift";
    case AggregateType::Vector2:
        return "Vector2";
    case AggregateType::Vector3:
        return "Vector3";
    case AggregateType::Vector4:
        return "Vector4";
    case AggregateType::Array:
        return "Array";
    }
    return Common::StringFormat::Dec(static_cast<std::int64_t>(value));
}

} // namespace Shader::Translation
