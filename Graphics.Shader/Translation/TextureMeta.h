#pragma once

#include "Graphics.Shader/SamplerType.h"
#include "Graphics.Shader/TextureUsageFlags.h"

#include <cstdint>

namespace Shader::Translation {

// What is known about one texture or image so far: its binding, its type and what the shader
// does with it. The type is accurate when it comes from an access rather than from a size,
// level-of-detail or sample-count query.
struct TextureMeta {
    std::int32_t Set = 0;
    std::int32_t Binding = 0;
    bool AccurateType = false;
    SamplerType Type = SamplerType::None;
    TextureUsageFlags UsageFlags = TextureUsageFlags::None;
    // Declared without its format, which then sets only the texels' type; any access that needs
    // the format declared (an atomic, a typed load or store) has it declared.
    bool UndeclaredFormat = false;

    friend constexpr bool operator==(const TextureMeta&, const TextureMeta&) = default;
};

} // namespace Shader::Translation
