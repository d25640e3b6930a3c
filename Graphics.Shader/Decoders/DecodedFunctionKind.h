#pragma once

#include <cstdint>

namespace Shader::Decoders {

// What the translator does with a decoded function. The interlock recognizer sets the helper
// kinds; a call to such a function becomes an IR instruction instead of a call.
enum class DecodedFunctionKind : std::uint8_t {
    Emitted = 0,
    Dropped = 1,
    FsiBeginHelper = 2,
    FsiEndHelper = 3,
};

} // namespace Shader::Decoders
