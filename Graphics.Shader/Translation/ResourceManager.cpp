/*
 * Turns the slots, address words and handles met during translation into host bindings, and keeps
 * two records of each resource in step: the lookup tables here, from which descriptors are built,
 * and the declarations in properties_. A request is first looked up under its key. Only a miss
 * goes through ReserveBinding, and the caller must then declare the result, because the
 * declarations are what the next reservation is checked against. Repeated texture and image
 * accesses merge their flags and types into the stored entry and declare it again. Constant
 * buffers are reported only after they have been marked as used, so marking has to precede both
 * dropping the unread ones and collecting the descriptors.
 */
#include "Graphics.Shader/Translation/ResourceManager.h"

#include "Common/Exception.h"
#include "Common/StringFormat.h"
#include "Graphics.Shader/IGpuAccessor.h"
#include "Graphics.Shader/InputTopologyExtensions.h"
#include "Graphics.Shader/IntermediateRepresentation/InstructionExtensions.h"
#include "Graphics.Shader/SamplerTypeExtensions.h"
#include "Graphics.Shader/SupportBuffer.h"
#include "Graphics.Shader/TextureFormatExtensions.h"

#include <limits>
#include <utility>

namespace Shader::Translation {

using Common::StringFormat;
using IR::Instruction;
using IR::InstructionExtensions;
using IR::TextureFlags;
using StructuredIr::BufferDefinition;
using StructuredIr::BufferPacking;
using StructuredIr::MemoryDefinition;
using StructuredIr::StructureField;
using StructuredIr::StructureType;
using StructuredIr::TextureDefinition;

namespace {

// Counts four-component vectors, not single 32-bit words, since AddNewConstantBuffer uses it as
// the length of a Vector4 array: 4096 elements of 16 bytes make 65536 bytes.
constexpr std::int32_t ConstantBufferWords = 4096;

// Covers only the stage part of the decision. Callers also require two dimensions and an array
// length of 1, and for new accesses that nothing is written.
bool CanScale(ShaderStage stage) {
    return stage == ShaderStage::Compute || stage == ShaderStage::Vertex || stage == ShaderStage::Fragment;
}

// The cast formats the handle's bit pattern, so a negative value becomes a large unsigned number
// instead of carrying a minus sign into an identifier.
std::string HexHandle(std::int32_t handle) {
    return StringFormat::Hex(static_cast<std::uint32_t>(handle));
}

} // namespace

ResourceManager::ResourceManager(ShaderStage stage, IGpuAccessor& gpuAccessor, ResourceReservations reservations)
    : gpuAccessor_(gpuAccessor), stage_(stage), stagePrefix_(GetShaderStagePrefix(stage)),
      reservations_(std::move(reservations)) {
    // A binding of -1 marks a slot that has not been reserved yet. The getters test for a negative
    // binding to decide whether to ask the host, so both tables must be filled before the first
    // request.
    cbSlotToBindingMap_.fill(SetBindingPair(-1, -1));
    sbSlotToBindingMap_.fill(SetBindingPair(-1, -1));

    // The support buffer is ours, not the host's: it always takes binding 0 without a request.
    properties_.AddOrUpdateConstantBuffer(
        BufferDefinition(SupportBuffer::Name, 0, 0, BufferPacking::Std140, SupportBuffer::GetStructureType()));
}

std::string ResourceManager::GetShaderStagePrefix(ShaderStage stage) {
    // Indexed by the numeric value of the stage, so the order here has to follow the enumerators.
    // The cast to unsigned turns a negative value into a large one, which lets a single comparison
    // catch both ends of the range.
    static constexpr const char* Prefixes[] = {"cp", "vp", "tcp", "tep", "gp", "fp"};
    auto index = static_cast<std::uint32_t>(stage);
    if (index >= std::size(Prefixes)) {
        return "invalid";
    }
    return Prefixes[index];
}

// Converts a byte size to a count of 32-bit words, rounding up: 130 bytes give 32 + 1 = 33 words,
// and a size of 0 with a default of 128 gives 32. The parameter named what only serves the error
// message.
std::int32_t ResourceManager::GetMemoryLength(std::int64_t size, std::int32_t defaultSize, const char* what) {
    if (size <= 0) {
        size = defaultSize;
    }
    // In 64 bits, so a size near the 32-bit limit rounds up instead of wrapping to a negative length.
    std::int64_t length = size / 4 + (size % 4 != 0 ? 1 : 0);
    // The largest accepted size is 4 * 2147483647 = 8589934588 bytes. One byte more rounds up to
    // 2147483648 words and throws.
    if (length > std::numeric_limits<std::int32_t>::max()) {
        throw Common::ArgumentOutOfRangeException(std::string(what) + " size of " + StringFormat::Dec(size) +
                                                  " bytes is too large.");
    }
    return static_cast<std::int32_t>(length);
}

// With isUsed false only the id is reset. A memory declared by an earlier call stays in
// properties_, and the size is not checked.
void ResourceManager::SetCurrentLocalMemory(std::int64_t size, bool isUsed) {
    if (!isUsed) {
        localMemoryId_ = -1;
        return;
    }
    std::int32_t length = GetMemoryLength(size, DefaultLocalMemorySize, "Local memory");
    localMemoryId_ =
        properties_.AddLocalMemory(MemoryDefinition("local_memory", AggregateType::U32 | AggregateType::Array, length));
}

void ResourceManager::SetCurrentSharedMemory(std::int64_t size, bool isUsed) {
    if (!isUsed) {
        sharedMemoryId_ = -1;
        return;
    }
    std::int32_t length = GetMemoryLength(size, DefaultSharedMemorySize, "Shared memory");
    sharedMemoryId_ = properties_.AddSharedMemory(
        MemoryDefinition("shared_memory", AggregateType::U32 | AggregateType::Array, length));
}

// Declares the scratch memories a vertex or geometry stage needs when it runs as compute. The
// output size is read from the reservations passed to the constructor. Ids belonging to the branch
// not taken are left untouched at their initial 0, which is not a marker like the -1 of local and
// shared memory, so read them only for the stage that sets them.
void ResourceManager::SetVertexAsComputeLocalMemories(ShaderStage stage, InputTopology inputTopology) {
    localVertexDataMemoryId_ = AddMemoryDefinition("local_vertex_data", AggregateType::FP32 | AggregateType::Array,
                                                   reservations_.OutputSizePerInvocation());

    if (stage == ShaderStage::Vertex) {
        localVertexIndexVertexRateMemoryId_ = AddMemoryDefinition("local_vertex_index_vr", AggregateType::U32);
        localVertexIndexInstanceRateMemoryId_ = AddMemoryDefinition("local_vertex_index_ir", AggregateType::U32);
    } else if (stage == ShaderStage::Geometry) {
        localTopologyRemapMemoryId_ =
            AddMemoryDefinition("local_topology_remap", AggregateType::U32 | AggregateType::Array,
                                InputTopologyExtensions::get_InputVertexCount(inputTopology));
        localGeometryOutputVertexCountMemoryId_ =
            AddMemoryDefinition("local_geometry_output_vertex", AggregateType::U32);
        localGeometryOutputIndexCountMemoryId_ = AddMemoryDefinition("local_geometry_output_index", AggregateType::U32);
    }
}

std::int32_t ResourceManager::AddMemoryDefinition(const std::string& name, AggregateType type,
                                                  std::int32_t arrayLength) {
    return properties_.AddLocalMemory(MemoryDefinition(name, type, arrayLength));
}

// The number passed on is the slot for buffers and the array length for textures and images.
// Nothing is recorded here: the caller has to store and declare the returned pair before it
// reserves another one, or the same answer could be accepted twice.
SetBindingPair ResourceManager::ReserveBinding(BindingKind kind, std::int32_t slotOrLength) {
    auto held = [this, kind](const SetBindingPair& pair) {
        switch (kind) {
        case BindingKind::ConstantBuffer:
            // Buffers are declared by binding alone, whatever their set.
            return properties_.ConstantBuffers().contains(pair.Binding);
        case BindingKind::StorageBuffer:
            return properties_.StorageBuffers().contains(pair.Binding);
        case BindingKind::Texture:
            // Textures and images are looked up by set and binding together, so the same binding
            // number in another set counts as free. Each kind is checked only against its own
            // declarations.
            return properties_.Textures().contains(pair);
        default:
            return properties_.Images().contains(pair);
        }
    };
    // Every answer that is refused is a binding held before the request, so a host that hands
    // out fresh numbers gets past them; one that does not fails here rather than in a clash.
    std::size_t attempts = properties_.ConstantBuffers().size() + properties_.StorageBuffers().size() +
                           properties_.Textures().size() + properties_.Images().size() + 1;
    SetBindingPair pair(-1, -1);
    // With just the support buffer declared, attempts is 1 + 1 = 2: a host that answers
    // constant-buffer binding 0 is refused once and can still succeed with its second answer.
    for (std::size_t attempt = 0; attempt < attempts; attempt++) {
        switch (kind) {
        case BindingKind::ConstantBuffer:
            pair = gpuAccessor_.ReserveConstantBufferBinding(slotOrLength);
            break;
        case BindingKind::StorageBuffer:
            pair = gpuAccessor_.ReserveStorageBufferBinding(slotOrLength);
            break;
        case BindingKind::Texture:
            pair = gpuAccessor_.ReserveTextureBinding(slotOrLength);
            break;
        default:
            pair = gpuAccessor_.ReserveImageBinding(slotOrLength);
            break;
        }
        if (!held(pair)) {
            return pair;
        }
    }
    // Reached only when every attempt was refused; pair still holds the last answer, which is the
    // one named in the message.
    throw Common::InvalidOperationException("The host answered binding " + StringFormat::Dec(pair.Binding) +
                                            " of set " + StringFormat::Dec(pair.SetIndex) +
                                            ", which the translation already holds.");
}

// Reserves and declares the buffer on the first request for a slot and returns the stored binding
// afterwards. This does not count as a use: the slot is missing from the descriptors until
// MarkConstantBufferBindingUsed is called with its binding.
std::int32_t ResourceManager::GetConstantBufferBinding(std::int32_t slot) {
    if (slot < 0 || slot >= MaxConstantBuffers) {
        throw Common::IndexOutOfRangeException();
    }

    // Taken by reference, so the assignment below fills the table entry itself and later calls
    // skip the reservation.
    SetBindingPair& pair = cbSlotToBindingMap_[static_cast<std::size_t>(slot)];
    if (pair.Binding < 0) {
        pair = ReserveBinding(BindingKind::ConstantBuffer, slot);
        AddNewConstantBuffer(pair.SetIndex, pair.Binding, stagePrefix_ + "_c" + StringFormat::Dec(slot));
    }
    return pair.Binding;
}

bool ResourceManager::TryGetStorageBufferBinding(std::int32_t sbCbSlot, std::int32_t sbCbOffset, bool write,
                                                 std::int32_t& binding) {
    // Packs both numbers into one key: slot 2 with offset 0x0110 gives 0x00020110. Only the low 8
    // bits of the slot and the low 16 bits of the offset take part, and
    // GetStorageBufferDescriptors unpacks the key with the same layout.
    auto key = static_cast<std::int32_t>(((static_cast<std::uint32_t>(sbCbSlot) & 0xFFu) << 16) |
                                         (static_cast<std::uint32_t>(sbCbOffset) & 0xFFFFu));

    std::int32_t slot;
    if (const std::int32_t* found = sbSlots_.find(key)) {
        slot = *found;
    } else {
        // Slots are handed out densely in first-use order, the current count being the next free
        // number. The limit applies only to new keys, so a known buffer is still found when all
        // slots are taken.
        slot = static_cast<std::int32_t>(sbSlots_.size());
        if (slot >= MaxStorageBuffers) {
            binding = 0;
            return false;
        }
        // The two maps mirror each other and must be extended together: one finds the slot for a
        // key, the other lists the keys for the descriptors.
        sbSlots_.set(key, slot);
        sbSlotsReverse_.set(slot, key);
    }

    SetBindingPair& pair = sbSlotToBindingMap_[static_cast<std::size_t>(slot)];
    if (pair.Binding < 0) {
        pair = ReserveBinding(BindingKind::StorageBuffer, slot);
        AddNewStorageBuffer(pair.SetIndex, pair.Binding, stagePrefix_ + "_s" + StringFormat::Dec(slot));
    }

    // The bit is only ever set, so a later read does not undo an earlier write. Slots stay below
    // 16, which keeps the shift inside the 32-bit mask.
    if (write) {
        sbWriteMask_ |= 1u << static_cast<std::uint32_t>(slot);
    }

    binding = pair.Binding;
    return true;
}

// Searches the slot table by plain comparison. Unreserved slots hold -1, so the binding passed in
// has to be non-negative. The support buffer is declared without a slot and therefore is not found
// here.
bool ResourceManager::TryGetConstantBufferSlot(std::int32_t binding, std::int32_t& slot) const {
    for (std::int32_t i = 0; i < MaxConstantBuffers; i++) {
        if (cbSlotToBindingMap_[static_cast<std::size_t>(i)].Binding == binding) {
            slot = i;
            return true;
        }
    }
    slot = 0;
    return false;
}

// Derives the access properties from the instruction and its flags, then hands over to the
// overload that does the lookup and declaration.
SetBindingPair ResourceManager::GetTextureOrImageBinding(Instruction inst, SamplerType type, TextureFormat format,
                                                         TextureFlags flags, std::int32_t cbufSlot, std::int32_t handle,
                                                         std::int32_t arrayLength, bool separate) {
    bool isImage = InstructionExtensions::IsImage(inst);
    bool isWrite = InstructionExtensions::IsImageStore(inst);
    // A query does not prove which sampler type the shader really uses, so its type is recorded as
    // replaceable and MergeTextureMeta lets a later access override it.
    bool accurateType = !InstructionExtensions::IsTextureQuery(inst);
    // Integer coordinates address texels directly, and a size query returns texel counts; both
    // depend on the real resolution, which is why they lead to the scale flags in the other
    // overload.
    bool intCoords = isImage || Common::HasFlag(flags, TextureFlags::IntCoords) ||
                     (inst & Instruction::Mask) == Instruction::TextureQuerySize;
    bool coherent = Common::HasFlag(flags, TextureFlags::Coherent);
    bool undeclaredFormat = isImage && Common::HasFlag(flags, TextureFlags::UndeclaredFormat);

    // The format is part of the lookup key. Clearing it for textures keeps accesses that differ
    // only in format on one entry and one binding.
    if (!isImage) {
        format = TextureFormat::Unknown;
    }

    return GetTextureOrImageBinding(cbufSlot, handle, arrayLength, type, format, isImage, intCoords, isWrite,
                                    accurateType, coherent, separate, undeclaredFormat);
}

// Finds or creates the entry for this texture or image, merges what the access reveals and
// declares the result again. The returned pair is the same for every access with an equal key.
SetBindingPair ResourceManager::GetTextureOrImageBinding(std::int32_t cbufSlot, std::int32_t handle,
                                                         std::int32_t arrayLength, SamplerType type,
                                                         TextureFormat format, bool isImage, bool intCoords, bool write,
                                                         bool accurateType, bool coherent, bool separate,
                                                         bool undeclaredFormat) {
    // With no sampler type the dimension count is 0, so the test for two dimensions below fails
    // and such an entry never qualifies for scaling.
    std::int32_t dimensions = type == SamplerType::None ? 0 : SamplerTypeExtensions::get_Dimensions(type);

    TextureUsageFlags usageFlags = TextureUsageFlags::None;
    if (intCoords) {
        usageFlags |= TextureUsageFlags::NeedsScaleValue;

        // For example, an integer fetch from a single 2D texture in a fragment shader gets
        // NeedsScaleValue alone, while the same access to a 3D texture, to an array or as a store
        // gets ResScaleUnsupported as well.
        bool canScale = CanScale(stage_) && arrayLength == 1 && !write && dimensions == 2;
        if (!canScale) {
            // Resolution scaling cannot be applied to this texture.
            usageFlags |= TextureUsageFlags::ResScaleUnsupported;
        }
    }
    if (write) {
        usageFlags |= TextureUsageFlags::ImageStore;
    }
    if (coherent) {
        usageFlags |= TextureUsageFlags::ImageCoherent;
    }

    // Texture arrays also key on the type: one constant buffer may hold handle tables of arrays of
    // different types at the same place.
    SamplerType keyType = arrayLength > 1 ? type : SamplerType::None;
    // For single textures the type is left out of the key, so accesses with different types share
    // one binding and settle the type by merging. An image used with two formats, however, makes
    // two entries with two bindings.
    TextureInfo info(cbufSlot, handle, arrayLength, separate, keyType, format);

    TextureMeta meta;
    meta.AccurateType = accurateType;
    meta.Type = type;
    meta.UsageFlags = usageFlags;
    meta.UndeclaredFormat = undeclaredFormat;

    TextureMap& map = isImage ? usedImages_ : usedTextures_;
    // On a hit the new access inherits the stored set and binding through the merge, and the
    // merged result is written back. Only a miss asks the host.
    if (TextureMeta* existing = map.find(info)) {
        meta = MergeTextureMeta(meta, *existing);
        *existing = meta;
    } else {
        SetBindingPair pair = ReserveBinding(isImage ? BindingKind::Image : BindingKind::Texture, arrayLength);
        meta.Set = pair.SetIndex;
        meta.Binding = pair.Binding;
        map.set(info, meta);
    }

    std::string prefix = isImage ? "i" : "t";
    // Arrays of different types can share a slot and handle, as their key allows, so the type has
    // to appear in the name to keep the identifiers apart.
    if (arrayLength != 1 && type != SamplerType::None) {
        prefix += SamplerTypeExtensions::get_ShortTypeName(type);
    }

    // A negative slot means that the handle does not come from a numbered constant buffer. A
    // single texture in a fragment shader with slot 2 ends up as "fp_t_cb2_" followed by the
    // hexadecimal handle.
    std::string source =
        cbufSlot < 0 ? "_tcb_" + HexHandle(handle) : "_cb" + StringFormat::Dec(cbufSlot) + "_" + HexHandle(handle);
    std::string nameSuffix;
    // The format goes into image names because it also separates their keys. An entry without a
    // sampler type takes the prefix "s" in place of "t".
    if (isImage) {
        nameSuffix = prefix + source + "_" + TextureFormatExtensions::ToGlslFormat(format);
    } else if (type == SamplerType::None) {
        nameSuffix = "s" + source;
    } else {
        nameSuffix = prefix + source;
    }

    // Declared with everything known so far, not just this access: an image stored to and later
    // only loaded must keep its store flag, or the module could not write it.
    TextureDefinition definition(stagePrefix_ + "_" + nameSuffix, meta.Set, meta.Binding, arrayLength, separate,
                                 meta.Type, format, meta.UsageFlags, meta.UndeclaredFormat);
    if (isImage) {
        properties_.AddOrUpdateImage(definition);
    } else {
        properties_.AddOrUpdateTexture(definition);
    }

    return SetBindingPair(meta.Set, meta.Binding);
}

// Combines a new access with the stored entry; the existing one decides the set and binding. Usage
// flags accumulate, while UndeclaredFormat survives only if both sides have it, so one access with
// a declared format clears it for good.
TextureMeta ResourceManager::MergeTextureMeta(TextureMeta meta, const TextureMeta& existingMeta) {
    meta.Set = existingMeta.Set;
    meta.Binding = existingMeta.Binding;
    meta.UsageFlags |= existingMeta.UsageFlags;
    meta.UndeclaredFormat = meta.UndeclaredFormat && existingMeta.UndeclaredFormat;

    // A type learned from an access beats one guessed from a query.
    if (existingMeta.AccurateType) {
        meta.AccurateType = true;
        meta.Type = existingMeta.Type;
    }
    return meta;
}

// Adds scale flags to a texture that already has a binding. The dimensions come from the type
// passed in, not from the stored one, and a binding that matches no entry changes nothing.
void ResourceManager::SetUsageFlagsForTextureQuery(std::int32_t binding, SamplerType type) {
    for (auto& [info, meta] : usedTextures_) {
        if (meta.Binding != binding) {
            continue;
        }

        TextureUsageFlags added = TextureUsageFlags::NeedsScaleValue;
        std::int32_t dimensions = SamplerTypeExtensions::get_Dimensions(type);
        bool canScale = CanScale(stage_) && info.ArrayLength == 1 && dimensions == 2;
        if (!canScale) {
            added |= TextureUsageFlags::ResScaleUnsupported;
        }
        meta.UsageFlags |= added;

        // Keep the declaration in step with the descriptor.
        if (const TextureDefinition* declared = properties_.Textures().find(SetBindingPair(meta.Set, meta.Binding))) {
            // The lookup gives read-only access, so the declaration is copied, extended and stored
            // again under the same set and binding.
            TextureDefinition updated = *declared;
            updated.Flags |= added;
            properties_.AddOrUpdateTexture(updated);
        }
        break;
    }
}

// Recovers the key parts a texture was registered with. Slot 0 with handle 0 may also be a real
// answer, so only the return value tells success from failure; a slot that was found can be
// negative.
bool ResourceManager::TryGetCbufSlotAndHandleForTexture(std::int32_t binding, std::int32_t& cbufSlot,
                                                        std::int32_t& handle) const {
    for (const auto& [info, meta] : usedTextures_) {
        if (meta.Binding == binding) {
            cbufSlot = info.CbufSlot;
            handle = info.Handle;
            return true;
        }
    }
    cbufSlot = 0;
    handle = 0;
    return false;
}

// An array length other than 1 counts as an array, and an unknown binding gives false.
bool ResourceManager::IsArrayOfTexturesOrImages(std::int32_t binding, bool isImage) const {
    const TextureMap& map = isImage ? usedImages_ : usedTextures_;
    for (const auto& [info, meta] : map) {
        if (meta.Binding == binding) {
            return info.ArrayLength != 1;
        }
    }
    return false;
}

// Returns the position of the first descriptor with the binding, or -1 when there is none, so
// check the result before using it as an index.
std::int32_t ResourceManager::FindDescriptorIndex(std::span<const TextureDescriptor> array, std::int32_t binding) {
    for (std::size_t i = 0; i < array.size(); i++) {
        if (array[i].Binding == binding) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

void ResourceManager::AddNewConstantBuffer(std::int32_t setIndex, std::int32_t binding, const std::string& name) {
    StructureType type{StructureField(AggregateType::FP32 | AggregateType::Vector4 | AggregateType::Array, "data",
                                      ConstantBufferWords)};
    properties_.AddOrUpdateConstantBuffer(BufferDefinition(name, setIndex, binding, BufferPacking::Std140, type));
}

void ResourceManager::AddNewStorageBuffer(std::int32_t setIndex, std::int32_t binding, const std::string& name) {
    // Std430 packs 32-bit elements 4 bytes apart, so the array index equals the word offset.
    // Std140 would space them 16 bytes apart.
    StructureType type{StructureField(AggregateType::U32 | AggregateType::Array, "data", 0)};
    properties_.AddOrUpdateStorageBuffer(BufferDefinition(name, setIndex, binding, BufferPacking::Std430, type));
}

// Records the use for any binding, including ones without a slot such as the support buffer's;
// those add no descriptor, because descriptors are built from the slot table.
void ResourceManager::MarkConstantBufferBindingUsed(std::int32_t binding) {
    usedConstantBufferBindings_.add(binding);
    std::int32_t slot;
    if (!properties_.ConstantBuffers().contains(binding) && TryGetConstantBufferSlot(binding, slot)) {
        const SetBindingPair& pair = cbSlotToBindingMap_[static_cast<std::size_t>(slot)];
        // Brings a dropped buffer back under its old set and binding. The name is built as in
        // GetConstantBufferBinding, so both places must change together.
        AddNewConstantBuffer(pair.SetIndex, binding, stagePrefix_ + "_c" + StringFormat::Dec(slot));
    }
}

// Walks only the buffers that were given a slot, so the support buffer and others declared
// directly in properties_ stay. The slot keeps its binding, which is what allows a later mark to
// restore the declaration.
void ResourceManager::DropUnreadConstantBuffers() {
    for (const SetBindingPair& pair : cbSlotToBindingMap_) {
        if (pair.Binding >= 0 && !usedConstantBufferBindings_.contains(pair.Binding)) {
            properties_.RemoveConstantBuffer(pair.Binding);
        }
    }
}

// Lists the used buffers by ascending slot, whatever order they were requested in. Slots without a
// binding or without a mark are skipped.
std::vector<BufferDescriptor> ResourceManager::GetConstantBufferDescriptors() const {
    std::vector<BufferDescriptor> descriptors;
    for (std::int32_t slot = 0; slot < MaxConstantBuffers; slot++) {
        const SetBindingPair& pair = cbSlotToBindingMap_[static_cast<std::size_t>(slot)];
        if (pair.Binding >= 0 && usedConstantBufferBindings_.contains(pair.Binding)) {
            descriptors.emplace_back(pair.SetIndex, pair.Binding, static_cast<std::uint8_t>(slot));
        }
    }
    return descriptors;
}

std::vector<BufferDescriptor> ResourceManager::GetStorageBufferDescriptors() const {
    std::vector<BufferDescriptor> descriptors;
    descriptors.reserve(sbSlotsReverse_.size());
    for (const auto& [slot, key] : sbSlotsReverse_) {
        const SetBindingPair& pair = sbSlotToBindingMap_[static_cast<std::size_t>(slot)];
        // Reverses the packing done in TryGetStorageBufferBinding: 0x00020110 splits into slot 2
        // and offset 0x0110. The two parts fit their narrower types because they were masked to 8
        // and 16 bits.
        auto sbCbSlot = static_cast<std::uint8_t>(static_cast<std::uint32_t>(key) >> 16);
        auto sbCbOffset = static_cast<std::uint16_t>(static_cast<std::uint32_t>(key) & 0xFFFFu);
        std::uint8_t flags = (sbWriteMask_ & (1u << static_cast<std::uint32_t>(slot))) != 0
                                 ? BufferDescriptor::FlagWritten
                                 : std::uint8_t{0};
        descriptors.emplace_back(pair.SetIndex, pair.Binding, static_cast<std::uint8_t>(slot), sbCbSlot, sbCbOffset,
                                 flags);
    }
    return descriptors;
}

std::vector<TextureDescriptor> ResourceManager::GetTextureDescriptors(bool includeArrays) const {
    return GetDescriptors(usedTextures_, includeArrays);
}

std::vector<TextureDescriptor> ResourceManager::GetImageDescriptors(bool includeArrays) const {
    return GetDescriptors(usedImages_, includeArrays);
}

// Format, handle and array length come from the key, whereas type and flags come from the merged
// entry and so reflect all accesses recorded up to this call.
std::vector<TextureDescriptor> ResourceManager::GetDescriptors(const TextureMap& usedResources, bool includeArrays) {
    std::vector<TextureDescriptor> descriptors;
    descriptors.reserve(usedResources.size());

    auto add = [&descriptors](const TextureInfo& info, const TextureMeta& meta) {
        descriptors.emplace_back(meta.Set, meta.Binding, meta.Type, info.Format, info.CbufSlot, info.Handle,
                                 info.ArrayLength, info.Separate, meta.UsageFlags);
    };

    bool hasArrays = false;
    for (const auto& [info, meta] : usedResources) {
        // Arrays are held back in this pass so that they follow all single entries. Leaving them
        // out therefore shortens the list at its end without shifting the index of a single
        // texture.
        if (info.ArrayLength > 1) {
            hasArrays = true;
            continue;
        }
        add(info, meta);
    }

    // The second pass runs only if the first one met an array, and it keeps the arrays in their
    // first-use order.
    if (includeArrays && hasArrays) {
        for (const auto& [info, meta] : usedResources) {
            if (info.ArrayLength > 1) {
                add(info, meta);
            }
        }
    }

    return descriptors;
}

} // namespace Shader::Translation
