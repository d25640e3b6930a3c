/*
 * Formats the pair as text, with both numbers in decimal, so an unassigned pair shows -1 twice.
 */
#include "Graphics.Shader/SetBindingPair.h"

#include "Common/StringFormat.h"

namespace Shader {

std::string SetBindingPair::ToString() const {
    return "SetBindingPair { SetIndex = " + Common::StringFormat::Dec(SetIndex) +
           ", Binding = " + Common::StringFormat::Dec(Binding) + " }";
}

} // namespace Shader
