/*
 * A plain value that records where a shader's texture or image is bound, where its handle is read
 * from and how it is used.
 */
#pragma once

#include "Graphics.Shader/SamplerType.h"
#include "Graphics.Shader/TextureFormat.h"
#include "Graphics.Shader/TextureUsageFlags.h"

#include <cstdint>

namespace Shader {

// One texture or image of a translated shader.
struct TextureDescriptor {
    std::int32_t Set = 0;
    std::int32_t Binding = 0;
    SamplerType Type = SamplerType::None;
    TextureFormat Format = TextureFormat::Unknown;
    // The constant-buffer slot of the handle and the handle's word index in it.
    std::int32_t CbufSlot = 0;
    std::int32_t HandleIndex = 0;
    // One by default, so a descriptor left at its defaults stands for a single texture and not an
    // empty array.
    std::int32_t ArrayLength = 1;
    bool Separate = false;
    TextureUsageFlags Flags = TextureUsageFlags::None;

    constexpr TextureDescriptor() = default;
    // Five of the parameters are plain 32-bit integers, so swapping two of them still compiles;
    // keep the order at each call.
    constexpr TextureDescriptor(std::int32_t set, std::int32_t binding, SamplerType type, TextureFormat format,
                                std::int32_t cbufSlot, std::int32_t handleIndex, std::int32_t arrayLength,
                                bool separate, TextureUsageFlags flags)
        : Set(set), Binding(binding), Type(type), Format(format), CbufSlot(cbufSlot), HandleIndex(handleIndex),
          ArrayLength(arrayLength), Separate(separate), Flags(flags) {}

    // Compares member by member, so a field added later takes part without a change here.
    friend constexpr bool operator==(const TextureDescriptor&, const TextureDescriptor&) = default;
};

} // namespace Shader
