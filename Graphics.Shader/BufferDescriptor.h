#pragma once

#include <cstdint>

namespace Shader {

// One constant or storage buffer of a translated shader.
struct BufferDescriptor {
    // Flags value: the shader writes the buffer.
    static constexpr std::uint8_t FlagWritten = 1;

    std::int32_t Set = 0;
    std::int32_t Binding = 0;
    // The constant-buffer slot, or a storage buffer's slot index 0 to 15.
    std::uint8_t Slot = 0;
    // Where a storage buffer's address was read: constant-buffer slot and 32-bit word offset.
    std::uint8_t SbCbSlot = 0;
    std::uint16_t SbCbOffset = 0;
    std::uint8_t Flags = 0;

    constexpr BufferDescriptor() = default;
    constexpr BufferDescriptor(std::int32_t set, std::int32_t binding, std::uint8_t slot, std::uint8_t sbCbSlot = 0,
                               std::uint16_t sbCbOffset = 0, std::uint8_t flags = 0)
        : Set(set), Binding(binding), Slot(slot), SbCbSlot(sbCbSlot), SbCbOffset(sbCbOffset), Flags(flags) {}

    constexpr bool IsWritten() const noexcept { return (Flags & FlagWritten) != 0; }

    friend constexpr bool operator==(const BufferDescriptor&, const BufferDescriptor&) = default;
};

} // namespace Shader
