#pragma once

#include <cstdint>

namespace Shader::Decoders {

// Byte offsets in the attribute space that ALD, AST, IPA and OUT address. Each attribute is a
// vector of four 32-bit words, so components lie 4 bytes apart. Ranges are half-open: an End is
// the first offset past the range.
class AttributeOffsets {
public:
    static constexpr std::int32_t PerPatchBase = 0x018;
    static constexpr std::int32_t PerPatchEnd = 0x200;
    static constexpr std::int32_t PrimitiveId = 0x060;
    static constexpr std::int32_t RtLayer = 0x064;
    static constexpr std::int32_t ViewportIndex = 0x068;
    static constexpr std::int32_t PositionX = 0x070;
    static constexpr std::int32_t PositionY = 0x074;
    static constexpr std::int32_t PositionW = 0x07C;
    static constexpr std::int32_t UserBase = 0x080;
    static constexpr std::int32_t UserEnd = 0x280;
    static constexpr std::int32_t FrontColorBase = 0x280;
    static constexpr std::int32_t BackColorBase = 0x2A0;
    static constexpr std::int32_t ColorEnd = 0x2C0;
    static constexpr std::int32_t ClipDistance0 = 0x2C0;
    static constexpr std::int32_t ClipDistance7 = 0x2DC;
    static constexpr std::int32_t FogCoord = 0x2E8;
    static constexpr std::int32_t TessCoordX = 0x2F0;
    static constexpr std::int32_t TessCoordY = 0x2F4;
    static constexpr std::int32_t InstanceId = 0x2F8;
    static constexpr std::int32_t VertexId = 0x2FC;
    static constexpr std::int32_t TexCoordBase = 0x300;
    static constexpr std::int32_t TexCoordEnd = 0x3A0;
    static constexpr std::int32_t ViewportMask = 0x3A0;
};

} // namespace Shader::Decoders
