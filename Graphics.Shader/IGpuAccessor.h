#pragma once

#include "Graphics.Shader/GpuGraphicsState.h"
#include "Graphics.Shader/ILogger.h"
#include "Graphics.Shader/SamplerType.h"
#include "Graphics.Shader/SetBindingPair.h"
#include "Graphics.Shader/TextureFormat.h"

#include <cstdint>
#include <span>

namespace Shader {

// Everything the library asks of its host during one translation. The host creates one per
// translated shader; the library treats every answer as fixed for that translation and asks
// again where it needs an answer again. It is also the library's logger.
class IGpuAccessor : public ILogger {
public:
    ~IGpuAccessor() override = default;

    // The shader code from a byte address on, as 64-bit words; stays valid for the translation.
    virtual std::span<const std::uint64_t> GetCode(std::uint64_t address, std::int32_t minimumSize) = 0;

    // Compute local size along axis 0 (x), 1 (y) or 2 (z).
    virtual std::int32_t QueryWorkgroupSize(std::int32_t axis) = 0;

    virtual bool QueryTransformFeedbackActive() = 0;
    virtual GpuGraphicsState QueryGraphicsState() = 0;
    // Whether the host reads scaled vertex formats itself (they then count as floating point).
    virtual bool QueryHostSupportsScaledAttributes() = 0;

    // The little-endian word of constant buffer 1 at a byte offset.
    virtual std::uint32_t ConstantBuffer1Read(std::int32_t offset) = 0;

    // Whether the host emulates transform feedback with storage buffers.
    virtual bool QueryTransformFeedbackEmulation() = 0;
    // Shared memory size in bytes of a compute shader.
    virtual std::int32_t QueryComputeSharedMemorySize() = 0;

    // Slot -1 means the bound-texture constant buffer.
    virtual SamplerType QuerySamplerType(std::int32_t handle, std::int32_t cbufSlot) = 0;
    virtual bool QueryTextureCoordinatesNormalized(std::int32_t handle, std::int32_t cbufSlot) = 0;

    virtual std::int32_t QueryHostSubgroupSize() = 0;
    virtual bool QueryHostSupportsVertexViewportIndex() = 0;
    virtual bool QueryHostSupportsViewportMaskOutput() = 0;
    // Whether geometry programs may emit vertices to streams other than 0.
    virtual bool QueryHostSupportsGeometryStreams() = 0;

    virtual SetBindingPair ReserveConstantBufferBinding(std::int32_t slot) = 0;
    virtual SetBindingPair ReserveStorageBufferBinding(std::int32_t slot) = 0;
    // The first of arrayLength consecutive bindings.
    virtual SetBindingPair ReserveTextureBinding(std::int32_t arrayLength) = 0;
    virtual SetBindingPair ReserveImageBinding(std::int32_t arrayLength) = 0;

    // Whether images may be declared without a format.
    virtual bool QueryHostSupportsTypedImageLoad() = 0;
    virtual TextureFormat QueryTextureFormat(std::int32_t handle, std::int32_t cbufSlot) = 0;

    virtual bool QueryHostSupportsShaderFloat64() = 0;
    virtual bool QueryHasUnalignedStorageBuffer() = 0;
    virtual std::int32_t QueryHostStorageBufferOffsetAlignment() = 0;
    virtual bool QueryDrawParametersFromConstantBuffer() = 0;
    virtual bool QueryHostReducedPrecision() = 0;
    virtual bool QueryHostRequiresComponentSelect() = 0;
    virtual std::int32_t QueryHostGatherBiasPrecision() = 0;

    virtual bool QueryMotionPrevious() = 0;
    // The motion-previous pass's output attribute (-1: none free) and redirected bank mask.
    virtual void StoreMotionPreviousResult(std::int32_t attribute, std::int32_t bankMask) = 0;
};

} // namespace Shader
