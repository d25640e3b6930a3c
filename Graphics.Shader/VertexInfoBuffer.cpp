/*
 * Describes the vb_info block in one constant table and serves it both as raw field layouts and as
 * the structure type derived from them, so the two views cannot disagree.
 */
#include "Graphics.Shader/VertexInfoBuffer.h"

#include <array>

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

// With 16 bytes per slot, the two single vectors end at 32, the strides at 32 + 32 * 16 = 544 and
// the offsets at 544 + 512 = 1056, the RequiredSize.
static_assert(BufferFieldLayout::FollowSlotLayout(Layout, VertexInfoBuffer::RequiredSize),
              "vb_info offsets must follow the 16-byte slot layout");

} // namespace

std::span<const BufferFieldLayout> VertexInfoBuffer::Fields() noexcept {
    return Layout;
}

StructuredIr::StructureType VertexInfoBuffer::GetStructureType() {
    return BufferFieldLayout::ToStructureType(Layout);
}

} // namespace Shader
