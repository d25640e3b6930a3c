/*
 * Gives a texture's identity its readable text and its hash. Both go through the same six fields,
 * which are also those the defaulted equality compares.
 */
#include "Graphics.Shader/Translation/TextureInfo.h"

#include "Common/StringFormat.h"

namespace Shader::Translation {

std::string TextureInfo::ToString() const {
    using Common::StringFormat;
    return "TextureInfo { CbufSlot = " + StringFormat::Dec(CbufSlot) + ", Handle = " + StringFormat::Dec(Handle) +
           ", ArrayLength = " + StringFormat::Dec(ArrayLength) + ", Separate = " + (Separate ? "True" : "False") +
           ", Type = " + Shader::ToString(Type) + ", Format = " + Shader::ToString(Format) + " }";
}

std::size_t TextureInfoHash::operator()(const TextureInfo& info) const noexcept {
    // FNV-1a with its 64-bit offset basis and prime, but fed whole 32-bit values instead of bytes.
    // Equal infos must hash alike, so mix in only fields that equality compares.
    std::uint64_t hash = 14695981039346656037ull;
    auto mix = [&hash](std::uint32_t value) {
        hash ^= value;
        hash *= 1099511628211ull;
    };
    mix(static_cast<std::uint32_t>(info.CbufSlot));
    mix(static_cast<std::uint32_t>(info.Handle));
    mix(static_cast<std::uint32_t>(info.ArrayLength));
    mix(info.Separate ? 1u : 0u);
    mix(static_cast<std::uint32_t>(info.Type));
    mix(static_cast<std::uint32_t>(info.Format));
    return static_cast<std::size_t>(hash);
}

} // namespace Shader::Translation
