#pragma once

#include "Common/InsertionOrderedMap.h"
#include "Graphics.Shader/IntermediateRepresentation/IoVariable.h"
#include "Graphics.Shader/IntermediateRepresentation/StorageKind.h"
#include "Graphics.Shader/StructuredIr/IoDefinition.h"
#include "Graphics.Shader/Translation/IoUsage.h"

#include <cstdint>

namespace Shader {
class IGpuAccessor;
}

namespace Shader::Translation {

// Bindings held back before the shader's own resources, for transform-feedback emulation and for
// running vertex and geometry shaders as compute shaders, and the per-vertex layout of inputs and
// outputs those emulations keep in memory.
class ResourceReservations {
public:
    using OffsetMap = Common::InsertionOrderedMap<StructuredIr::IoDefinition, std::int32_t>;

    static constexpr std::int32_t TfeBuffersCount = 4;
    static constexpr std::int32_t MaxVertexBufferTextures = 32;

    ResourceReservations(bool isTransformFeedbackEmulated, bool vertexAsCompute);

    std::int32_t ReservedConstantBuffers() const noexcept { return reservedConstantBuffers_; }
    std::int32_t ReservedStorageBuffers() const noexcept { return reservedStorageBuffers_; }
    std::int32_t ReservedTextures() const noexcept { return reservedTextures_; }
    std::int32_t ReservedImages() const noexcept { return reservedImages_; }

    std::int32_t TfeBufferBaseBinding() const noexcept { return tfeBufferBaseBinding_; }
    std::int32_t VertexInfoConstantBufferBinding() const noexcept { return vertexInfoConstantBufferBinding_; }
    std::int32_t VertexOutputStorageBufferBinding() const noexcept { return vertexOutputStorageBufferBinding_; }
    std::int32_t GeometryVertexOutputStorageBufferBinding() const noexcept {
        return geometryVertexOutputStorageBufferBinding_;
    }
    std::int32_t GeometryIndexOutputStorageBufferBinding() const noexcept {
        return geometryIndexOutputStorageBufferBinding_;
    }
    // The single buffer textures "ib_data" (vertex stage) and "trb_data" (geometry stage).
    std::int32_t IndexBufferTextureBinding() const noexcept { return indexBufferTextureBinding_; }
    std::int32_t TopologyRemapBufferTextureBinding() const noexcept { return topologyRemapBufferTextureBinding_; }
    std::int32_t VertexBufferTextureBaseBinding() const noexcept { return vertexBufferTextureBaseBinding_; }
    // The buffer texture "vb_data<location>" of one vertex attribute.
    std::int32_t GetVertexBufferTextureBinding(std::int32_t location) const noexcept {
        return vertexBufferTextureBaseBinding_ + location;
    }

    // 32-bit words one vertex's inputs (outputs) take in the offset map.
    std::int32_t InputSizePerInvocation() const noexcept { return inputSizePerInvocation_; }
    std::int32_t OutputSizePerInvocation() const noexcept { return outputSizePerInvocation_; }
    void SetInputSizePerInvocation(std::int32_t size) noexcept { inputSizePerInvocation_ = size; }
    void SetOutputSizePerInvocation(std::int32_t size) noexcept { outputSizePerInvocation_ = size; }

    // Word position of each input and output value within one vertex.
    const OffsetMap& Offsets() const noexcept { return offsets_; }

    // Lays out the built-in and user values of one side (Input or Output) that the usage names and
    // returns the number of words they take.
    std::int32_t FillIoOffsetMap(IGpuAccessor& gpuAccessor, IR::StorageKind storageKind, const IoUsage& ioUsage);

    // Variables kept as one vector or array, addressed by component.
    static bool IsVectorOrArrayVariable(IR::IoVariable variable) noexcept;

private:
    void AddOffset(IR::StorageKind storageKind, IR::IoVariable variable, std::int32_t location, std::int32_t component,
                   std::int32_t& offset);

    std::int32_t reservedConstantBuffers_ = 0;
    std::int32_t reservedStorageBuffers_ = 0;
    std::int32_t reservedTextures_ = 0;
    std::int32_t reservedImages_ = 0;

    std::int32_t tfeBufferBaseBinding_ = 0;
    std::int32_t vertexInfoConstantBufferBinding_ = 0;
    std::int32_t vertexOutputStorageBufferBinding_ = 0;
    std::int32_t geometryVertexOutputStorageBufferBinding_ = 0;
    std::int32_t geometryIndexOutputStorageBufferBinding_ = 0;
    std::int32_t indexBufferTextureBinding_ = 0;
    std::int32_t topologyRemapBufferTextureBinding_ = 0;
    std::int32_t vertexBufferTextureBaseBinding_ = 0;

    std::int32_t inputSizePerInvocation_ = 0;
    std::int32_t outputSizePerInvocation_ = 0;

    OffsetMap offsets_;
};

} // namespace Shader::Translation
