/*
 * Turns a list of translated stage programs into one draw. For each program Render picks the
 * stage's descriptor set, has MoveToSet rewrite the module to that set, and lists the bindings of
 * the rewritten words with ModuleBindings::Read. Every binding found there must be matched by the
 * result file and by the test's data, and becomes one descriptor, or one per element for a texture
 * array. Stages and descriptors gather in the request, which goes to VulkanGraphics::Draw once all
 * programs are through. The class keeps no state between calls.
 */
#include "GraphicsRendering.h"

#include "ModuleBindings.h"

#include <bit>
#include <cstring>
#include <stdexcept>

namespace E2e {

namespace {

// The first word of a SPIR-V module as read in the host's byte order; a module stored in the other
// order does not match and is refused.
constexpr std::uint32_t Magic = 0x07230203;
constexpr std::uint32_t OpDecorate = 71;
constexpr std::uint32_t DecorationDescriptorSet = 34;

// Byte offsets of the support buffer's fields (16-byte slots, scalars included).
constexpr std::size_t SupportBufferBytes = 1440;
// The offsets count bytes, while the buffer is built as 32-bit words: offset 144 is word 36.
constexpr std::size_t ViewportInverseOffset = 144;
constexpr std::size_t ViewportSizeOffset = 160;
constexpr std::size_t RenderScaleOffset = 192;
// One scale per 16-byte slot: 73 slots from byte 192 end at byte 1360, below the point size at
// 1392.
constexpr std::size_t RenderScaleCount = 73;
constexpr std::size_t PointSizeOffset = 1392;
// A constant buffer is declared as 4096 vectors: bind all of it, the listed words first.
constexpr std::size_t ConstantBufferBytes = 65536;

} // namespace

// The match is exact and case-sensitive. SetOf goes through this method, so a bad name throws
// there too.
VkShaderStageFlagBits GraphicsRendering::StageFlag(const std::string& stage) {
    if (stage == "vs") {
        return VK_SHADER_STAGE_VERTEX_BIT;
    }
    if (stage == "tcs") {
        return VK_SHADER_STAGE_TESSELLATION_CONTROL_BIT;
    }
    if (stage == "tes") {
        return VK_SHADER_STAGE_TESSELLATION_EVALUATION_BIT;
    }
    if (stage == "gs") {
        return VK_SHADER_STAGE_GEOMETRY_BIT;
    }
    if (stage == "fs") {
        return VK_SHADER_STAGE_FRAGMENT_BIT;
    }
    throw std::runtime_error("no graphics stage \"" + stage + "\"");
}

// The default case can only be the fragment stage, because StageFlag returns one of five flags or
// throws. A stage added to StageFlag needs its own case here, or it would share set 4 with the
// fragment stage.
std::uint32_t GraphicsRendering::SetOf(const std::string& stage) {
    switch (StageFlag(stage)) {
    case VK_SHADER_STAGE_VERTEX_BIT:
        return 0;
    case VK_SHADER_STAGE_TESSELLATION_CONTROL_BIT:
        return 1;
    case VK_SHADER_STAGE_TESSELLATION_EVALUATION_BIT:
        return 2;
    case VK_SHADER_STAGE_GEOMETRY_BIT:
        return 3;
    default:
        return 4;
    }
}

// Fields that are not written stay zero. For a 64 x 32 viewport words 36 and 37 hold 2/64 =
// 0.03125 and 2/32 = 0.0625, and words 40 and 41 hold 64 and 32. Width and height must not be
// zero, since both are divisors.
std::vector<std::uint32_t> GraphicsRendering::SupportBuffer(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint32_t> words(SupportBufferBytes / 4, 0);
    // The shader reads these words as floats, so the bit pattern is stored: 1.0f becomes
    // 0x3F800000, where a plain conversion would store the integer 1.
    auto put = [&words](std::size_t offset, float value) { words[offset / 4] = std::bit_cast<std::uint32_t>(value); };
    put(ViewportInverseOffset, 2.0f / static_cast<float>(width));
    put(ViewportInverseOffset + 4, 2.0f / static_cast<float>(height));
    put(ViewportSizeOffset, static_cast<float>(width));
    put(ViewportSizeOffset + 4, static_cast<float>(height));
    put(ViewportSizeOffset + 8, 1.0f);
    put(ViewportSizeOffset + 12, 1.0f);
    // Only the first word of each slot carries the scale; entry 1 goes to byte 208, which is word
    // 52.
    for (std::size_t i = 0; i < RenderScaleCount; i++) {
        put(RenderScaleOffset + i * 16, 1.0f);
    }
    put(PointSizeOffset, 1.0f);
    return words;
}

// Changes the operand of existing set decorations and inserts nothing, so ids, instruction lengths
// and the module's size stay as they were. A variable without such a decoration gets none.
std::vector<std::uint32_t> GraphicsRendering::MoveToSet(const std::vector<std::uint8_t>& module, std::uint32_t set) {
    if (module.empty() || module.size() % 4 != 0) {
        throw std::runtime_error("the module is not a whole number of words");
    }
    std::vector<std::uint32_t> words(module.size() / 4);
    // Copying gives properly aligned words and leaves the caller's module as it was, so the same
    // program can be drawn again.
    std::memcpy(words.data(), module.data(), module.size());
    if (words.size() < 5 || words[0] != Magic) {
        throw std::runtime_error("not a SPIR-V module");
    }
    // Instructions follow the five header words. The high half of an instruction's first word is
    // its length in words, that word included, and the low half is the opcode.
    for (std::size_t at = 5; at < words.size();) {
        const std::uint32_t count = words[at] >> 16;
        // A length of zero would keep the walk on the same word for ever, and one past the end
        // would let the operand reads below leave the vector.
        if (count == 0 || at + count > words.size()) {
            throw std::runtime_error("malformed SPIR-V instruction at word " + std::to_string(at));
        }
        // The decoration is four words long: opcode and length, target id, decoration, set number.
        // For set 4 the words 0x00040047, id, 34, 0 become 0x00040047, id, 34, 4.
        if ((words[at] & 0xFFFF) == OpDecorate && count == 4 && words[at + 2] == DecorationDescriptorSet) {
            words[at + 3] = set;
        }
        at += count;
    }
    return words;
}

void GraphicsRendering::BindTextureArray(const StageProgram& program, const ModuleBindings::Binding& declared,
                                         std::uint32_t set, const std::string& where, DrawRequest& request) {
    // A run-time array, or one whose length could not be resolved, has Count 0 and is refused.
    // Otherwise the length in the result file must equal the module's, so that the loop below
    // fills exactly the declared elements.
    const nlohmann::json* texture = ShaderExecution::FindBinding(program.Module.Resources["textures"], declared.Number);
    if (texture == nullptr || declared.Type != ModuleBindings::Kind::Other || texture->value("separate", false) ||
        declared.Count == 0 || texture->at("array").get<std::uint32_t>() != declared.Count) {
        throw std::runtime_error(where + ": only arrays of combined textures and samplers that the result file "
                                         "lists with their length are supported");
    }
    // Element i stands for the handle at word handle + 2 i of the table; the test gives the
    // textures by those words.
    const std::int32_t handle = texture->at("handle").get<std::int32_t>();
    TextureImage filler;
    filler.Levels = {{-1.0f, -1.0f, -1.0f, -1.0f}};
    for (std::uint32_t element = 0; element < declared.Count; element++) {
        DrawDescriptor descriptor;
        descriptor.Set = set;
        descriptor.Binding = declared.Number;
        descriptor.ArrayElement = element;
        descriptor.Type = DrawDescriptor::Kind::CombinedImageSampler;
        // With handle 8 and three elements the test's textures are looked up under 8, 10 and 12.
        auto image = program.Textures.find(handle + 2 * static_cast<std::int32_t>(element));
        // A missing element is no error, unlike a missing single texture in Render: the test need
        // not list the elements it does not care about.
        descriptor.Texture = image != program.Textures.end() ? image->second : filler;
        request.Descriptors.push_back(std::move(descriptor));
    }
}

// The request is taken by value, so the stages and descriptors added here do not reach the
// caller's copy. Width and Height must be set beforehand, as the support buffer is computed from
// them.
DrawResult GraphicsRendering::Render(const std::vector<StageProgram>& programs, DrawRequest request) {
    for (const StageProgram& program : programs) {
        const std::uint32_t set = SetOf(program.Stage);
        std::vector<std::uint32_t> words = MoveToSet(program.Module.Module, set);
        for (const ModuleBindings::Binding& declared : ModuleBindings::Read(words)) {
            const std::string where =
                program.Stage + " binding " + std::to_string(declared.Number) + " (" + declared.Name + ")";
            // This comes before the other cases, so an array of constant buffers, or one at
            // binding 0, ends in the error of BindTextureArray. A texture array of length 1 has
            // Count 1 and is bound below as a single texture.
            if (declared.Count != 1) {
                BindTextureArray(program, declared, set, where, request);
                continue;
            }
            DrawDescriptor descriptor;
            descriptor.Set = set;
            descriptor.Binding = declared.Number;
            const nlohmann::json& resources = program.Module.Resources;
            // Binding 0 is settled by its number alone, and the result file is not searched for
            // it.
            if (declared.Number == 0) {
                if (declared.Type != ModuleBindings::Kind::UniformBuffer) {
                    throw std::runtime_error(where + " is not the support buffer's uniform block");
                }
                // 1440 bytes are 360 words, exactly what SupportBuffer returns.
                descriptor.Words = SupportBuffer(request.Width, request.Height);
                descriptor.Bytes = SupportBufferBytes;
            } else if (const nlohmann::json* cbuf = ShaderExecution::FindBinding(resources["cbufs"], declared.Number)) {
                if (declared.Type != ModuleBindings::Kind::UniformBuffer) {
                    throw std::runtime_error(where + " is a constant buffer in the result file but no uniform block");
                }
                const std::uint32_t slot = cbuf->at("slot").get<std::uint32_t>();
                auto contents = program.ConstantBuffers.find(slot);
                // A slot that the test forgot stops the draw, so that a test cannot pass or fail
                // on contents it never chose.
                if (contents == program.ConstantBuffers.end()) {
                    throw std::runtime_error(where + " reads constant buffer slot " + std::to_string(slot) +
                                             ", which the test does not fill");
                }
                descriptor.Words = contents->second;
                descriptor.Bytes = ConstantBufferBytes;
            } else if (const nlohmann::json* texture =
                           ShaderExecution::FindBinding(resources["textures"], declared.Number)) {
                if (declared.Type != ModuleBindings::Kind::Other || texture->value("separate", false)) {
                    throw std::runtime_error(where + " is not a combined texture and sampler");
                }
                const std::int32_t handle = texture->at("handle").get<std::int32_t>();
                auto image = program.Textures.find(handle);
                if (image == program.Textures.end()) {
                    throw std::runtime_error(where + " samples the texture of handle " + std::to_string(handle) +
                                             ", which the test does not provide");
                }
                // Only textures set Type; the uniform buffers above keep the descriptor's default.
                descriptor.Type = DrawDescriptor::Kind::CombinedImageSampler;
                descriptor.Texture = image->second;
            } else {
                throw std::runtime_error(where + " is declared by the module but missing from the result file");
            }
            request.Descriptors.push_back(std::move(descriptor));
        }
        // The draw gets the rewritten words, not program.Module.Module, because the set numbers in
        // the shader must agree with those of the descriptors above.
        request.Stages.push_back({StageFlag(program.Stage), std::move(words)});
    }
    return VulkanGraphics::Draw(request);
}

} // namespace E2e
