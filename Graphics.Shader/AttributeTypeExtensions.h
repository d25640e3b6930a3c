#pragma once

#include "Graphics.Shader/AttributeType.h"
#include "Graphics.Shader/Translation/AggregateType.h"

namespace Shader {

class AttributeTypeExtensions {
public:
    // Float, Sint and Uint give FP32, S32 and U32 (flag bits ignored); any other component type
    // fails with ArgumentException.
    static Translation::AggregateType get_Aggregate(AttributeType type);

    // As get_Aggregate; scaled types read as FP32 when the host supports scaled formats, else as
    // S32 (Sscaled) or U32 (Uscaled).
    static Translation::AggregateType AsAggregate(AttributeType type, bool supportsScaledFormats);
};

} // namespace Shader
