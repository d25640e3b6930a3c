#pragma once

#include "Common/EnumFlags.h"

#include <cstdint>
#include <string>

namespace Shader::Translation {

// What a shader uses; gathered by the decoder and added to by the passes.
enum class FeatureFlags : std::int32_t {
    None = 0,

    // Bit 0 is unused.
    FragCoordXY = 1 << 1,
    Bindless = 1 << 2,
    InstanceId = 1 << 3,
    DrawParameters = 1 << 4,
    RtLayer = 1 << 5,
    Shuffle = 1 << 6,
    ViewportIndex = 1 << 7,
    ViewportMask = 1 << 8,
    FixedFuncAttr = 1 << 9,
    LocalMemory = 1 << 10,
    SharedMemory = 1 << 11,
    Store = 1 << 12,
    VtgAsCompute = 1 << 13,
};

MORVANE_ENUM_FLAGS(FeatureFlags)

// The member name, or the decimal value when no member has it.
std::string ToString(FeatureFlags value);

} // namespace Shader::Translation
