#pragma once

#include "Graphics.Shader/StructuredIr/StructureType.h"
#include "Graphics.Shader/Translation/AggregateType.h"

#include <cstdint>
#include <span>

namespace Shader {

// One member of a fixed uniform block: its name, type (with the array flag for arrays), array
// length (1 for a plain member) and byte offset in the block's std140 layout with 16-byte slots.
struct BufferFieldLayout {
    static constexpr std::int32_t SlotSize = 16;

    const char* Name;
    Translation::AggregateType Type;
    std::int32_t ArrayLength;
    std::int32_t Offset;

    // Whether each member follows the previous one in whole slots, one slot per array element,
    // and the last ends at the block's size.
    static constexpr bool FollowSlotLayout(std::span<const BufferFieldLayout> fields, std::int32_t size) {
        std::int32_t offset = 0;
        for (const BufferFieldLayout& field : fields) {
            if (field.Offset != offset) {
                return false;
            }
            offset += SlotSize * field.ArrayLength;
        }
        return offset == size;
    }

    // The member list the code generators declare a block from.
    static StructuredIr::StructureType ToStructureType(std::span<const BufferFieldLayout> fields);
};

} // namespace Shader
