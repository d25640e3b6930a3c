// Written once beside the enumeration in ShaderStage.h and kept by hand: a new member needs its case here.
// PublicTypesTests checks some of the texts.
#include "Graphics.Shader/ShaderStage.h"

#include "Common/StringFormat.h"

namespace Shader {

std::string ToString(ShaderStage value) {
    switch (value) {
    case ShaderStage::Compute:
        return "Compute";
    case ShaderStage::Vertex:
        return "Vertex";
    case ShaderStage::TessellationControl:
        return "TessellationControl";
    case ShaderStage::TessellationEvaluation:
        return "TessellationEvaluation";
    case ShaderStage::Geometry:
        return "Geometry";
    case ShaderStage::Fragment:
        return "Fragment";
    case ShaderStage::Count:
        return "Count";
    }
    return Common::StringFormat::Dec(static_cast<std::int64_t>(value));
}

} // namespace Shader
