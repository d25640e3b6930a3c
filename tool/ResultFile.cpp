/*
 * Collects what a translation reports about its resources and renders it as JSON text.
 * SetProgramInfo copies the program's descriptors into plain structs, so the object no longer
 * depends on the program information afterwards; the other fields are filled in directly by the
 * caller. ToJson only reads the fields, builds an ordered tree and passes it to JsonWriter, so it
 * can be called repeatedly, and fields never set appear with their defaults.
 */
#include "tool/ResultFile.h"

#include "Graphics.Shader/ShaderProgramInfo.h"
#include "tool/JsonWriter.h"

namespace DromViruv {

namespace {

using Json = nlohmann::ordered_json;

// An unset text becomes JSON null, so the member stays in the file; an empty text that was set is
// written as "".
Json OptionalText(const std::optional<std::string>& text) {
    return text ? Json(*text) : Json(nullptr);
}

// Shared by textures and images, so both lists have the same members. The order of the assignments
// is the order in the file.
Json TextureObject(const ResultFile::Texture& texture) {
    Json object = Json::object();
    object["binding"] = texture.Binding;
    object["type"] = texture.Type;
    object["format"] = texture.Format;
    object["cbuf_slot"] = texture.CbufSlot;
    object["handle"] = texture.Handle;
    object["array"] = texture.ArrayLength;
    object["separate"] = texture.Separate;
    object["flags"] = texture.Flags;
    return object;
}

// The initializer is positional: its order must match the fields of Buffer, or values land in the
// wrong member without an error wherever the types still fit.
ResultFile::Buffer FromDescriptor(const Shader::BufferDescriptor& descriptor) {
    return {descriptor.Binding, descriptor.Slot, descriptor.SbCbSlot, descriptor.SbCbOffset, descriptor.Flags};
}

ResultFile::Texture FromDescriptor(const Shader::TextureDescriptor& descriptor) {
    return {descriptor.Binding,
            static_cast<std::int32_t>(descriptor.Type),
            Shader::ToString(descriptor.Format),
            descriptor.CbufSlot,
            descriptor.HandleIndex,
            descriptor.ArrayLength,
            descriptor.Separate,
            static_cast<std::int32_t>(descriptor.Flags)};
}

// Overload resolution on In picks the matching FromDescriptor, so one template serves buffers and
// textures. Order is kept, and an empty span gives an empty vector.
template <typename Out, typename In> std::vector<Out> Convert(std::span<const In> descriptors) {
    std::vector<Out> result;
    result.reserve(descriptors.size());
    for (const In& descriptor : descriptors) {
        result.push_back(FromDescriptor(descriptor));
    }
    return result;
}

} // namespace

void ResultFile::SetProgramInfo(const Shader::ShaderProgramInfo& info) {
    // Each assignment replaces the old list, so a second call overwrites the earlier result
    // instead of adding to it.
    ConstantBuffers = Convert<Buffer>(info.CBuffers());
    StorageBuffers = Convert<Buffer>(info.SBuffers());
    Textures = Convert<Texture>(info.Textures());
    Images = Convert<Texture>(info.Images());
    UsesFragCoord = info.UsesFragCoord();
    FragOutMap = info.FragmentOutputMap();
}

std::string ResultFile::ToJson() const {
    Json result = Json::object();
    result["key"] = OptionalText(Key);
    result["stage"] = OptionalText(Stage);
    // Created as an array before the loop, so that without notes the file holds [] rather than
    // null.
    result["notes"] = Json::array();
    for (const std::string& note : Notes) {
        result["notes"].push_back(note);
    }
    Json cbufs = Json::array();
    for (const Buffer& buffer : ConstantBuffers) {
        // A braced list of pairs that each start with a string becomes a JSON object, not an array
        // of arrays.
        cbufs.push_back(Json{{"binding", buffer.Binding}, {"slot", buffer.Slot}});
    }
    Json sbufs = Json::array();
    // An offset of 68 words is written as 272. The largest 16-bit offset, 65535, gives 262140,
    // which fits the 32-bit result.
    for (const Buffer& buffer : StorageBuffers) {
        Json object = Json::object();
        object["binding"] = buffer.Binding;
        object["slot"] = buffer.Slot;
        object["cb_slot"] = buffer.CbSlot;
        // The descriptor counts 32-bit words; the file gives bytes.
        object["cb_offset"] = std::int32_t{buffer.CbOffsetWords} * 4;
        object["flags"] = buffer.Flags;
        sbufs.push_back(std::move(object));
    }
    Json textures = Json::array();
    for (const Texture& texture : Textures) {
        textures.push_back(TextureObject(texture));
    }
    Json images = Json::array();
    for (const Texture& image : Images) {
        images.push_back(TextureObject(image));
    }
    // The position of these assignments, not the order in which the arrays were built above, fixes
    // the order of members in the file.
    result["cbufs"] = std::move(cbufs);
    result["sbufs"] = std::move(sbufs);
    result["textures"] = std::move(textures);
    result["images"] = std::move(images);
    result["uses_frag_coord"] = UsesFragCoord;
    result["frag_out_map"] = FragOutMap;
    result["tex_queried"] = TexQueried;
    result["img_queried"] = ImgQueried;
    // Without a value both members are left out altogether, unlike "key" and "stage", which are
    // written as null.
    if (MotionPrevious) {
        result["mvprev"] = MotionPrevious->first;
        result["mvprev_banks"] = MotionPrevious->second;
    }
    return JsonWriter::Write(result);
}

} // namespace DromViruv
