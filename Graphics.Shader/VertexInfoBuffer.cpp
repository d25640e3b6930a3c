#include "Graphics.Shader/VertexInfoBuffer.h"

#include <array>
#include <utility>
#include <vector>

namespace Shader {

namespace {

using Translation::AggregateType;

constexpr AggregateType UVec4 = AggregateType::U32 | AggregateType::Vector4;

constexpr std::array<BufferFieldLayout, 4> Layout = {{
    {"vertex_counts", UVec4, 1, VertexInfoBuffer::VertexCountsOffset},
    {"geometry_counts", UVec4, 1, VertexInfoBuffer::GeometryCountsOffset},
    {"vertex_strides", UVec4 | AggregateType::Array, VertexInfoBuffer::MaxVertexBuffers,
     VertexInfoBuffer::VertexStridesOffset},
    {"vertex_offsets", UVec4 | AggregateType::Array, VertexInfoBuffer::MaxVertexBuffers,
     VertexInfoBuffer::VertexOffsetsOffset},
}};

constexpr bool SlotsAreContiguous() {
    std::int32_t offset = 0;
    for (const BufferFieldLayout& field : Layout) {
        if (field.Offset != offset) {
            return false;
        }
        offset += 16 * field.ArrayLength;
    }
    return offset == VertexInfoBuffer::RequiredSize;
}

static_assert(SlotsAreContiguous(), "vb_info offsets must follow the 16-byte slot layout");

} // namespace

std::span<const BufferFieldLayout> VertexInfoBuffer::Fields() noexcept {
    return Layout;
}

StructuredIr::StructureType VertexInfoBuffer::GetStructureType() {
    std::vector<StructuredIr::StructureField> fields;
    fields.reserve(Layout.size());
    for (const BufferFieldLayout& field : Layout) {
        fields.emplace_back(field.Type, field.Name, field.ArrayLength);
    }
    return StructuredIr::StructureType(std::move(fields));
}

} // namespace Shader
