/*
 * Holds the one table that describes the support buffer's members and serves it in two forms: as
 * raw field layouts and as the structure type built from them. Both read the same constant array,
 * so a change to a row reaches both.
 */
#include "Graphics.Shader/SupportBuffer.h"

#include <array>

namespace Shader {

namespace {

using Translation::AggregateType;

constexpr AggregateType Vec4(AggregateType element) {
    return element | AggregateType::Vector4;
}

constexpr AggregateType ArrayOf(AggregateType element) {
    return element | AggregateType::Array;
}

// The row order has to match the Field indexes in the header, since IR loads pick a member by
// position.
constexpr std::array<BufferFieldLayout, 11> Layout = {{
    {"alpha_test", AggregateType::U32, 1, SupportBuffer::FragmentAlphaTestOffset},
    {"is_bgra", ArrayOf(AggregateType::U32), SupportBuffer::FragmentIsBgraCount, SupportBuffer::FragmentIsBgraOffset},
    {"viewport_inverse", Vec4(AggregateType::FP32), 1, SupportBuffer::ViewportInverseOffset},
    {"viewport_size", Vec4(AggregateType::FP32), 1, SupportBuffer::ViewportSizeOffset},
    {"frag_scale_count", AggregateType::S32, 1, SupportBuffer::FragmentRenderScaleCountOffset},
    {"render_scale", ArrayOf(AggregateType::FP32), SupportBuffer::RenderScaleMaxCount,
     SupportBuffer::GraphicsRenderScaleOffset},
    {"tfe_offset", Vec4(AggregateType::S32), 1, SupportBuffer::TfeOffsetOffset},
    {"tfe_vertex_count", AggregateType::S32, 1, SupportBuffer::TfeVertexCountOffset},
    {"point_size", AggregateType::FP32, 1, SupportBuffer::PointSizeOffset},
    {"pcss", Vec4(AggregateType::FP32), 1, SupportBuffer::PcssOffset},
    {"shadow_spread", Vec4(AggregateType::FP32), 1, SupportBuffer::ShadowSpreadOffset},
}};

// Checked at compile time: is_bgra starts at 16 and its 8 slots end at 144, where viewport_inverse
// begins; render_scale runs from 192 over 73 slots to 1360.
static_assert(BufferFieldLayout::FollowSlotLayout(Layout, SupportBuffer::RequiredSize),
              "support_buffer offsets must follow the 16-byte slot layout");

} // namespace

std::span<const BufferFieldLayout> SupportBuffer::Fields() noexcept {
    return Layout;
}

StructuredIr::StructureType SupportBuffer::GetStructureType() {
    return BufferFieldLayout::ToStructureType(Layout);
}

} // namespace Shader
