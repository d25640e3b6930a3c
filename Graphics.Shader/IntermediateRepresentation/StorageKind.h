/*
 * Lists the kinds of storage an IR operation can address and declares their conversion to text.
 * Operations start out with None until a kind is set.
 */
#pragma once

#include <cstdint>
#include <string>

namespace Shader::IR {

// What a load, store or atomic operation addresses.
enum class StorageKind : std::int32_t {
    None = 0,
    Input = 1,
    InputPerPatch = 2,
    Output = 3,
    OutputPerPatch = 4,
    ConstantBuffer = 5,
    StorageBuffer = 6,
    LocalMemory = 7,
    SharedMemory = 8,
    SharedMemory8 = 9,
    SharedMemory16 = 10,
    GlobalMemory = 11,
    GlobalMemoryS8 = 12,
    GlobalMemoryS16 = 13,
    GlobalMemoryU8 = 14,
    GlobalMemoryU16 = 15,
};

std::string ToString(StorageKind value);

} // namespace Shader::IR
