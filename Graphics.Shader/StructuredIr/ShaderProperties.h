#pragma once

#include "Common/InsertionOrderedMap.h"
#include "Graphics.Shader/IntermediateRepresentation/TextureFlags.h"
#include "Graphics.Shader/SetBindingPair.h"
#include "Graphics.Shader/StructuredIr/BufferDefinition.h"
#include "Graphics.Shader/StructuredIr/MemoryDefinition.h"
#include "Graphics.Shader/StructuredIr/TextureDefinition.h"
#include "Graphics.Shader/TextureFormat.h"

#include <cstdint>

namespace Shader {
class IGpuAccessor;
}

namespace Shader::StructuredIr {

// Everything a shader declares besides its inputs and outputs. The resource manager fills it while
// bindings are handed out; the code generators declare one object per entry, in the order the
// keys were first added (replacing a definition keeps its place). Nothing is removed but a constant
// buffer that no instruction reads any more, so that no generator declares it.
class ShaderProperties {
public:
    using BufferMap = Common::InsertionOrderedMap<std::int32_t, BufferDefinition>;
    using TextureMap = Common::InsertionOrderedMap<SetBindingPair, TextureDefinition>;
    using MemoryMap = Common::InsertionOrderedMap<std::int32_t, MemoryDefinition>;

    ShaderProperties() = default;
    // One catalogue per translation; code generators hold it by reference, so copies are a mistake.
    ShaderProperties(const ShaderProperties&) = delete;
    ShaderProperties& operator=(const ShaderProperties&) = delete;
    ShaderProperties(ShaderProperties&&) = default;
    ShaderProperties& operator=(ShaderProperties&&) = default;

    const BufferMap& ConstantBuffers() const noexcept { return constantBuffers_; }
    const BufferMap& StorageBuffers() const noexcept { return storageBuffers_; }
    const TextureMap& Textures() const noexcept { return textures_; }
    const TextureMap& Images() const noexcept { return images_; }
    const MemoryMap& LocalMemories() const noexcept { return localMemories_; }
    const MemoryMap& SharedMemories() const noexcept { return sharedMemories_; }

    // Stored under the definition's binding, replacing an earlier one there.
    void AddOrUpdateConstantBuffer(const BufferDefinition& definition);
    void AddOrUpdateStorageBuffer(const BufferDefinition& definition);
    void RemoveConstantBuffer(std::int32_t binding);

    // Stored under the definition's set and binding, replacing an earlier one there.
    void AddOrUpdateTexture(const TextureDefinition& definition);
    void AddOrUpdateImage(const TextureDefinition& definition);

    // Adds the memory under the next id of its map (ids count from 0) and returns that id.
    std::int32_t AddLocalMemory(const MemoryDefinition& definition);
    std::int32_t AddSharedMemory(const MemoryDefinition& definition);

    // Format of an image that is loaded or stored without atomics. A host with typed loads takes
    // the image without a format; an integer format it gives is still kept, since the texels'
    // type must be that of the bound view, and flags gain UndeclaredFormat. A host without typed
    // loads gets the format it gives. An image the host gives no format is logged.
    static TextureFormat GetTextureFormat(IGpuAccessor& gpuAccessor, std::int32_t handle, std::int32_t cbufSlot,
                                          IR::TextureFlags& flags);
    // Format to declare for an image used by an atomic: the host's 32-bit integer format when it
    // gives one, so that every atomic of the image shares one binding. Otherwise the type the
    // instruction names (named: R32Uint or R32Sint), or, when it names none (Unknown), R32Sint
    // with a log line. A minimum or maximum compares as the declared texels do, which is logged
    // where that is not what the instruction names.
    static TextureFormat GetTextureFormatAtomic(IGpuAccessor& gpuAccessor, std::int32_t handle,
                                                std::int32_t cbufSlot = -1,
                                                TextureFormat named = TextureFormat::Unknown,
                                                IR::TextureFlags flags = IR::TextureFlags::None);

private:
    static std::int32_t AddMemory(MemoryMap& map, const MemoryDefinition& definition);

    BufferMap constantBuffers_;
    BufferMap storageBuffers_;
    TextureMap textures_;
    TextureMap images_;
    MemoryMap localMemories_;
    MemoryMap sharedMemories_;
};

} // namespace Shader::StructuredIr
