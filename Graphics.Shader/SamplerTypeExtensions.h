#pragma once

#include "Graphics.Shader/SamplerType.h"
#include "Graphics.Shader/Translation/AggregateType.h"

#include <cstdint>
#include <string>

namespace Shader {

// Text and size mappings of sampler types. They look at the kind in the low byte first and fail
// with ArgumentException for a kind they do not know; the flags are appended afterwards.
class SamplerTypeExtensions {
public:
    // Coordinate count: 1 for 1D and buffer, 2 for 2D, 3 for 3D and cube.
    static std::int32_t get_Dimensions(SamplerType type);
    // "1d", "b", "2d", "3d", "cube", then "ms", "a", "s" for the flags.
    static std::string get_ShortTypeName(SamplerType type);
    // "sampler" plus the kind, then "MS", "Array", "Shadow"; None gives the bare "sampler".
    static std::string get_GlslSamplerTypeName(SamplerType type);
    // "texture" plus the kind, then "MS", "Array"; the shadow flag adds nothing.
    static std::string get_GlslTextureTypeName(SamplerType type);
    // "image" plus the kind, then "MS", "Array"; "i" or "u" in front for S32 or U32 components.
    static std::string GetGlslImageTypeName(SamplerType type, Translation::AggregateType componentType);
};

} // namespace Shader
