/*
 * Hands out binding numbers by advancing one counter per resource kind, and numbers the words that
 * one vertex's values take in memory. The constructor settles the bindings; FillIoOffsetMap then
 * lays out one side at a time, inputs or outputs, in a single map where the storage kind in the
 * key tells the sides apart. The size it returns is not stored here, so the caller has to hand it
 * to the matching size setter.
 */
#include "Graphics.Shader/Translation/ResourceReservations.h"

#include "Common/Exception.h"
#include "Graphics.Shader/IGpuAccessor.h"

#include <bit>

namespace Shader::Translation {

using IR::IoVariable;
using IR::StorageKind;

ResourceReservations::ResourceReservations(bool isTransformFeedbackEmulated, bool vertexAsCompute) {
    // Binding 0 of the constant buffers is the support buffer.
    reservedConstantBuffers_ = 1;

    // Transform feedback goes first and takes storage bindings 0 to 3; the buffers reserved below
    // then start at 4, or at 0 without it. A binding whose flag is off stays 0, which is also a
    // real binding number, so the value alone does not tell whether it was reserved.
    if (isTransformFeedbackEmulated) {
        tfeBufferBaseBinding_ = reservedStorageBuffers_;
        reservedStorageBuffers_ += TfeBuffersCount;
    }

    if (vertexAsCompute) {
        vertexInfoConstantBufferBinding_ = reservedConstantBuffers_++;
        vertexOutputStorageBufferBinding_ = reservedStorageBuffers_++;
        geometryVertexOutputStorageBufferBinding_ = reservedStorageBuffers_++;
        geometryIndexOutputStorageBufferBinding_ = reservedStorageBuffers_++;
        indexBufferTextureBinding_ = reservedTextures_++;
        topologyRemapBufferTextureBinding_ = reservedTextures_++;
        // Two textures are already taken, so the base is 2 and the total becomes 34.
        vertexBufferTextureBaseBinding_ = reservedTextures_;
        reservedTextures_ += MaxVertexBufferTextures;
    }
}

std::int32_t ResourceReservations::FillIoOffsetMap(IGpuAccessor& gpuAccessor, StorageKind storageKind,
                                                   const IoUsage& ioUsage) {
    std::int32_t offset = 0;

    // The order of the steps is the memory layout. With clip distances 0b101, user location 1 and
    // nothing else, Position takes words 0 to 3, PointSize 4, clip distances 0 and 2 words 5 and
    // 6, the user attribute 7 to 10, and the result is 11.
    for (std::int32_t c = 0; c < 4; c++) {
        AddOffset(storageKind, IoVariable::Position, 0, c, offset);
    }

    AddOffset(storageKind, IoVariable::PointSize, 0, 0, offset);

    std::uint32_t clipDistances = ioUsage.ClipDistancesWritten;
    while (clipDistances != 0) {
        auto index = static_cast<std::int32_t>(std::countr_zero(clipDistances));
        AddOffset(storageKind, IoVariable::ClipDistance, 0, index, offset);
        clipDistances &= clipDistances - 1;
    }

    if (ioUsage.get_UsesRtLayer()) {
        AddOffset(storageKind, IoVariable::Layer, 0, 0, offset);
    }

    // A value the host cannot output from these stages gets no room.
    if (ioUsage.get_UsesViewportIndex() && gpuAccessor.QueryHostSupportsVertexViewportIndex()) {
        AddOffset(storageKind, IoVariable::ViewportIndex, 0, 0, offset);
    }

    if (ioUsage.get_UsesViewportMask() && gpuAccessor.QueryHostSupportsViewportMaskOutput()) {
        AddOffset(storageKind, IoVariable::ViewportMask, 0, 0, offset);
    }

    std::uint32_t userDefined = ioUsage.UserDefinedMap;
    while (userDefined != 0) {
        auto location = static_cast<std::int32_t>(std::countr_zero(userDefined));
        for (std::int32_t c = 0; c < 4; c++) {
            AddOffset(storageKind, IoVariable::UserDefined, location, c, offset);
        }
        userDefined &= userDefined - 1;
    }

    return offset;
}

void ResourceReservations::AddOffset(StorageKind storageKind, IoVariable variable, std::int32_t location,
                                     std::int32_t component, std::int32_t& offset) {
    StructuredIr::IoDefinition key(storageKind, variable, location, component);
    // Filling the same storage kind twice ends here, on the first Position component.
    if (!offsets_.tryAdd(key, offset)) {
        throw Common::ArgumentException("An item with the same key has already been added. Key: " + key.ToString());
    }
    offset++;
}

bool ResourceReservations::IsVectorOrArrayVariable(IoVariable variable) noexcept {
    return variable == IoVariable::ClipDistance || variable == IoVariable::Position;
}

} // namespace Shader::Translation
