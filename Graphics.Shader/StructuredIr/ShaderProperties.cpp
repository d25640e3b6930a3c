/*
 * Catalogues the resources of one shader and picks the texel format an image is declared with.
 * Buffers are keyed by binding, textures and images by set and binding together, so a later
 * definition for a key replaces the earlier one, while a memory gets its id from the size of its
 * map. The two static format methods touch none of the maps: they ask the host through the GPU
 * accessor and turn its answer into the format to declare.
 */
#include "Graphics.Shader/StructuredIr/ShaderProperties.h"

#include "Common/Exception.h"
#include "Common/StringFormat.h"
#include "Graphics.Shader/IGpuAccessor.h"
#include "Graphics.Shader/TextureFormatExtensions.h"

namespace Shader::StructuredIr {

void ShaderProperties::AddOrUpdateConstantBuffer(const BufferDefinition& definition) {
    constantBuffers_.set(definition.Binding, definition);
}

void ShaderProperties::RemoveConstantBuffer(std::int32_t binding) {
    constantBuffers_.erase(binding);
}

void ShaderProperties::AddOrUpdateStorageBuffer(const BufferDefinition& definition) {
    storageBuffers_.set(definition.Binding, definition);
}

void ShaderProperties::AddOrUpdateTexture(const TextureDefinition& definition) {
    // Set and binding form the key together: binding 3 of set 0 and binding 3 of set 1 are two
    // entries.
    textures_.set(SetBindingPair(definition.Set, definition.Binding), definition);
}

void ShaderProperties::AddOrUpdateImage(const TextureDefinition& definition) {
    images_.set(SetBindingPair(definition.Set, definition.Binding), definition);
}

std::int32_t ShaderProperties::AddLocalMemory(const MemoryDefinition& definition) {
    return AddMemory(localMemories_, definition);
}

std::int32_t ShaderProperties::AddSharedMemory(const MemoryDefinition& definition) {
    return AddMemory(sharedMemories_, definition);
}

std::int32_t ShaderProperties::AddMemory(MemoryMap& map, const MemoryDefinition& definition) {
    // The size doubles as the next free id, which holds only while no memory is erased. With ids 0
    // and 1 present the new one is 2; had 0 been erased, the size would be 1 and the id would
    // clash with the entry still there, ending in the throw below.
    auto id = static_cast<std::int32_t>(map.size());
    if (!map.tryAdd(id, definition)) {
        throw Common::ArgumentException("An item with the same key has already been added. Key: " +
                                        Common::StringFormat::Dec(id));
    }
    return id;
}

TextureFormat ShaderProperties::GetTextureFormat(IGpuAccessor& gpuAccessor, std::int32_t handle, std::int32_t cbufSlot,
                                                 IR::TextureFlags& flags) {
    const bool typedLoads = gpuAccessor.QueryHostSupportsTypedImageLoad();
    const TextureFormat format = gpuAccessor.QueryTextureFormat(handle, cbufSlot);
    if (format == TextureFormat::Unknown) {
        gpuAccessor.Log("No format for image " + Common::StringFormat::Dec(handle) +
                        " from the host: its texels are read and written as floats.");
        return TextureFormat::Unknown;
    }
    if (!typedLoads) {
        return format;
    }
    // Float texels are what a formatless image has anyway; an integer view bound to one would be
    // invalid, so an integer format keeps its type.
    if (TextureFormatExtensions::GetComponentType(format) == Translation::AggregateType::FP32) {
        return TextureFormat::Unknown;
    }
    flags |= IR::TextureFlags::UndeclaredFormat;
    return format;
}

TextureFormat ShaderProperties::GetTextureFormatAtomic(IGpuAccessor& gpuAccessor, std::int32_t handle,
                                                       std::int32_t cbufSlot, TextureFormat named,
                                                       IR::TextureFlags flags) {
    const TextureFormat format = gpuAccessor.QueryTextureFormat(handle, cbufSlot);
    if (format != TextureFormat::R32Uint && format != TextureFormat::R32Sint) {
        // The host gave no 32-bit integer format, so the type the instruction names decides,
        // without a log line.
        if (named != TextureFormat::Unknown) {
            return named;
        }
        gpuAccessor.Log("Unsupported format for texture " + Common::StringFormat::Dec(handle) + ": " +
                        ToString(format) + ".");
        return TextureFormat::R32Sint;
    }
    const IR::TextureFlags op = flags & IR::TextureFlags::AtomicMask;
    // Signedness changes the result of these two operations: the bits 0xFFFFFFFF are the largest
    // unsigned value but -1 when signed, so a minimum with 1 gives 1 or -1. For other operations
    // the host's format replaces the named one without a log line.
    if (named != TextureFormat::Unknown && format != named &&
        (op == IR::TextureFlags::Minimum || op == IR::TextureFlags::Maximum)) {
        // A view of the other signedness would be a second binding of one image, which no host
        // can bind validly: the comparison follows the image instead.
        gpuAccessor.Log(std::string("Image atomic ") + (op == IR::TextureFlags::Minimum ? "minimum" : "maximum") +
                        " on image " + Common::StringFormat::Dec(handle) + " compares as " + ToString(format) +
                        ", the image's format, not as " + ToString(named) + ".");
    }
    return format;
}

} // namespace Shader::StructuredIr
