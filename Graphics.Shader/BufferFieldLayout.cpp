/*
 * Builds a structure type from a table of block fields in table order; offsets are not passed on,
 * so the order and array lengths must imply them.
 */
#include "Graphics.Shader/BufferFieldLayout.h"

#include <utility>
#include <vector>

namespace Shader {

StructuredIr::StructureType BufferFieldLayout::ToStructureType(std::span<const BufferFieldLayout> fields) {
    std::vector<StructuredIr::StructureField> members;
    members.reserve(fields.size());
    for (const BufferFieldLayout& field : fields) {
        members.emplace_back(field.Type, field.Name, field.ArrayLength);
    }
    return StructuredIr::StructureType(std::move(members));
}

} // namespace Shader
