#pragma once

#include <cstdint>
#include <string>

namespace Shader::StructuredIr {

// Member layout rule of a buffer block: constant buffers are std140, storage buffers std430.
enum class BufferPacking : std::int32_t {
    Std140 = 0,
    Std430 = 1,
};

// The member name, or the decimal value when no member has it.
std::string ToString(BufferPacking value);

} // namespace Shader::StructuredIr
