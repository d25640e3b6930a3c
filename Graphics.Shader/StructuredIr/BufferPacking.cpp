/*
 * Maps each packing to its member name; a value outside the enum falls past the switch, so 7 gives
 * "7".
 */
#include "Graphics.Shader/StructuredIr/BufferPacking.h"

#include "Common/StringFormat.h"

namespace Shader::StructuredIr {

std::string ToString(BufferPacking value) {
    switch (value) {
    case BufferPacking::Std140:
        return "Std140";
    case BufferPacking::Std430:
        return "Std430";
    }
    return Common::StringFormat::Dec(static_cast<std::int64_t>(value));
}

} // namespace Shader::StructuredIr
