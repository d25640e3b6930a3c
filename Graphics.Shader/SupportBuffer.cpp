#include "Graphics.Shader/SupportBuffer.h"

#include <array>
#include <utility>
#include <vector>

namespace Shader {

namespace {

using Translation::AggregateType;

constexpr AggregateType Vec4(AggregateType element) {
    return element | AggregateType::Vector4;
}

constexpr AggregateType ArrayOf(AggregateType element) {
    return element | AggregateType::Array;
}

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

// Each member follows the previous one in whole 16-byte slots, one slot per array element.
constexpr bool SlotsAreContiguous() {
    std::int32_t offset = 0;
    for (const BufferFieldLayout& field : Layout) {
        if (field.Offset != offset) {
            return false;
        }
        offset += SupportBuffer::FieldSize * field.ArrayLength;
    }
    return offset == SupportBuffer::RequiredSize;
}

static_assert(SlotsAreContiguous(), "support_buffer offsets must follow the 16-byte slot layout");

} // namespace

std::span<const BufferFieldLayout> SupportBuffer::Fields() noexcept {
    return Layout;
}

StructuredIr::StructureType SupportBuffer::GetStructureType() {
    std::vector<StructuredIr::StructureField> fields;
    fields.reserve(Layout.size());
    for (const BufferFieldLayout& field : Layout) {
        fields.emplace_back(field.Type, field.Name, field.ArrayLength);
    }
    return StructuredIr::StructureType(std::move(fields));
}

} // namespace Shader
