#pragma once

#include "Graphics.Shader/Translation/AggregateType.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Shader::CodeGen::Glsl {

// GLSL literals of 32-bit patterns. Small integers are decimal, larger ones hexadecimal, so that
// masks and float bit patterns stay readable.
class NumberFormatter {
public:
    static bool TryFormat(std::int32_t value, Translation::AggregateType type, std::string& text);
    // ArgumentException "Failed to convert float value to string." for NaN and infinities.
    static std::string FormatFloat(float value);
    static bool TryFormatFloat(float value, std::string& text);
    static std::string FormatInt(std::int32_t value, Translation::AggregateType type);
    static std::string FormatInt(std::int32_t value);
    static std::string FormatUint(std::uint32_t value);
};

} // namespace Shader::CodeGen::Glsl
