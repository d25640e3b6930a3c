#pragma once

#include "Graphics.Shader/TextureFormat.h"
#include "Graphics.Shader/Translation/AggregateType.h"

#include <string>

namespace Shader {

class TextureFormatExtensions {
public:
    // The GLSL image format qualifier; empty for Unknown and unknown values.
    static std::string ToGlslFormat(TextureFormat format);
    // U32 for the *Uint formats, S32 for the *Sint ones, FP32 for everything else.
    static Translation::AggregateType GetComponentType(TextureFormat format);
};

} // namespace Shader
