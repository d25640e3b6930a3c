#pragma once

#include <cstdint>
#include <string>

namespace Shader::Translation {

// The IR functions that the library generates on demand for the passes.
enum class HelperFunctionName : std::int32_t {
    Invalid = 0,
    ConvertDoubleToFloat = 1,
    ConvertFloatToDouble = 2,
    SharedAtomicMaxS32 = 3,
    SharedAtomicMinS32 = 4,
    SharedStore8 = 5,
    SharedStore16 = 6,
    Shuffle = 7,
    ShuffleDown = 8,
    ShuffleUp = 9,
    ShuffleXor = 10,
    TexelFetchScale = 11,
    TextureSizeUnscale = 12,
};

// The member name, or the decimal value when no member has it.
std::string ToString(HelperFunctionName value);

} // namespace Shader::Translation
