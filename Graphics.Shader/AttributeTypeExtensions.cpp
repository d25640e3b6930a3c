/*
 * Maps the component type of an attribute to the type the shader declares or computes with, after
 * masking off the packing flags.
 */
#include "Graphics.Shader/AttributeTypeExtensions.h"

#include "Common/Exception.h"

namespace Shader {

using Translation::AggregateType;

namespace {

// Keeps bits 0 to 5. PackedRgb10A2Signed with Sint is 0x81, and 0x81 & 0x3F is 1, so it is treated
// as Sint.
constexpr std::uint8_t ComponentTypeMask = 0x3F;

// Reports the whole value, flags included. Being noreturn, it lets the default branches below end
// without a return value.
[[noreturn]] void ThrowInvalid(AttributeType type) {
    throw Common::ArgumentException("Invalid attribute type \"" + ToString(type) + "\".");
}

} // namespace

AggregateType AttributeTypeExtensions::get_Aggregate(AttributeType type) {
    switch (static_cast<AttributeType>(static_cast<std::uint8_t>(type) & ComponentTypeMask)) {
    case AttributeType::Float:
        return AggregateType::FP32;
    case AttributeType::Sint:
        return AggregateType::S32;
    case AttributeType::Uint:
        return AggregateType::U32;
    // Sscaled and Uscaled also end here; a caller that can meet them needs AsAggregate.
    default:
        ThrowInvalid(type);
    }
}

AggregateType AttributeTypeExtensions::AsAggregate(AttributeType type, bool supportsScaledFormats) {
    switch (static_cast<AttributeType>(static_cast<std::uint8_t>(type) & ComponentTypeMask)) {
    case AttributeType::Float:
        return AggregateType::FP32;
    case AttributeType::Sint:
        return AggregateType::S32;
    case AttributeType::Uint:
        return AggregateType::U32;
    case AttributeType::Sscaled:
        return supportsScaledFormats ? AggregateType::FP32 : AggregateType::S32;
    case AttributeType::Uscaled:
        return supportsScaledFormats ? AggregateType::FP32 : AggregateType::U32;
    default:
        ThrowInvalid(type);
    }
}

} // namespace Shader
