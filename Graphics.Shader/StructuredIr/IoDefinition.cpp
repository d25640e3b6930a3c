/*
 * Builds the dotted text of an input or output from its four fields, with location and component
 * in decimal.
 */
#include "Graphics.Shader/StructuredIr/IoDefinition.h"

#include "Common/StringFormat.h"

namespace Shader::StructuredIr {

std::string IoDefinition::ToString() const {
    return IR::ToString(StorageKind) + "." + IR::ToString(IoVariable) + "." + Common::StringFormat::Dec(Location) +
           "." + Common::StringFormat::Dec(Component);
}

} // namespace Shader::StructuredIr
