/*
 * Converts between the packed type value and plain numbers: a byte size out of it, a component
 * count into it.
 */
#include "Graphics.Shader/Translation/AggregateTypeExtensions.h"

namespace Shader::Translation {

std::int32_t AggregateTypeExtensions::GetSizeInBytes(AggregateType type) {
    std::int32_t elementSize;
    switch (type & AggregateType::ElementTypeMask) {
    case AggregateType::Bool:
    case AggregateType::FP32:
    case AggregateType::S32:
    case AggregateType::U32:
        elementSize = 4;
        break;
    case AggregateType::FP64:
        elementSize = 8;
        break;
    default:
        elementSize = 0;
        break;
    }

    // The count field stores components minus one: Vector3 is 2 << 8, so an FP32 vector of three
    // gives 4 * 3 = 12 bytes.
    std::int32_t count = 1 + (static_cast<std::int32_t>(type & AggregateType::ElementCountMask) >>
                              static_cast<std::int32_t>(AggregateType::ElementCountShift));
    return elementSize * count;
}

// The count bits are ORed in, not replaced, so element must be scalar: Vector2 combined with
// Vector3 would read as Vector4.
AggregateType AggregateTypeExtensions::VectorOf(AggregateType element, std::int32_t count) noexcept {
    switch (count) {
    case 2:
        return element | AggregateType::Vector2;
    case 3:
        return element | AggregateType::Vector3;
    case 4:
        return element | AggregateType::Vector4;
    default:
        return element;
    }
}

} // namespace Shader::Translation
