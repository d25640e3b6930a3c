#pragma once

#include "Graphics.Shader/BufferFieldLayout.h"
#include "Graphics.Shader/StructuredIr/StructureType.h"

#include <array>
#include <cstdint>
#include <span>

namespace Shader {

// Layout of the uniform block "support_buffer" (constant buffer binding 0 of every shader),
// which carries host-supplied values. Every member and array element takes whole 16-byte slots.
class SupportBuffer {
public:
    static constexpr const char* Name = "support_buffer";

    // Member indexes, as IR loads address the block.
    static constexpr std::int32_t AlphaTestField = 0;
    static constexpr std::int32_t IsBgraField = 1;
    static constexpr std::int32_t ViewportInverseField = 2;
    static constexpr std::int32_t ViewportSizeField = 3;
    static constexpr std::int32_t FragmentRenderScaleCountField = 4;
    static constexpr std::int32_t RenderScaleField = 5;
    static constexpr std::int32_t TfeOffsetField = 6;
    static constexpr std::int32_t TfeVertexCountField = 7;
    static constexpr std::int32_t PointSizeField = 8;
    static constexpr std::int32_t PcssField = 9;
    static constexpr std::int32_t ShadowSpreadField = 10;

    static constexpr std::int32_t FieldSize = BufferFieldLayout::SlotSize;
    static constexpr std::int32_t RequiredSize = 1440;
    static constexpr std::int32_t RenderScaleMaxCount = 73;
    static constexpr std::int32_t FragmentIsBgraCount = 8;

    static constexpr std::int32_t FragmentAlphaTestOffset = 0;
    static constexpr std::int32_t FragmentIsBgraOffset = 16;
    static constexpr std::int32_t ViewportInverseOffset = 144;
    static constexpr std::int32_t ViewportSizeOffset = 160;
    static constexpr std::int32_t FragmentRenderScaleCountOffset = 176;
    static constexpr std::int32_t GraphicsRenderScaleOffset = 192;
    // The second "render_scale" element, where texture scales begin.
    static constexpr std::int32_t ComputeRenderScaleOffset = GraphicsRenderScaleOffset + FieldSize;
    static constexpr std::int32_t TfeOffsetOffset = 1360;
    static constexpr std::int32_t TfeVertexCountOffset = 1376;
    static constexpr std::int32_t PointSizeOffset = 1392;
    static constexpr std::int32_t PcssOffset = 1408;
    static constexpr std::int32_t ShadowSpreadOffset = 1424;

    // The eleven members in declaration order.
    static std::span<const BufferFieldLayout> Fields() noexcept;
    // The member list the code generators declare the block from.
    static StructuredIr::StructureType GetStructureType();
};

} // namespace Shader
