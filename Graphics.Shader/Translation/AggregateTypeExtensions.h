#pragma once

#include "Graphics.Shader/Translation/AggregateType.h"

#include <cstdint>

namespace Shader::Translation {

class AggregateTypeExtensions {
public:
    // Element size times component count; the array flag is ignored, unknown element types are 0.
    static std::int32_t GetSizeInBytes(AggregateType type);
    // The element type as a vector of count components; any count but 2, 3 or 4 leaves it scalar.
    static AggregateType VectorOf(AggregateType element, std::int32_t count) noexcept;
};

} // namespace Shader::Translation
