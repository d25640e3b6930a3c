#pragma once

#include <cstdint>
#include <string>

namespace Shader {

// Tessellation patch type. The values have no member names: 0 isolines, 1 triangles, 2 quads.
enum class TessPatchType : std::int32_t {};

// The member name, or the decimal value when no member has it.
std::string ToString(TessPatchType value);

} // namespace Shader
