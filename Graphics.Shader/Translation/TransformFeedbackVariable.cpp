/*
 * Builds the printable form of a transform-feedback key by joining its three fields with dots,
 * both numbers in decimal.
 */
#include "Graphics.Shader/Translation/TransformFeedbackVariable.h"

#include "Common/StringFormat.h"

namespace Shader::Translation {

std::string TransformFeedbackVariable::ToString() const {
    return IR::ToString(IoVariable) + "." + Common::StringFormat::Dec(Location) + "." +
           Common::StringFormat::Dec(Component);
}

} // namespace Shader::Translation
