#pragma once

#include "Graphics.Shader/SamplerType.h"
#include "Graphics.Shader/TextureFormat.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Shader::Translation {

// Identity of one texture or image of a shader: where its handle comes from and how it is
// declared. Single textures carry no type, so accesses of different types share one entry.
struct TextureInfo {
    std::int32_t CbufSlot = 0;
    std::int32_t Handle = 0;
    std::int32_t ArrayLength = 1;
    bool Separate = false;
    SamplerType Type = SamplerType::None;
    TextureFormat Format = TextureFormat::Unknown;

    constexpr TextureInfo() = default;
    constexpr TextureInfo(std::int32_t cbufSlot, std::int32_t handle, std::int32_t arrayLength, bool separate,
                          SamplerType type, TextureFormat format)
        : CbufSlot(cbufSlot), Handle(handle), ArrayLength(arrayLength), Separate(separate), Type(type), Format(format) {
    }

    friend constexpr bool operator==(const TextureInfo&, const TextureInfo&) = default;

    // "TextureInfo { CbufSlot = 1, Handle = 42, ArrayLength = 1, Separate = False, Type = None,
    // Format = Unknown }"
    std::string ToString() const;
};

struct TextureInfoHash {
    std::size_t operator()(const TextureInfo& info) const noexcept;
};

} // namespace Shader::Translation
