#pragma once

#include "Graphics.Shader/BufferFieldLayout.h"
#include "Graphics.Shader/StructuredIr/StructureType.h"

#include <cstdint>
#include <span>

namespace Shader {

// Layout of the uniform block "vb_info", given to vertex and geometry shaders that run as
// compute shaders.
class VertexInfoBuffer {
public:
    static constexpr const char* Name = "vb_info";

    static constexpr std::int32_t VertexCountsField = 0;
    static constexpr std::int32_t GeometryCountsField = 1;
    static constexpr std::int32_t VertexStridesField = 2;
    static constexpr std::int32_t VertexOffsetsField = 3;

    static constexpr std::int32_t MaxVertexBuffers = 32;
    static constexpr std::int32_t RequiredSize = 1056;

    static constexpr std::int32_t VertexCountsOffset = 0;
    static constexpr std::int32_t GeometryCountsOffset = 16;
    static constexpr std::int32_t VertexStridesOffset = 32;
    static constexpr std::int32_t VertexOffsetsOffset = 544;

    // The four members in declaration order.
    static std::span<const BufferFieldLayout> Fields() noexcept;
    // The member list the code generators declare the block from.
    static StructuredIr::StructureType GetStructureType();
};

} // namespace Shader
