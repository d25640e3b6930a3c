/*
 * Turns a helper function name into text through a switch with one case per declared enumerator,
 * and falls back to the number for other values.
 */
#include "Graphics.Shader/Translation/HelperFunctionName.h"

#include "Common/StringFormat.h"

namespace Shader::Translation {

std::string ToString(HelperFunctionName value) {
    // There is no default label, so a value that matches no enumerator leaves the switch, and
    // compilers can warn when a new enumerator lacks a case.
    switch (value) {
    case HelperFunctionName::Invalid:
        return "Invalid";
    case HelperFunctionName::ConvertDoubleToFloat:
        return "ConvertDoubleToFloat";
    case HelperFunctionName::ConvertFloatToDouble:
        return "ConvertFloatToDouble";
    case HelperFunctionName::SharedAtomicMaxS32:
        return "SharedAtomicMaxS32";
    case HelperFunctionName::SharedAtomicMinS32:
        return "SharedAtomicMinS32";
    case HelperFunctionName::SharedStore8:
        return "SharedStore8";
    case HelperFunctionName::SharedStore16:
        return "SharedStore16";
    case HelperFunctionName::Shuffle:
        return "Shuffle";
    case HelperFunctionName::ShuffleDown:
        return "ShuffleDown";
    case HelperFunctionName::ShuffleUp:
        return "ShuffleUp";
    case HelperFunctionName::ShuffleXor:
        return "ShuffleXor";
    case HelperFunctionName::TexelFetchScale:
        return "TexelFetchScale";
    case HelperFunctionName::TextureSizeUnscale:
        return "TextureSizeUnscale";
    }
    // The enum's underlying type is fixed, so it can hold any 32-bit value: a cast from 13 ends
    // here and gives "13".
    return Common::StringFormat::Dec(static_cast<std::int64_t>(value));
}

} // namespace Shader::Translation
