#pragma once

#include "Common/EnumFlags.h"

#include <cstdint>
#include <string>

namespace Shader::IR {

// Flags of a texture or image operation; bits 16 to 19 hold the kind of an ImageAtomic.
enum class TextureFlags : std::int32_t {
    None = 0,
    Bindless = 1 << 0,
    Gather = 1 << 1,
    Derivatives = 1 << 2,
    IntCoords = 1 << 3,
    LodBias = 1 << 4,
    LodLevel = 1 << 5,
    Offset = 1 << 6,
    Offsets = 1 << 7,
    Coherent = 1 << 8,
    // The array index (first source) may differ between the invocations that run the operation
    // together, so a host must not take it as one value for all of them.
    NonUniformIndex = 1 << 9,
    // The image is declared without a format, as hosts with typed loads take it, although its
    // format is known: the format then only sets the type of its texels.
    UndeclaredFormat = 1 << 10,

    AtomicMask = 15 << 16,

    Add = 0 << 16,
    Minimum = 1 << 16,
    Maximum = 2 << 16,
    Increment = 3 << 16,
    Decrement = 4 << 16,
    BitwiseAnd = 5 << 16,
    BitwiseOr = 6 << 16,
    BitwiseXor = 7 << 16,
    Swap = 8 << 16,
    CAS = 9 << 16,
};

MORVANE_ENUM_FLAGS(TextureFlags)

std::string ToString(TextureFlags value);

} // namespace Shader::IR
