#pragma once

#include "Graphics.Shader/Translation/AggregateType.h"

#include <cstdint>

namespace Shader::Translation {

class AggregateTypeExtensions {
public:
    // Element size times component count; the array flag is ignored, unknown element types are 0.
    static std::int32_t GetSizeInBytes(AggregateType type);
};

} // namespace Shader::Translation
