#pragma once

#include "Common/InsertionOrderedMap.h"
#include "Common/InsertionOrderedSet.h"
#include "Graphics.Shader/BufferDescriptor.h"
#include "Graphics.Shader/InputTopology.h"
#include "Graphics.Shader/IntermediateRepresentation/Instruction.h"
#include "Graphics.Shader/IntermediateRepresentation/TextureFlags.h"
#include "Graphics.Shader/SamplerType.h"
#include "Graphics.Shader/SetBindingPair.h"
#include "Graphics.Shader/ShaderStage.h"
#include "Graphics.Shader/StructuredIr/ShaderProperties.h"
#include "Graphics.Shader/TextureDescriptor.h"
#include "Graphics.Shader/TextureFormat.h"
#include "Graphics.Shader/Translation/AggregateType.h"
#include "Graphics.Shader/Translation/ResourceReservations.h"
#include "Graphics.Shader/Translation/TextureInfo.h"
#include "Graphics.Shader/Translation/TextureMeta.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Shader {
class IGpuAccessor;
}

namespace Shader::Translation {

// Decides which buffers, textures, images and memories one translation declares, under which
// set, binding and name. The first request for a resource asks the host for its binding and
// records the declaration; later requests get the same binding and add what they learn.
// Bindings only grow, and every map keeps first-use order, which is the descriptor order.
class ResourceManager {
public:
    using TextureMap = Common::InsertionOrderedMap<TextureInfo, TextureMeta, TextureInfoHash>;

    static constexpr std::int32_t MaxConstantBuffers = 32;
    static constexpr std::int32_t MaxStorageBuffers = 16;
    static constexpr std::int32_t DefaultLocalMemorySize = 128;
    static constexpr std::int32_t DefaultSharedMemorySize = 4096;

    ResourceManager(ShaderStage stage, IGpuAccessor& gpuAccessor, ResourceReservations reservations);

    // Passes and code generators keep references into it.
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    // "cp", "vp", "tcp", "tep", "gp", "fp"; "invalid" for any other value.
    static std::string GetShaderStagePrefix(ShaderStage stage);

    // Declare "local_memory" ("shared_memory") when used; sizes are in bytes, and 0 or less means
    // the default size.
    void SetCurrentLocalMemory(std::int64_t size, bool isUsed);
    void SetCurrentSharedMemory(std::int64_t size, bool isUsed);
    void SetVertexAsComputeLocalMemories(ShaderStage stage, InputTopology inputTopology);
    // Adds a local memory and returns its id.
    std::int32_t AddMemoryDefinition(const std::string& name, AggregateType type, std::int32_t arrayLength = 1);

    // Slot 0 to 31.
    std::int32_t GetConstantBufferBinding(std::int32_t slot);
    // The storage buffer whose address is the word at sbCbOffset (in 32-bit words) of constant
    // buffer sbCbSlot. False, with binding 0, when all 16 storage buffers are taken by other words.
    bool TryGetStorageBufferBinding(std::int32_t sbCbSlot, std::int32_t sbCbOffset, bool write, std::int32_t& binding);
    // The constant-buffer slot a binding was given to; false and slot 0 when none.
    bool TryGetConstantBufferSlot(std::int32_t binding, std::int32_t& slot) const;

    SetBindingPair GetTextureOrImageBinding(IR::Instruction inst, SamplerType type, TextureFormat format,
                                            IR::TextureFlags flags, std::int32_t cbufSlot, std::int32_t handle,
                                            std::int32_t arrayLength = 1, bool separate = false);
    SetBindingPair GetTextureOrImageBinding(std::int32_t cbufSlot, std::int32_t handle, std::int32_t arrayLength,
                                            SamplerType type, TextureFormat format, bool isImage, bool intCoords,
                                            bool write, bool accurateType, bool coherent, bool separate,
                                            bool undeclaredFormat = false);
    static TextureMeta MergeTextureMeta(TextureMeta meta, const TextureMeta& existingMeta);

    void SetUsageFlagsForTextureQuery(std::int32_t binding, SamplerType type);
    bool TryGetCbufSlotAndHandleForTexture(std::int32_t binding, std::int32_t& cbufSlot, std::int32_t& handle) const;
    bool IsArrayOfTexturesOrImages(std::int32_t binding, bool isImage) const;
    static std::int32_t FindDescriptorIndex(std::span<const TextureDescriptor> array, std::int32_t binding);

    void AddNewConstantBuffer(std::int32_t setIndex, std::int32_t binding, const std::string& name);
    void AddNewStorageBuffer(std::int32_t setIndex, std::int32_t binding, const std::string& name);

    // The structurizer marks every constant buffer a structured operation reads; only those are
    // reported. Marking one that was dropped declares it again.
    void MarkConstantBufferBindingUsed(std::int32_t binding);
    // A constant buffer whose reads the passes folded away (a table of handles turned into an
    // array index, say) is neither reported nor declared. Called once the structurizer has marked
    // what it reads.
    void DropUnreadConstantBuffers();
    const Common::InsertionOrderedSet<std::int32_t>& UsedConstantBufferBindings() const noexcept {
        return usedConstantBufferBindings_;
    }

    std::vector<BufferDescriptor> GetConstantBufferDescriptors() const;
    std::vector<BufferDescriptor> GetStorageBufferDescriptors() const;
    std::vector<TextureDescriptor> GetTextureDescriptors(bool includeArrays = true) const;
    std::vector<TextureDescriptor> GetImageDescriptors(bool includeArrays = true) const;
    // Single textures in first-use order, then, when asked for, the arrays in first-use order.
    static std::vector<TextureDescriptor> GetDescriptors(const TextureMap& usedResources, bool includeArrays);

    const TextureMap& UsedTextures() const noexcept { return usedTextures_; }
    const TextureMap& UsedImages() const noexcept { return usedImages_; }

    StructuredIr::ShaderProperties& Properties() noexcept { return properties_; }
    const StructuredIr::ShaderProperties& Properties() const noexcept { return properties_; }
    ResourceReservations& Reservations() noexcept { return reservations_; }
    const ResourceReservations& Reservations() const noexcept { return reservations_; }
    ShaderStage Stage() const noexcept { return stage_; }

    // -1 when the shader has none.
    std::int32_t LocalMemoryId() const noexcept { return localMemoryId_; }
    std::int32_t SharedMemoryId() const noexcept { return sharedMemoryId_; }

    std::int32_t LocalVertexDataMemoryId() const noexcept { return localVertexDataMemoryId_; }
    std::int32_t LocalTopologyRemapMemoryId() const noexcept { return localTopologyRemapMemoryId_; }
    std::int32_t LocalVertexIndexVertexRateMemoryId() const noexcept { return localVertexIndexVertexRateMemoryId_; }
    std::int32_t LocalVertexIndexInstanceRateMemoryId() const noexcept { return localVertexIndexInstanceRateMemoryId_; }
    std::int32_t LocalGeometryOutputVertexCountMemoryId() const noexcept {
        return localGeometryOutputVertexCountMemoryId_;
    }
    std::int32_t LocalGeometryOutputIndexCountMemoryId() const noexcept {
        return localGeometryOutputIndexCountMemoryId_;
    }

private:
    enum class BindingKind { ConstantBuffer, StorageBuffer, Texture, Image };

    // Asks the host for a binding of the kind and asks again while the answer is one that the
    // translation already holds: the support buffer's, or a buffer or texture it reserved for a
    // vertex or geometry stage run as compute. A host counting from 1 would otherwise hand the
    // vertex-info buffer's binding to the first program buffer.
    SetBindingPair ReserveBinding(BindingKind kind, std::int32_t slotOrLength);
    static std::int32_t GetMemoryLength(std::int64_t size, std::int32_t defaultSize, const char* what);

    IGpuAccessor& gpuAccessor_;
    ShaderStage stage_;
    std::string stagePrefix_;

    std::array<SetBindingPair, MaxConstantBuffers> cbSlotToBindingMap_;
    std::array<SetBindingPair, MaxStorageBuffers> sbSlotToBindingMap_;
    // Key: constant-buffer slot << 16 | word offset of the buffer's address.
    Common::InsertionOrderedMap<std::int32_t, std::int32_t> sbSlots_;
    Common::InsertionOrderedMap<std::int32_t, std::int32_t> sbSlotsReverse_;

    Common::InsertionOrderedSet<std::int32_t> usedConstantBufferBindings_;

    TextureMap usedTextures_;
    TextureMap usedImages_;

    StructuredIr::ShaderProperties properties_;
    ResourceReservations reservations_;

    std::uint32_t sbWriteMask_ = 0;

    std::int32_t localMemoryId_ = -1;
    std::int32_t sharedMemoryId_ = -1;

    std::int32_t localVertexDataMemoryId_ = 0;
    std::int32_t localTopologyRemapMemoryId_ = 0;
    std::int32_t localVertexIndexVertexRateMemoryId_ = 0;
    std::int32_t localVertexIndexInstanceRateMemoryId_ = 0;
    std::int32_t localGeometryOutputVertexCountMemoryId_ = 0;
    std::int32_t localGeometryOutputIndexCountMemoryId_ = 0;
};

} // namespace Shader::Translation
