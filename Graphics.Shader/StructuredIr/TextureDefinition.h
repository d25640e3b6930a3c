#pragma once

#include "Graphics.Shader/SamplerType.h"
#include "Graphics.Shader/TextureFormat.h"
#include "Graphics.Shader/TextureUsageFlags.h"

#include <cstdint>
#include <string>
#include <utility>

namespace Shader::StructuredIr {

// One texture or image declaration. Format is Unknown for sampled textures and formatless images;
// an image with UndeclaredFormat is declared formatless too, but its texels have Format's type.
struct TextureDefinition {
    std::string Name;
    std::int32_t Set = 0;
    std::int32_t Binding = 0;
    std::int32_t ArrayLength = 1;
    // Declared without a sampler of its own; a separate sampler is bound beside it.
    bool Separate = false;
    SamplerType Type = SamplerType::None;
    TextureFormat Format = TextureFormat::Unknown;
    TextureUsageFlags Flags = TextureUsageFlags::None;
    bool UndeclaredFormat = false;

    TextureDefinition() = default;
    TextureDefinition(std::string name, std::int32_t set, std::int32_t binding, std::int32_t arrayLength, bool separate,
                      SamplerType type, TextureFormat format, TextureUsageFlags flags, bool undeclaredFormat = false)
        : Name(std::move(name)), Set(set), Binding(binding), ArrayLength(arrayLength), Separate(separate), Type(type),
          Format(format), Flags(flags), UndeclaredFormat(undeclaredFormat) {}

    // The format the declaration names.
    TextureFormat DeclaredFormat() const { return UndeclaredFormat ? TextureFormat::Unknown : Format; }

    friend bool operator==(const TextureDefinition&, const TextureDefinition&) = default;
};

} // namespace Shader::StructuredIr
