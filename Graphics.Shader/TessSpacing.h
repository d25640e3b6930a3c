#pragma once

#include <cstdint>
#include <string>

namespace Shader {

// Tessellation spacing. The values have no member names: 0 equal, 1 fractional even, 2 fractional odd.
enum class TessSpacing : std::int32_t {};

// The member name, or the decimal value when no member has it.
std::string ToString(TessSpacing value);

} // namespace Shader
