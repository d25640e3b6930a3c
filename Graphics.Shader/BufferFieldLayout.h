#pragma once

#include "Graphics.Shader/Translation/AggregateType.h"

#include <cstdint>

namespace Shader {

// One member of a fixed uniform block: its name, type (with the array flag for arrays), array
// length (1 for a plain member) and byte offset in the block's std140 layout with 16-byte slots.
struct BufferFieldLayout {
    const char* Name;
    Translation::AggregateType Type;
    std::int32_t ArrayLength;
    std::int32_t Offset;
};

} // namespace Shader
