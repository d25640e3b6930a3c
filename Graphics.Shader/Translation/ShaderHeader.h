/*
 * Holds the fields of one graphics shader's program header, read once and then handed out as plain
 * values. The constructor takes the memory accessor and an address and does all the reading; the
 * getters only return stored members, so they can be called in whatever order and never touch
 * guest memory. Bad input ends the constructor with an exception, so a half-read header never
 * reaches a caller. There are no setters: a header changes only when another is assigned over it.
 */
#pragma once

#include "Graphics.Shader/OutputTopology.h"
#include "Graphics.Shader/ShaderStage.h"
#include "Graphics.Shader/Translation/ImapPixelType.h"

#include <array>
#include <cstdint>

namespace Shader {
class IGpuAccessor;
}

namespace Shader::Translation {

// The 80-byte program header in front of a graphics shader's code.
class ShaderHeader {
public:
    // In bytes, which is 20 words of 4 bytes each.
    static constexpr std::int32_t Size = 80;

    // Reads the header at the shader's address. Fewer than 20 words there fail with
    // IndexOutOfRangeException; a stage field naming no graphics stage fails with
    // InvalidOperationException.
    ShaderHeader(IGpuAccessor& accessor, std::uint64_t address);

    std::int32_t SphType() const noexcept { return sphType_; }
    std::int32_t Version() const noexcept { return version_; }
    // A stage field of 0 reads as Vertex.
    ShaderStage Stage() const noexcept { return stage_; }
    bool MrtEnable() const noexcept { return mrtEnable_; }
    bool KillsPixels() const noexcept { return killsPixels_; }
    bool DoesGlobalStore() const noexcept { return doesGlobalStore_; }
    std::int32_t SassVersion() const noexcept { return sassVersion_; }
    bool GpPassthrough() const noexcept { return gpPassthrough_; }
    bool DoesLoadOrStore() const noexcept { return doesLoadOrStore_; }
    bool DoesFp64() const noexcept { return doesFp64_; }
    std::int32_t StreamOutMask() const noexcept { return streamOutMask_; }

    std::int32_t ShaderLocalMemoryLowSize() const noexcept { return shaderLocalMemoryLowSize_; }
    std::int32_t PerPatchAttributeCount() const noexcept { return perPatchAttributeCount_; }
    std::int32_t ShaderLocalMemoryHighSize() const noexcept { return shaderLocalMemoryHighSize_; }
    std::int32_t ThreadsPerInputPrimitive() const noexcept { return threadsPerInputPrimitive_; }
    std::int32_t ShaderLocalMemoryCrsSize() const noexcept { return shaderLocalMemoryCrsSize_; }
    // The return type is written with its namespace because this method has the same name as the
    // enumeration and hides it inside the class.
    Shader::OutputTopology OutputTopology() const noexcept { return outputTopology_; }
    std::int32_t MaxOutputVertexCount() const noexcept { return maxOutputVertexCount_; }
    std::int32_t StoreReqStart() const noexcept { return storeReqStart_; }
    std::int32_t StoreReqEnd() const noexcept { return storeReqEnd_; }

    // The reference points into this header, so it must not be kept longer than the header itself.
    const std::array<ImapPixelType, 32>& ImapTypes() const noexcept { return imapTypes_; }

    // Four component bits a render target: target t in bits 4t to 4t+3.
    std::int32_t OmapTargets() const noexcept { return omapTargets_; }
    // The mask above is signed and its eight groups fill all 32 bits, so target 7 reaches the sign
    // bit. Shift first and then mask with 15: target 2 is (mask >> 8) & 15.
    bool OmapSampleMask() const noexcept { return omapSampleMask_; }
    bool OmapDepth() const noexcept { return omapDepth_; }

private:
    // None of these members has a default value, so the constructor must set each one; a field
    // added here and forgotten there would hold an indeterminate value.
    std::int32_t sphType_;
    std::int32_t version_;
    ShaderStage stage_;
    bool mrtEnable_;
    bool killsPixels_;
    bool doesGlobalStore_;
    std::int32_t sassVersion_;
    bool gpPassthrough_;
    bool doesLoadOrStore_;
    bool doesFp64_;
    std::int32_t streamOutMask_;
    std::int32_t shaderLocalMemoryLowSize_;
    std::int32_t perPatchAttributeCount_;
    std::int32_t shaderLocalMemoryHighSize_;
    std::int32_t threadsPerInputPrimitive_;
    std::int32_t shaderLocalMemoryCrsSize_;
    Shader::OutputTopology outputTopology_;
    std::int32_t maxOutputVertexCount_;
    std::int32_t storeReqStart_;
    std::int32_t storeReqEnd_;
    std::array<ImapPixelType, 32> imapTypes_;
    std::int32_t omapTargets_;
    bool omapSampleMask_;
    bool omapDepth_;
};

} // namespace Shader::Translation
