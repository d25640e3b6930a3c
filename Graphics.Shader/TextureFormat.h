#pragma once

#include <cstdint>
#include <string>

namespace Shader {

// Image formats. The member names are also the formats' text in the tool's output.
enum class TextureFormat : std::int32_t {
    Unknown = 0,
    R8Unorm = 1,
    R8Snorm = 2,
    R8Uint = 3,
    R8Sint = 4,
    R16Float = 5,
    R16Unorm = 6,
    R16Snorm = 7,
    R16Uint = 8,
    R16Sint = 9,
    R32Float = 10,
    R32Uint = 11,
    R32Sint = 12,
    R8G8Unorm = 13,
    R8G8Snorm = 14,
    R8G8Uint = 15,
    R8G8Sint = 16,
    R16G16Float = 17,
    R16G16Unorm = 18,
    R16G16Snorm = 19,
    R16G16Uint = 20,
    R16G16Sint = 21,
    R32G32Float = 22,
    R32G32Uint = 23,
    R32G32Sint = 24,
    R8G8B8A8Unorm = 25,
    R8G8B8A8Snorm = 26,
    R8G8B8A8Uint = 27,
    R8G8B8A8Sint = 28,
    R16G16B16A16Float = 29,
    R16G16B16A16Unorm = 30,
    R16G16B16A16Snorm = 31,
    R16G16B16A16Uint = 32,
    R16G16B16A16Sint = 33,
    R32G32B32A32Float = 34,
    R32G32B32A32Uint = 35,
    R32G32B32A32Sint = 36,
    R10G10B10A2Unorm = 37,
    R10G10B10A2Uint = 38,
    R11G11B10Float = 39,
};

// The member name, or the decimal value when no member has it.
std::string ToString(TextureFormat value);

} // namespace Shader
