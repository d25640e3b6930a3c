/*
 * Runs one draw or one dispatch on the shared CPU device and returns what it produced.
 * BindDescriptors is common to both: it creates buffers and textures, records their uploads into
 * the caller's command buffer and writes the descriptor sets. A draw then records a render pass
 * and copies its targets to host-visible buffers, while a dispatch copies storage images back and
 * reads the buffers directly. Everything goes into one command buffer that is submitted once, so
 * the recording order is the execution order that the barriers rely on. The public entry points
 * wrap the work in the validation check.
 */
#include "VulkanGraphics.h"

#include "ValidationLayer.h"
#include "VertexInputs.h"
#include "VulkanCompute.h"
#include "VulkanObjects.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>

namespace E2e {

namespace {

// Colour targets use this format throughout, and multisample textures must have it too. Four
// 32-bit floats make 16 bytes per pixel, which the read-back sizes depend on.
constexpr VkFormat ColourFormat = VK_FORMAT_R32G32B32A32_SFLOAT;
// One 32-bit float per pixel. BindDescriptors also compares texture formats with this one to
// choose the depth aspect.
constexpr VkFormat DepthFormat = VK_FORMAT_D32_SFLOAT;

// Records a layout change for the whole image, meaning every mip level and array layer, with the
// given access and stage masks as the memory dependency. A from layout of UNDEFINED lets the
// driver discard the contents, so that is right just for an image about to be filled.
void Transition(VkCommandBuffer commands, VkImage image, VkImageAspectFlags aspect, VkImageLayout from,
                VkImageLayout to, VkAccessFlags srcAccess, VkAccessFlags dstAccess, VkPipelineStageFlags srcStage,
                VkPipelineStageFlags dstStage) {
    auto barrier = Make<VkImageMemoryBarrier>(VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER);
    barrier.srcAccessMask = srcAccess;
    barrier.dstAccessMask = dstAccess;
    barrier.oldLayout = from;
    barrier.newLayout = to;
    // No queue family ownership changes hands, as the work runs on a single queue.
    barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.image = image;
    barrier.subresourceRange = {aspect, 0, VK_REMAINING_MIP_LEVELS, 0, VK_REMAINING_ARRAY_LAYERS};
    vkCmdPipelineBarrier(commands, srcStage, dstStage, 0, 0, nullptr, 0, nullptr, 1, &barrier);
}

// An attachment that starts undefined and is stored, without stencil.
VkAttachmentDescription Attachment(VkFormat format, std::uint32_t samples, VkAttachmentLoadOp load,
                                   VkImageLayout finalLayout) {
    VkAttachmentDescription description{};
    description.format = format;
    // The sample count flags have the value of the count itself, for example VK_SAMPLE_COUNT_4_BIT
    // is 4, so a valid count converts by a plain cast.
    description.samples = static_cast<VkSampleCountFlagBits>(samples);
    description.loadOp = load;
    description.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    description.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    description.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
    description.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    description.finalLayout = finalLayout;
    return description;
}

// Halves the size once per level and stops at 1. A size of 5 gives 5, 2 and 1 for levels 0 to 2,
// and level 3 would shift to 0 but stays 1.
std::uint32_t LevelSize(std::uint32_t size, std::uint32_t level) {
    return std::max<std::uint32_t>(1, size >> level);
}

// Picks the image type that a view of the given type needs. Cube, cube array and 2D array views
// fall to the default, since in Vulkan they are views of a 2D image with several layers.
VkImageType ImageTypeOf(VkImageViewType view) {
    switch (view) {
    case VK_IMAGE_VIEW_TYPE_1D:
    case VK_IMAGE_VIEW_TYPE_1D_ARRAY:
        return VK_IMAGE_TYPE_1D;
    case VK_IMAGE_VIEW_TYPE_3D:
        return VK_IMAGE_TYPE_3D;
    default:
        return VK_IMAGE_TYPE_2D;
    }
}

// Generated once by compiling this compute program to SPIR-V 1.3 (Vulkan 1.1); the multisample
// texture draws check it, as every fill of a multisample texture runs it:
//   layout(local_size_x = 1) in;
//   layout(set = 0, binding = 0, rgba32f) uniform writeonly image2DMS target;
//   layout(set = 0, binding = 1, std430) readonly buffer Texels { vec4 texels[]; };
//   void main() {
//       uvec3 id = gl_GlobalInvocationID;
//       uint index = (id.z * gl_NumWorkGroups.y + id.y) * gl_NumWorkGroups.x + id.x;
//       imageStore(target, ivec2(id.xy), int(id.z), texels[index]);
//   }
// Multisample images take no copies from buffers; this is how their samples get distinct values.
const std::uint32_t MultisampleFillWords[] = {
    0x07230203, 0x00010300, 0x0008000B, 0x0000003B, 0x00000000, 0x00020011, 0x00000001, 0x00020011, 0x0000001B,
    0x0006000B, 0x00000001, 0x4C534C47, 0x6474732E, 0x3035342E, 0x00000000, 0x0003000E, 0x00000000, 0x00000001,
    0x0007000F, 0x00000005, 0x00000004, 0x6E69616D, 0x00000000, 0x0000000B, 0x00000012, 0x00060010, 0x00000004,
    0x00000011, 0x00000001, 0x00000001, 0x00000001, 0x00030003, 0x00000002, 0x000001C2, 0x00040005, 0x00000004,
    0x6E69616D, 0x00000000, 0x00030005, 0x00000009, 0x00006469, 0x00080005, 0x0000000B, 0x475F6C67, 0x61626F6C,
    0x766E496C, 0x7461636F, 0x496E6F69, 0x00000044, 0x00040005, 0x0000000E, 0x65646E69, 0x00000078, 0x00070005,
    0x00000012, 0x4E5F6C67, 0x6F576D75, 0x72476B72, 0x7370756F, 0x00000000, 0x00040005, 0x00000025, 0x67726174,
    0x00007465, 0x00040005, 0x00000032, 0x65786554, 0x0000736C, 0x00050006, 0x00000032, 0x00000000, 0x65786574,
    0x0000736C, 0x00030005, 0x00000034, 0x00000000, 0x00040047, 0x0000000B, 0x0000000B, 0x0000001C, 0x00040047,
    0x00000012, 0x0000000B, 0x00000018, 0x00040047, 0x00000025, 0x00000022, 0x00000000, 0x00040047, 0x00000025,
    0x00000021, 0x00000000, 0x00030047, 0x00000025, 0x00000019, 0x00040047, 0x00000031, 0x00000006, 0x00000010,
    0x00040048, 0x00000032, 0x00000000, 0x00000018, 0x00050048, 0x00000032, 0x00000000, 0x00000023, 0x00000000,
    0x00030047, 0x00000032, 0x00000002, 0x00040047, 0x00000034, 0x00000022, 0x00000000, 0x00040047, 0x00000034,
    0x00000021, 0x00000001, 0x00040047, 0x0000003A, 0x0000000B, 0x00000019, 0x00020013, 0x00000002, 0x00030021,
    0x00000003, 0x00000002, 0x00040015, 0x00000006, 0x00000020, 0x00000000, 0x00040017, 0x00000007, 0x00000006,
    0x00000003, 0x00040020, 0x00000008, 0x00000007, 0x00000007, 0x00040020, 0x0000000A, 0x00000001, 0x00000007,
    0x0004003B, 0x0000000A, 0x0000000B, 0x00000001, 0x00040020, 0x0000000D, 0x00000007, 0x00000006, 0x0004002B,
    0x00000006, 0x0000000F, 0x00000002, 0x0004003B, 0x0000000A, 0x00000012, 0x00000001, 0x0004002B, 0x00000006,
    0x00000013, 0x00000001, 0x00040020, 0x00000014, 0x00000001, 0x00000006, 0x0004002B, 0x00000006, 0x0000001B,
    0x00000000, 0x00030016, 0x00000022, 0x00000020, 0x00090019, 0x00000023, 0x00000022, 0x00000001, 0x00000000,
    0x00000000, 0x00000001, 0x00000002, 0x00000001, 0x00040020, 0x00000024, 0x00000000, 0x00000023, 0x0004003B,
    0x00000024, 0x00000025, 0x00000000, 0x00040017, 0x00000027, 0x00000006, 0x00000002, 0x00040015, 0x0000002A,
    0x00000020, 0x00000001, 0x00040017, 0x0000002B, 0x0000002A, 0x00000002, 0x00040017, 0x00000030, 0x00000022,
    0x00000004, 0x0003001D, 0x00000031, 0x00000030, 0x0003001E, 0x00000032, 0x00000031, 0x00040020, 0x00000033,
    0x0000000C, 0x00000032, 0x0004003B, 0x00000033, 0x00000034, 0x0000000C, 0x0004002B, 0x0000002A, 0x00000035,
    0x00000000, 0x00040020, 0x00000037, 0x0000000C, 0x00000030, 0x0006002C, 0x00000007, 0x0000003A, 0x00000013,
    0x00000013, 0x00000013, 0x00050036, 0x00000002, 0x00000004, 0x00000000, 0x00000003, 0x000200F8, 0x00000005,
    0x0004003B, 0x00000008, 0x00000009, 0x00000007, 0x0004003B, 0x0000000D, 0x0000000E, 0x00000007, 0x0004003D,
    0x00000007, 0x0000000C, 0x0000000B, 0x0003003E, 0x00000009, 0x0000000C, 0x00050041, 0x0000000D, 0x00000010,
    0x00000009, 0x0000000F, 0x0004003D, 0x00000006, 0x00000011, 0x00000010, 0x00050041, 0x00000014, 0x00000015,
    0x00000012, 0x00000013, 0x0004003D, 0x00000006, 0x00000016, 0x00000015, 0x00050084, 0x00000006, 0x00000017,
    0x00000011, 0x00000016, 0x00050041, 0x0000000D, 0x00000018, 0x00000009, 0x00000013, 0x0004003D, 0x00000006,
    0x00000019, 0x00000018, 0x00050080, 0x00000006, 0x0000001A, 0x00000017, 0x00000019, 0x00050041, 0x00000014,
    0x0000001C, 0x00000012, 0x0000001B, 0x0004003D, 0x00000006, 0x0000001D, 0x0000001C, 0x00050084, 0x00000006,
    0x0000001E, 0x0000001A, 0x0000001D, 0x00050041, 0x0000000D, 0x0000001F, 0x00000009, 0x0000001B, 0x0004003D,
    0x00000006, 0x00000020, 0x0000001F, 0x00050080, 0x00000006, 0x00000021, 0x0000001E, 0x00000020, 0x0003003E,
    0x0000000E, 0x00000021, 0x0004003D, 0x00000023, 0x00000026, 0x00000025, 0x0004003D, 0x00000007, 0x00000028,
    0x00000009, 0x0007004F, 0x00000027, 0x00000029, 0x00000028, 0x00000028, 0x00000000, 0x00000001, 0x0004007C,
    0x0000002B, 0x0000002C, 0x00000029, 0x00050041, 0x0000000D, 0x0000002D, 0x00000009, 0x0000000F, 0x0004003D,
    0x00000006, 0x0000002E, 0x0000002D, 0x0004007C, 0x0000002A, 0x0000002F, 0x0000002E, 0x0004003D, 0x00000006,
    0x00000036, 0x0000000E, 0x00060041, 0x00000037, 0x00000038, 0x00000034, 0x00000035, 0x00000036, 0x0004003D,
    0x00000030, 0x00000039, 0x00000038, 0x00060063, 0x00000026, 0x0000002C, 0x00000039, 0x00000040, 0x0000002F,
    0x000100FD, 0x00010038,
};

// Records the writes of every sample of a multisample texture: the image goes to the general
// layout, the fill program stores each sample's texel, and the image ends ready for shader reads.
void FillMultisample(VulkanObjects& objects, VkDevice device, VkCommandBuffer commands, VkImage image, VkImageView view,
                     const TextureImage& texture) {
    // A multisample texture has a single level, which BindDescriptors has checked along with its
    // size of width * height * samples * 4 floats. The texels are ordered sample by sample, then
    // row by row.
    const std::vector<float>& texels = texture.Levels[0];
    VulkanObjects::Buffer source =
        objects.MakeBuffer(texels.size() * 4, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT, texels.data(), texels.size() * 4);

    // The binding numbers have to match the program listed above: the image at 0 and the texels at
    // 1.
    const VkDescriptorSetLayoutBinding bindings[2] = {
        {0, VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, 1, VK_SHADER_STAGE_COMPUTE_BIT, nullptr},
        {1, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1, VK_SHADER_STAGE_COMPUTE_BIT, nullptr}};
    VkDescriptorSetLayout setLayout = objects.MakeSetLayout(bindings, 2);
    VkPipelineLayout layout = objects.MakePipelineLayout(&setLayout, 1);
    const VkDescriptorPoolSize sizes[2] = {{VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, 1},
                                           {VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1}};
    VkDescriptorSet set = VK_NULL_HANDLE;
    objects.AllocateSets(sizes, 2, &setLayout, 1, &set);
    // Names the layout the image will have when the dispatch executes. It is still undefined at
    // this moment, and the transition recorded below brings it there first.
    const VkDescriptorImageInfo imageInfo{VK_NULL_HANDLE, view, VK_IMAGE_LAYOUT_GENERAL};
    const VkDescriptorBufferInfo bufferInfo{source.Handle, 0, VK_WHOLE_SIZE};
    VkWriteDescriptorSet writes[2] = {Make<VkWriteDescriptorSet>(VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET),
                                      Make<VkWriteDescriptorSet>(VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET)};
    writes[0].dstSet = set;
    writes[0].dstBinding = 0;
    writes[0].descriptorCount = 1;
    writes[0].descriptorType = VK_DESCRIPTOR_TYPE_STORAGE_IMAGE;
    writes[0].pImageInfo = &imageInfo;
    writes[1].dstSet = set;
    writes[1].dstBinding = 1;
    writes[1].descriptorCount = 1;
    writes[1].descriptorType = VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
    writes[1].pBufferInfo = &bufferInfo;
    vkUpdateDescriptorSets(device, 2, writes, 0, nullptr);

    VkShaderModule shaderModule =
        objects.MakeShaderModule(MultisampleFillWords, sizeof MultisampleFillWords / sizeof MultisampleFillWords[0]);
    VkPipeline pipeline = objects.MakeComputePipeline(shaderModule, layout);

    // The image is new, so there is nothing to wait for or to keep: no source access, and the old
    // layout is UNDEFINED.
    Transition(commands, image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_GENERAL, 0,
               VK_ACCESS_SHADER_WRITE_BIT, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT);
    vkCmdBindPipeline(commands, VK_PIPELINE_BIND_POINT_COMPUTE, pipeline);
    vkCmdBindDescriptorSets(commands, VK_PIPELINE_BIND_POINT_COMPUTE, layout, 0, 1, &set, 0, nullptr);
    // One invocation per pixel and sample, because the program's local size is 1. In a 4x2 texture
    // the texel of pixel (3, 1) in sample 1 is number (1 * 2 + 1) * 4 + 3 = 15.
    vkCmdDispatch(commands, texture.Width, texture.Height, texture.Samples);
    // Later reads wait for the fill's writes. Both graphics and compute stages are named because
    // BindDescriptors serves draws as well as dispatches.
    Transition(commands, image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_GENERAL,
               VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_ACCESS_SHADER_WRITE_BIT, VK_ACCESS_SHADER_READ_BIT,
               VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT,
               VK_PIPELINE_STAGE_ALL_GRAPHICS_BIT | VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT);
}

// The first interface location a module declares that the device cannot take (the smallest of
// its interface component limits, over four), or -1. A module beyond the limits is invalid for the
// device, and drivers are not required to survive it: the CPU driver writes out of bounds.
std::int64_t LocationBeyondLimits(const std::vector<std::uint32_t>& words, VkShaderStageFlagBits stage,
                                  const VkPhysicalDeviceLimits& limits) {
    // Opcode and decoration numbers as SPIR-V defines them.
    constexpr std::uint32_t OpDecorate = 71;
    constexpr std::uint32_t DecorationLocation = 30;
    // Each stage's locations count against that stage's own interfaces only: a geometry input
    // limit says nothing about what a tessellation stage may declare.
    std::uint32_t components = 0;
    switch (stage) {
    // The scan below does not tell inputs from outputs, so one number has to serve for every
    // Location the module declares.
    case VK_SHADER_STAGE_VERTEX_BIT:
        components = limits.maxVertexOutputComponents;
        break;
    case VK_SHADER_STAGE_TESSELLATION_CONTROL_BIT:
        // The smallest of the three applies, since a location may belong to a per-vertex input, a
        // per-vertex output or a per-patch output.
        components = std::min({limits.maxTessellationControlPerVertexInputComponents,
                               limits.maxTessellationControlPerVertexOutputComponents,
                               limits.maxTessellationControlPerPatchOutputComponents});
        break;
    case VK_SHADER_STAGE_TESSELLATION_EVALUATION_BIT:
        components =
            std::min(limits.maxTessellationEvaluationInputComponents, limits.maxTessellationEvaluationOutputComponents);
        break;
    case VK_SHADER_STAGE_GEOMETRY_BIT:
        components = std::min(limits.maxGeometryInputComponents, limits.maxGeometryOutputComponents);
        break;
    // Covers the fragment stage, and any stage not named above.
    default:
        components = limits.maxFragmentInputComponents;
        break;
    }
    // The five words of the SPIR-V header are skipped. After them come the instructions, each of
    // which gives its own length.
    for (std::size_t at = 5; at < words.size();) {
        // The high half of an instruction's first word is its length in words and the low half its
        // opcode: 0x00040047 is 4 words long with opcode 71.
        const std::uint32_t count = words[at] >> 16;
        // A length of 0 would keep the loop in place for ever, and one that reaches past the end
        // would read outside the vector. Either ends the scan, and the result is then -1.
        if (count == 0 || at + count > words.size()) {
            break;
        }
        // A Location decoration is four words: the opcode word, the decorated id, the decoration
        // and the location. A location holds four components, so a limit of 128 components allows
        // locations 0 to 31, and 32 is the first one reported.
        if ((words[at] & 0xFFFF) == OpDecorate && count == 4 && words[at + 2] == DecorationLocation &&
            words[at + 3] >= components / 4) {
            return words[at + 3];
        }
        at += count;
    }
    return -1;
}

// The vertex attribute format of `components` 32-bit components of the type.
VkFormat AttributeFormat(VertexInputs::Kind kind, std::uint32_t components) {
    static constexpr VkFormat Floats[] = {VK_FORMAT_R32_SFLOAT, VK_FORMAT_R32G32_SFLOAT, VK_FORMAT_R32G32B32_SFLOAT,
                                          VK_FORMAT_R32G32B32A32_SFLOAT};
    static constexpr VkFormat Signed[] = {VK_FORMAT_R32_SINT, VK_FORMAT_R32G32_SINT, VK_FORMAT_R32G32B32_SINT,
                                          VK_FORMAT_R32G32B32A32_SINT};
    static constexpr VkFormat Unsigned[] = {VK_FORMAT_R32_UINT, VK_FORMAT_R32G32_UINT, VK_FORMAT_R32G32B32_UINT,
                                            VK_FORMAT_R32G32B32A32_UINT};
    switch (kind) {
    case VertexInputs::Kind::SignedInt:
        return Signed[components - 1];
    case VertexInputs::Kind::UnsignedInt:
        return Unsigned[components - 1];
    default:
        return Floats[components - 1];
    }
}

// The descriptor sets of a draw or dispatch: set layouts up to the highest set used (the sets in
// between stay empty), the pipeline layout over them, the written sets, and each buffer
// descriptor's buffer.
struct BoundDescriptors {
    // Made even when there are no descriptors, because a pipeline needs a layout anyway.
    VkPipelineLayout Layout = VK_NULL_HANDLE;
    // Indexed by set number. It is empty when there are no descriptors, and the callers then skip
    // the bind call.
    std::vector<VkDescriptorSet> Sets;
    std::vector<VulkanObjects::Buffer> Buffers; // by descriptor; empty for textures
    std::vector<VkImage> StorageImages;         // by descriptor; null for the other kinds
};

// Uploads a storage image's texels and leaves it in the general layout, ready for shader reads
// and writes. Its staging buffer stays with the descriptor and takes the texels back afterwards.
VkImageView MakeStorageImage(VulkanObjects& objects, VkCommandBuffer commands, const DrawDescriptor& descriptor,
                             VkImage& image, VulkanObjects::Buffer& staging) {
    // The view is returned, while image and staging are handed back through the reference
    // parameters so that ReadBackStorageImages can find them by descriptor.
    const TextureImage& texture = descriptor.Texture;
    const std::size_t texels = static_cast<std::size_t>(texture.Width) * texture.Height;
    // The zero check comes first because it guards the modulo. A 4x4 image has 16 texels, so 64
    // words pass with 4 words per texel, while 20 words are refused.
    if (texels == 0 || descriptor.Words.empty() || descriptor.Words.size() % texels != 0) {
        throw std::runtime_error("a storage image needs the same number of words for every texel");
    }
    // The transfer usages cover both directions: the texels are copied in before the shaders run
    // and copied out again afterwards. The staging buffer has both usages for the same reason.
    image = objects.MakeImage(
        VK_IMAGE_TYPE_2D, texture.Format, {texture.Width, texture.Height, 1}, 1, 1, 1,
        VK_IMAGE_USAGE_STORAGE_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT, 0);
    const std::size_t bytes = descriptor.Words.size() * 4;
    staging = objects.MakeBuffer(bytes, VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                                 descriptor.Words.data(), bytes);
    // A copy needs its target in the transfer layout. The image has no contents yet, so nothing is
    // lost by starting from UNDEFINED.
    Transition(commands, image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
               VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 0, VK_ACCESS_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT,
               VK_PIPELINE_STAGE_TRANSFER_BIT);
    // The zeroed row length and image height tell Vulkan that the texels lie tightly packed in the
    // buffer.
    VkBufferImageCopy copy{};
    copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    copy.imageExtent = {texture.Width, texture.Height, 1};
    vkCmdCopyBufferToImage(commands, staging.Handle, image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &copy);
    // The general layout is the one in which shaders may both load and store. The destination is
    // all commands because the stage that uses the image is not known here.
    Transition(commands, image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
               VK_IMAGE_LAYOUT_GENERAL, VK_ACCESS_TRANSFER_WRITE_BIT,
               VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_SHADER_WRITE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT,
               VK_PIPELINE_STAGE_ALL_COMMANDS_BIT);
    return objects.MakeView(image, VK_IMAGE_VIEW_TYPE_2D, texture.Format, VK_IMAGE_ASPECT_COLOR_BIT, 1, 1);
}

// Copies every storage image back into its staging buffer once the shaders are done with it.
void ReadBackStorageImages(VkCommandBuffer commands, const std::vector<DrawDescriptor>& descriptors,
                           const BoundDescriptors& bound) {
    for (std::size_t i = 0; i < descriptors.size(); i++) {
        // A null handle marks a descriptor of another kind, for which there is nothing to copy.
        if (bound.StorageImages[i] == VK_NULL_HANDLE) {
            continue;
        }
        // Waits for shader writes from whichever stage made them, then moves the image to the
        // layout that the copy reads from.
        Transition(commands, bound.StorageImages[i], VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_GENERAL,
                   VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_ACCESS_SHADER_WRITE_BIT, VK_ACCESS_TRANSFER_READ_BIT,
                   VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT);
        VkBufferImageCopy copy{};
        copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        copy.imageExtent = {descriptors[i].Texture.Width, descriptors[i].Texture.Height, 1};
        // The texels overwrite the uploaded ones in the same staging buffer, so the caller reads
        // the result through that buffer's mapping.
        vkCmdCopyImageToBuffer(commands, bound.StorageImages[i], VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                               bound.Buffers[i].Handle, 1, &copy);
    }
    // One barrier after the loop covers all the copies. The host may read the staging buffers only
    // once the transfer writes have been made visible to it.
    auto barrier = Make<VkMemoryBarrier>(VK_STRUCTURE_TYPE_MEMORY_BARRIER);
    barrier.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
    barrier.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
    vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0, 1, &barrier, 0,
                         nullptr, 0, nullptr);
}

// Turns the descriptors into Vulkan objects in two passes. The first creates each resource,
// records its upload into commands and collects the layout bindings; the second, once the sets
// exist, writes the descriptors. Because the uploads are recorded here, the call has to come
// before the render pass or the dispatch in the same command buffer: copies are not allowed inside
// a render pass. It does not submit, so the resources hold their contents only after the caller's
// submission has run.
BoundDescriptors BindDescriptors(VulkanObjects& objects, VkDevice device, VkCommandBuffer commands,
                                 const std::vector<DrawDescriptor>& descriptors) {
    BoundDescriptors bound;
    // Both vectors have one entry per descriptor from the start, so index i means the same
    // descriptor throughout, and kinds that do not fill an entry leave it at its initial value.
    bound.Buffers.resize(descriptors.size());
    bound.StorageImages.assign(descriptors.size(), VK_NULL_HANDLE);
    // Descriptors: buffers, and textures uploaded through staging buffers.
    std::map<std::uint32_t, std::vector<VkDescriptorSetLayoutBinding>> layoutBindings;
    // These three are sized now and do not grow later, since the descriptor writes keep pointers
    // to their elements until vkUpdateDescriptorSets.
    std::vector<VkDescriptorBufferInfo> bufferInfos(descriptors.size());
    std::vector<VkDescriptorImageInfo> imageInfos(descriptors.size());
    std::vector<VkBufferView> texelViews(descriptors.size(), VK_NULL_HANDLE);
    // Counts descriptors by type, which later gives the pool sizes.
    std::map<VkDescriptorType, std::uint32_t> typeCounts;
    // The elements of an array share one layout binding, which counts them.
    auto addLayoutBinding = [&layoutBindings](std::uint32_t set, const VkDescriptorSetLayoutBinding& binding,
                                              std::uint32_t element) {
        // Indexing the map creates the entry for a set that has not been seen yet. The search is
        // linear over that set's bindings.
        for (VkDescriptorSetLayoutBinding& known : layoutBindings[set]) {
            if (known.binding == binding.binding) {
                // A Vulkan binding has one descriptor type for its whole array, so elements of
                // different kinds cannot share it.
                if (known.descriptorType != binding.descriptorType) {
                    throw std::runtime_error("binding " + std::to_string(binding.binding) + " has two kinds");
                }
                // The count reaches to the highest element, in whatever order they come: element 1
                // sets the count to 2, and element 0 after it leaves it at 2.
                known.descriptorCount = std::max(known.descriptorCount, element + 1);
                return;
            }
        }
        layoutBindings[set].push_back(binding);
        layoutBindings[set].back().descriptorCount = element + 1;
    };
    for (std::size_t i = 0; i < descriptors.size(); i++) {
        const DrawDescriptor& descriptor = descriptors[i];
        VkDescriptorSetLayoutBinding binding{};
        binding.binding = descriptor.Binding;
        binding.descriptorCount = 1;
        // Visible to graphics and compute alike, since the same code serves draws and dispatches
        // and is not told which stage reads the descriptor.
        binding.stageFlags = VK_SHADER_STAGE_ALL_GRAPHICS | VK_SHADER_STAGE_COMPUTE_BIT;
        if (descriptor.Type == DrawDescriptor::Kind::UniformTexelBuffer) {
            binding.descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER;
            // This buffer is kept out of bound.Buffers, so a dispatch returns an empty vector for
            // a texel buffer.
            VulkanObjects::Buffer buffer =
                objects.MakeBuffer(descriptor.Words.size() * 4, VK_BUFFER_USAGE_UNIFORM_TEXEL_BUFFER_BIT,
                                   descriptor.Words.data(), descriptor.Words.size() * 4);
            auto viewInfo = Make<VkBufferViewCreateInfo>(VK_STRUCTURE_TYPE_BUFFER_VIEW_CREATE_INFO);
            viewInfo.buffer = buffer.Handle;
            // Every word is one texel with a single float component, so 10 words make a buffer of
            // 10 texels.
            viewInfo.format = VK_FORMAT_R32_SFLOAT;
            viewInfo.range = VK_WHOLE_SIZE;
            Check(vkCreateBufferView(device, &viewInfo, nullptr, &texelViews[i]), "vkCreateBufferView");
            // The handle is captured by value because the clean-up runs long after this iteration
            // has ended.
            objects.Add([device, view = texelViews[i]] { vkDestroyBufferView(device, view, nullptr); });
        } else if (descriptor.Type == DrawDescriptor::Kind::StorageImage) {
            binding.descriptorType = VK_DESCRIPTOR_TYPE_STORAGE_IMAGE;
            // Fills the StorageImages and Buffers entries of this descriptor, which mark it for
            // the read-back after a dispatch.
            VkImageView view =
                MakeStorageImage(objects, commands, descriptor, bound.StorageImages[i], bound.Buffers[i]);
            // A storage image is accessed without a sampler, so that handle stays null.
            imageInfos[i] = {VK_NULL_HANDLE, view, VK_IMAGE_LAYOUT_GENERAL};
        } else if (descriptor.Type == DrawDescriptor::Kind::CombinedImageSampler) {
            binding.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
            const TextureImage& texture = descriptor.Texture;
            // Vulkan separates depth from colour by aspect. The transitions, the copies and the
            // view of this texture must all name the same one.
            const bool depth = texture.Format == DepthFormat;
            const VkImageAspectFlags aspect = depth ? VK_IMAGE_ASPECT_DEPTH_BIT : VK_IMAGE_ASPECT_COLOR_BIT;
            const auto levels = static_cast<std::uint32_t>(texture.Levels.size());
            // Comes before the multisample check, which looks at the first level.
            if (levels == 0) {
                throw std::runtime_error("a texture needs at least one level");
            }
            // Multisample textures are filled by a compute program that handles just this one
            // shape. The size test also keeps that program inside its texel buffer: a 4x4 texture
            // with 4 samples needs 4 * 4 * 4 * 4 = 256 floats.
            if (texture.Samples != 1 && (texture.Format != ColourFormat || levels != 1 || texture.Layers != 1 ||
                                         texture.ViewType != VK_IMAGE_VIEW_TYPE_2D ||
                                         texture.Levels[0].size() != static_cast<std::size_t>(texture.Width) *
                                                                         texture.Height * texture.Samples * 4)) {
                throw std::runtime_error("a multisample texture is a single 2D R32G32B32A32 image with every "
                                         "sample's texels");
            }
            if (texture.Samples != 1) {
                // Storage usage lets the fill program write the samples and sampled usage lets the
                // shaders read them. There is no transfer usage, as no copy touches this image.
                VkImage image =
                    objects.MakeImage(VK_IMAGE_TYPE_2D, texture.Format, {texture.Width, texture.Height, 1}, 1, 1,
                                      texture.Samples, VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_STORAGE_BIT, 0);
                VkImageView view = objects.MakeView(image, VK_IMAGE_VIEW_TYPE_2D, texture.Format, aspect, 1, 1);
                // The image leaves this call in the shader-read layout that the descriptor names
                // below.
                FillMultisample(objects, device, commands, image, view, texture);
                // No filter or address mode is set: texels of a multisample texture are fetched by
                // position and sample, without filtering. The combined descriptor still needs a
                // valid sampler.
                auto samplerInfo = Make<VkSamplerCreateInfo>(VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO);
                VkSampler sampler = VK_NULL_HANDLE;
                Check(vkCreateSampler(device, &samplerInfo, nullptr, &sampler), "vkCreateSampler");
                objects.Add([device, sampler] { vkDestroySampler(device, sampler, nullptr); });
                imageInfos[i] = {sampler, view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
                // The continue below skips the shared end of the loop, so the count and the layout
                // binding are recorded here as well.
                typeCounts[binding.descriptorType]++;
                addLayoutBinding(descriptor.Set, binding, descriptor.ArrayElement);
                continue;
            }
            // A cube view is made of the layers of a 2D image, and Vulkan demands the
            // cube-compatible flag at image creation for it. Layers then counts faces, so one cube
            // has 6.
            const bool cube =
                texture.ViewType == VK_IMAGE_VIEW_TYPE_CUBE || texture.ViewType == VK_IMAGE_VIEW_TYPE_CUBE_ARRAY;
            // For a 3D texture Layers is the depth of the image, which then has a single array
            // layer. For the other types it is the number of array layers and the depth is 1.
            const bool threeD = texture.ViewType == VK_IMAGE_VIEW_TYPE_3D;
            VkImage image = objects.MakeImage(ImageTypeOf(texture.ViewType), texture.Format,
                                              {texture.Width, texture.Height, threeD ? texture.Layers : 1}, levels,
                                              threeD ? 1 : texture.Layers, texture.Samples,
                                              VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT,
                                              cube ? VK_IMAGE_CREATE_CUBE_COMPATIBLE_BIT : 0);
            // Moves all levels at once, so the loop below can copy into each of them without
            // further barriers.
            Transition(commands, image, aspect, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 0,
                       VK_ACCESS_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT);
            for (std::uint32_t level = 0; level < levels; level++) {
                const std::uint32_t w = LevelSize(texture.Width, level);
                const std::uint32_t h = LevelSize(texture.Height, level);
                const std::vector<float>& texels = texture.Levels[level];
                // For a cube of 8x8 faces with 4 components, level 2 is 2x2 and needs 2 * 2 * 6 *
                // 4 = 96 values. The exact match matters because the copy below takes its extent
                // from the texture's sizes and not from the vector.
                const std::size_t expected = static_cast<std::size_t>(w) * h * texture.Layers * texture.Components();
                if (texels.size() != expected) {
                    throw std::runtime_error("texture level " + std::to_string(level) + " has " +
                                             std::to_string(texels.size()) + " values instead of " +
                                             std::to_string(expected));
                }
                // Each level has its own staging buffer. It must outlive this iteration, as the
                // copy is merely recorded now and runs at submission, so it belongs to objects.
                VulkanObjects::Buffer staging = objects.MakeBuffer(texels.size() * 4, VK_BUFFER_USAGE_TRANSFER_SRC_BIT,
                                                                   texels.data(), texels.size() * 4);
                VkBufferImageCopy copy{};
                // The layers of an array or cube go in one copy, lying one after another in the
                // buffer. A 3D level is a single layer whose extent carries the depth.
                copy.imageSubresource = {aspect, level, 0, threeD ? 1 : texture.Layers};
                copy.imageExtent = {w, h, threeD ? LevelSize(texture.Layers, level) : 1};
                vkCmdCopyBufferToImage(commands, staging.Handle, image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &copy);
            }
            Transition(commands, image, aspect, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                       VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_ACCESS_TRANSFER_WRITE_BIT,
                       VK_ACCESS_SHADER_READ_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_ALL_GRAPHICS_BIT);
            // The view takes in every level, so the shader can choose among them.
            VkImageView view =
                objects.MakeView(image, texture.ViewType, texture.Format, aspect, levels, threeD ? 1 : texture.Layers);
            auto samplerInfo = Make<VkSamplerCreateInfo>(VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO);
            samplerInfo.magFilter = texture.Filter;
            samplerInfo.minFilter = texture.Filter;
            samplerInfo.mipmapMode = texture.MipmapMode;
            samplerInfo.addressModeU = texture.Address;
            samplerInfo.addressModeV = texture.Address;
            samplerInfo.addressModeW = texture.Address;
            // With comparison on, a lookup returns the result of comparing a reference value with
            // the texel in place of the texel itself.
            samplerInfo.compareEnable = texture.Compare ? VK_TRUE : VK_FALSE;
            samplerInfo.compareOp = texture.CompareOp;
            samplerInfo.minLod = 0.0f;
            // One more than the highest level index, so the clamp does not cut off a level: with 3
            // levels, numbered 0 to 2, the limit is 3.
            samplerInfo.maxLod = static_cast<float>(levels);
            VkSampler sampler = VK_NULL_HANDLE;
            Check(vkCreateSampler(device, &samplerInfo, nullptr, &sampler), "vkCreateSampler");
            objects.Add([device, sampler] { vkDestroySampler(device, sampler, nullptr); });
            imageInfos[i] = {sampler, view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
        } else {
            // Uniform buffers and storage buffers differ here only in descriptor type and usage,
            // and the size comes from Bytes while the contents come from Words.
            const bool storage = descriptor.Type == DrawDescriptor::Kind::StorageBuffer;
            binding.descriptorType = storage ? VK_DESCRIPTOR_TYPE_STORAGE_BUFFER : VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
            VulkanObjects::Buffer buffer = objects.MakeBuffer(
                descriptor.Bytes, storage ? VK_BUFFER_USAGE_STORAGE_BUFFER_BIT : VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT,
                descriptor.Words.data(), descriptor.Words.size() * 4);
            bufferInfos[i] = {buffer.Handle, 0, VK_WHOLE_SIZE};
            // Kept for both kinds, so a dispatch returns the words of uniform buffers as well as
            // those of storage buffers.
            bound.Buffers[i] = buffer;
        }
        typeCounts[binding.descriptorType]++;
        addLayoutBinding(descriptor.Set, binding, descriptor.ArrayElement);
    }

    // The map is ordered, so its last key is the highest set number. Descriptors in sets 0 and 2
    // give a count of 3.
    const std::uint32_t setCount = layoutBindings.empty() ? 0 : layoutBindings.rbegin()->first + 1;
    std::vector<VkDescriptorSetLayout> setLayouts(setCount, VK_NULL_HANDLE);
    for (std::uint32_t set = 0; set < setCount; set++) {
        // Indexing with a number that no descriptor uses creates an empty list, which becomes a
        // layout without bindings. That fills the gap at set 1 when just sets 0 and 2 are used,
        // because a pipeline layout lists its sets by position.
        const std::vector<VkDescriptorSetLayoutBinding>& bindings = layoutBindings[set];
        setLayouts[set] = objects.MakeSetLayout(bindings.data(), static_cast<std::uint32_t>(bindings.size()));
    }
    VkPipelineLayout pipelineLayout = objects.MakePipelineLayout(setLayouts.data(), setCount);

    std::vector<VkDescriptorSet>& sets = bound.Sets;
    sets.assign(setCount, VK_NULL_HANDLE);
    // Without descriptors there is no pool to make and nothing to write, and Sets stays empty.
    if (setCount > 0) {
        std::vector<VkDescriptorPoolSize> poolSizes;
        for (const auto& [type, count] : typeCounts) {
            poolSizes.push_back({type, count});
        }
        objects.AllocateSets(poolSizes.data(), static_cast<std::uint32_t>(poolSizes.size()), setLayouts.data(),
                             setCount, sets.data());
        // This vector may grow freely: its elements point into the info vectors above and not at
        // each other.
        std::vector<VkWriteDescriptorSet> writes;
        for (std::size_t i = 0; i < descriptors.size(); i++) {
            const DrawDescriptor& descriptor = descriptors[i];
            auto write = Make<VkWriteDescriptorSet>(VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET);
            // The set number is below setCount, because the first pass entered every descriptor's
            // set into the layout map.
            write.dstSet = sets[descriptor.Set];
            write.dstBinding = descriptor.Binding;
            write.dstArrayElement = descriptor.ArrayElement;
            write.descriptorCount = 1;
            // The type decides which of the three pointers Vulkan reads: a texel buffer view, an
            // image info or a buffer info. The type must also agree with the one given to the
            // layout in the first pass.
            if (descriptor.Type == DrawDescriptor::Kind::UniformTexelBuffer) {
                write.descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER;
                write.pTexelBufferView = &texelViews[i];
            } else if (descriptor.Type == DrawDescriptor::Kind::StorageImage) {
                write.descriptorType = VK_DESCRIPTOR_TYPE_STORAGE_IMAGE;
                write.pImageInfo = &imageInfos[i];
            } else if (descriptor.Type == DrawDescriptor::Kind::CombinedImageSampler) {
                write.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
                write.pImageInfo = &imageInfos[i];
            } else {
                write.descriptorType = descriptor.Type == DrawDescriptor::Kind::StorageBuffer
                                           ? VK_DESCRIPTOR_TYPE_STORAGE_BUFFER
                                           : VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
                write.pBufferInfo = &bufferInfos[i];
            }
            writes.push_back(write);
        }
        vkUpdateDescriptorSets(device, static_cast<std::uint32_t>(writes.size()), writes.data(), 0, nullptr);
    }

    bound.Layout = pipelineLayout;
    return bound;
}

} // namespace

// Returns the four components of a pixel from the row-by-row image. With a width of 8, pixel (3,
// 2) starts at (2 * 8 + 3) * 4 = 76 and takes the floats 76 to 79. A target number that was not
// drawn throws std::out_of_range from at().
std::array<float, 4> DrawResult::Pixel(std::uint32_t target, std::uint32_t x, std::uint32_t y) const {
    const std::vector<float>& image = Colour.at(target);
    // Widened before the multiplication, so that a large image does not overflow 32 bits.
    const std::size_t at = (static_cast<std::size_t>(y) * Width + x) * 4;
    if (at + 4 > image.size()) {
        throw std::out_of_range("pixel outside the target");
    }
    return {image[at], image[at + 1], image[at + 2], image[at + 3]};
}

namespace {

// The draw itself; every object it makes is destroyed before it returns.
DrawResult DrawOnDevice(const DrawRequest& request) {
    // The first use in the process creates the device here, and that may throw if the machine has
    // none.
    const VulkanCompute::Handles handles = VulkanCompute::Get().Device();
    VkDevice device = handles.Device;
    // Declared before the objects it will own, so they are released on every way out, including
    // the exceptions thrown below.
    VulkanObjects objects(handles);

    if (request.Samples != 1 && request.Samples != 4) {
        throw std::runtime_error("draws take 1 or 4 samples");
    }
    if (request.ColourTargets == 0 || request.ColourTargets > 8) {
        throw std::runtime_error("draws take 1 to 8 colour targets");
    }

    // Takes everything in turn: the texture uploads, the render pass, and the copies to the
    // read-back buffers.
    VkCommandBuffer commands = objects.BeginCommands();

    // Must stay ahead of vkCmdBeginRenderPass, since it records copies and layout transitions.
    const BoundDescriptors bound = BindDescriptors(objects, device, commands, request.Descriptors);
    const std::uint32_t setCount = static_cast<std::uint32_t>(bound.Sets.size());
    VkPipelineLayout pipelineLayout = bound.Layout;
    const std::vector<VkDescriptorSet>& sets = bound.Sets;

    // Targets: colour (multisampled ones with single-sample resolve targets) and depth.
    const VkExtent3D extent{request.Width, request.Height, 1};
    // Multisampled targets cannot be copied to a buffer, so with 4 samples each colour target gets
    // a single-sample partner that the render pass resolves into.
    const bool resolve = request.Samples > 1;
    std::vector<VkImage> colourImages; // the images read back
    std::vector<VkImageView> attachmentViews;
    std::vector<VkAttachmentDescription> attachments;
    std::vector<VkAttachmentReference> colourRefs;
    std::vector<VkAttachmentReference> resolveRefs;
    // Attachments are numbered in the order they are added: the colour targets, then the resolve
    // targets, then depth. Two targets with 4 samples and depth give colour 0 and 1, resolve 2 and
    // 3, and depth 4. The views and the clear values follow the same order.
    for (std::uint32_t t = 0; t < request.ColourTargets; t++) {
        VkImage image = objects.MakeImage(VK_IMAGE_TYPE_2D, ColourFormat, extent, 1, 1, request.Samples,
                                          VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT, 0);
        attachmentViews.push_back(
            objects.MakeView(image, VK_IMAGE_VIEW_TYPE_2D, ColourFormat, VK_IMAGE_ASPECT_COLOR_BIT, 1, 1));
        // The size before the push is the index of the attachment that is about to be added, so
        // the reference has to be made first.
        colourRefs.push_back(
            {static_cast<std::uint32_t>(attachments.size()), VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL});
        // Without a resolve the pass leaves the image ready to be the source of the copy. With
        // one, this image is not copied and simply stays in its attachment layout.
        attachments.push_back(
            Attachment(ColourFormat, request.Samples, VK_ATTACHMENT_LOAD_OP_CLEAR,
                       resolve ? VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL : VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL));
        if (!resolve) {
            colourImages.push_back(image);
        }
    }
    if (resolve) {
        // A separate loop, so that the resolve attachments come after all the colour attachments.
        // resolveRefs must match colourRefs entry by entry, because the subpass pairs them by
        // position.
        for (std::uint32_t t = 0; t < request.ColourTargets; t++) {
            VkImage image = objects.MakeImage(VK_IMAGE_TYPE_2D, ColourFormat, extent, 1, 1, 1,
                                              VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT, 0);
            attachmentViews.push_back(
                objects.MakeView(image, VK_IMAGE_VIEW_TYPE_2D, ColourFormat, VK_IMAGE_ASPECT_COLOR_BIT, 1, 1));
            resolveRefs.push_back(
                {static_cast<std::uint32_t>(attachments.size()), VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL});
            // The resolve overwrites the whole image, so there is no need to clear or load it.
            attachments.push_back(
                Attachment(ColourFormat, 1, VK_ATTACHMENT_LOAD_OP_DONT_CARE, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL));
            colourImages.push_back(image);
        }
    }
    VkImage depthImage = VK_NULL_HANDLE;
    VkAttachmentReference depthRef{};
    if (request.Depth) {
        // Has the same sample count as the colour targets, as Vulkan by default requires within a
        // subpass.
        depthImage =
            objects.MakeImage(VK_IMAGE_TYPE_2D, DepthFormat, extent, 1, 1, request.Samples,
                              VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT, 0);
        attachmentViews.push_back(
            objects.MakeView(depthImage, VK_IMAGE_VIEW_TYPE_2D, DepthFormat, VK_IMAGE_ASPECT_DEPTH_BIT, 1, 1));
        depthRef = {static_cast<std::uint32_t>(attachments.size()), VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL};
        // Added last on purpose: the clear value for depth is written to the last entry further
        // down.
        attachments.push_back(Attachment(DepthFormat, request.Samples, VK_ATTACHMENT_LOAD_OP_CLEAR,
                                         VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL));
    }

    VkSubpassDescription subpass{};
    subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    subpass.colorAttachmentCount = static_cast<std::uint32_t>(colourRefs.size());
    subpass.pColorAttachments = colourRefs.data();
    // The subpass keeps pointers to these vectors and to depthRef, which therefore have to stay
    // unchanged until vkCreateRenderPass. A null pointer means no resolve or no depth.
    subpass.pResolveAttachments = resolve ? resolveRefs.data() : nullptr;
    subpass.pDepthStencilAttachment = request.Depth ? &depthRef : nullptr;
    // Makes the copies after the pass wait for the colour and depth writes, and for the final
    // layout transitions. Without this dependency the read-back could start on unfinished targets.
    VkSubpassDependency after{};
    after.srcSubpass = 0;
    after.dstSubpass = VK_SUBPASS_EXTERNAL;
    after.srcStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT | VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT;
    after.dstStageMask = VK_PIPELINE_STAGE_TRANSFER_BIT;
    after.srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
    after.dstAccessMask = VK_ACCESS_TRANSFER_READ_BIT;
    auto renderPassInfo = Make<VkRenderPassCreateInfo>(VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO);
    renderPassInfo.attachmentCount = static_cast<std::uint32_t>(attachments.size());
    renderPassInfo.pAttachments = attachments.data();
    renderPassInfo.subpassCount = 1;
    renderPassInfo.pSubpasses = &subpass;
    renderPassInfo.dependencyCount = 1;
    renderPassInfo.pDependencies = &after;
    VkRenderPass renderPass = VK_NULL_HANDLE;
    Check(vkCreateRenderPass(device, &renderPassInfo, nullptr, &renderPass), "vkCreateRenderPass");
    objects.Add([device, renderPass] { vkDestroyRenderPass(device, renderPass, nullptr); });
    auto framebufferInfo = Make<VkFramebufferCreateInfo>(VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO);
    framebufferInfo.renderPass = renderPass;
    // The views must come in the same number and order as the attachments of the render pass.
    framebufferInfo.attachmentCount = static_cast<std::uint32_t>(attachmentViews.size());
    framebufferInfo.pAttachments = attachmentViews.data();
    framebufferInfo.width = request.Width;
    framebufferInfo.height = request.Height;
    framebufferInfo.layers = 1;
    VkFramebuffer framebuffer = VK_NULL_HANDLE;
    Check(vkCreateFramebuffer(device, &framebufferInfo, nullptr, &framebuffer), "vkCreateFramebuffer");
    objects.Add([device, framebuffer] { vkDestroyFramebuffer(device, framebuffer, nullptr); });

    // The pipeline.
    std::vector<VkPipelineShaderStageCreateInfo> stageInfos;
    bool tessellation = false;
    VkPhysicalDeviceProperties properties{};
    // Read for the interface limits that each stage is checked against below.
    vkGetPhysicalDeviceProperties(handles.Physical, &properties);
    for (const StageModule& stage : request.Stages) {
        // Refuses the module before the driver compiles it, and names the stage and the location
        // in the error.
        if (const std::int64_t location = LocationBeyondLimits(stage.Words, stage.Stage, properties.limits);
            location >= 0) {
            static const std::map<VkShaderStageFlagBits, const char*> names = {
                {VK_SHADER_STAGE_VERTEX_BIT, "vertex"},
                {VK_SHADER_STAGE_TESSELLATION_CONTROL_BIT, "tessellation control"},
                {VK_SHADER_STAGE_TESSELLATION_EVALUATION_BIT, "tessellation evaluation"},
                {VK_SHADER_STAGE_GEOMETRY_BIT, "geometry"},
                {VK_SHADER_STAGE_FRAGMENT_BIT, "fragment"}};
            auto name = names.find(stage.Stage);
            throw std::runtime_error(std::string("the ") + (name == names.end() ? "unknown" : name->second) +
                                     " module declares location " + std::to_string(location) +
                                     ", beyond the interface limits of the device");
        }
        VkShaderModule shaderModule = objects.MakeShaderModule(stage.Words.data(), stage.Words.size());
        auto info = Make<VkPipelineShaderStageCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO);
        info.stage = stage.Stage;
        info.module = shaderModule;
        // Each module needs an entry point of this name.
        info.pName = "main";
        stageInfos.push_back(info);
        // A control stage anywhere in the list switches the pipeline to patches below.
        tessellation = tessellation || stage.Stage == VK_SHADER_STAGE_TESSELLATION_CONTROL_BIT;
    }

    std::vector<VkVertexInputBindingDescription> vertexBindings;
    std::vector<VkVertexInputAttributeDescription> vertexAttributes;
    std::vector<VkBuffer> vertexBuffers;
    std::vector<VkDeviceSize> vertexOffsets;
    // Every location the vertex module consumes is described, in a format of the type it reads
    // there (the test's values keep their bits); those the test gives no values for read zeros.
    std::map<std::uint32_t, VertexInputs::Kind> consumed;
    // Collects the locations that still need a source. The loop over the given attributes strikes
    // out those it serves, and what is left is fed with zeros.
    for (const StageModule& stage : request.Stages) {
        if (stage.Stage == VK_SHADER_STAGE_VERTEX_BIT) {
            for (const VertexInputs::Input& input : VertexInputs::Read(stage.Words)) {
                consumed[input.Location] = input.Type;
            }
        }
    }
    for (const VertexAttribute& attribute : request.Attributes) {
        // Three vertices with 2 components need exactly 6 values. The range test also keeps the
        // format lookup inside its tables.
        if (attribute.Components < 1 || attribute.Components > 4 ||
            attribute.Values.size() != static_cast<std::size_t>(attribute.Components) * request.VertexCount) {
            throw std::runtime_error("vertex attribute " + std::to_string(attribute.Location) +
                                     " does not hold its components for every vertex");
        }
        auto input = consumed.find(attribute.Location);
        // An attribute that the module does not read is still described, as floats, since there is
        // no declared type to follow.
        const VertexInputs::Kind kind = input == consumed.end() ? VertexInputs::Kind::Float : input->second;
        if (input != consumed.end()) {
            consumed.erase(input);
        }
        // Each attribute has its own binding and buffer, numbered in the order of arrival and
        // apart from the shader's location number.
        const auto binding = static_cast<std::uint32_t>(vertexBindings.size());
        // The stride is the size of one vertex's values, as the buffer holds nothing else: 3
        // components take 12 bytes.
        vertexBindings.push_back({binding, attribute.Components * 4, VK_VERTEX_INPUT_RATE_VERTEX});
        vertexAttributes.push_back({attribute.Location, binding, AttributeFormat(kind, attribute.Components), 0});
        VulkanObjects::Buffer buffer =
            objects.MakeBuffer(attribute.Values.size() * 4, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT, attribute.Values.data(),
                               attribute.Values.size() * 4);
        vertexBuffers.push_back(buffer.Handle);
        vertexOffsets.push_back(0);
    }
    if (!consumed.empty()) {
        // One vector of zeros, the same for every vertex.
        const auto binding = static_cast<std::uint32_t>(vertexBindings.size());
        // A stride of 0 makes every vertex read the same bytes, so the buffer need not grow with
        // the vertex count.
        vertexBindings.push_back({binding, 0, VK_VERTEX_INPUT_RATE_VERTEX});
        // The leftover locations share this binding at offset 0. Each is described with four
        // components of its own kind, and zero has the same bits as float, signed and unsigned.
        for (const auto& [location, kind] : consumed) {
            vertexAttributes.push_back({location, binding, AttributeFormat(kind, 4), 0});
        }
        // Room for the four 32-bit components of one vector, created without initial data of its
        // own.
        vertexBuffers.push_back(objects.MakeBuffer(16, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT, nullptr, 0).Handle);
        vertexOffsets.push_back(0);
    }
    auto vertexInput =
        Make<VkPipelineVertexInputStateCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO);
    vertexInput.vertexBindingDescriptionCount = static_cast<std::uint32_t>(vertexBindings.size());
    vertexInput.pVertexBindingDescriptions = vertexBindings.data();
    vertexInput.vertexAttributeDescriptionCount = static_cast<std::uint32_t>(vertexAttributes.size());
    vertexInput.pVertexAttributeDescriptions = vertexAttributes.data();

    auto inputAssembly =
        Make<VkPipelineInputAssemblyStateCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO);
    // Vulkan requires patches when the pipeline tessellates, so the requested topology does not
    // count in that case.
    inputAssembly.topology = tessellation ? VK_PRIMITIVE_TOPOLOGY_PATCH_LIST : request.Topology;
    auto tessellationState =
        Make<VkPipelineTessellationStateCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_TESSELLATION_STATE_CREATE_INFO);
    tessellationState.patchControlPoints = request.PatchControlPoints;

    // Covers the whole target with depth running from 0 to 1. The height is positive, so y grows
    // downwards and row 0 of the result is the top of the viewport.
    const VkViewport viewport{0.0f, 0.0f, static_cast<float>(request.Width), static_cast<float>(request.Height),
                              0.0f, 1.0f};
    const VkRect2D scissor{{0, 0}, {request.Width, request.Height}};
    auto viewportState = Make<VkPipelineViewportStateCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO);
    viewportState.viewportCount = 1;
    viewportState.pViewports = &viewport;
    viewportState.scissorCount = 1;
    viewportState.pScissors = &scissor;

    auto rasterization =
        Make<VkPipelineRasterizationStateCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO);
    rasterization.polygonMode = VK_POLYGON_MODE_FILL;
    // No culling, so a triangle is drawn whichever way it winds. The front face setting still
    // decides what a fragment shader sees as front-facing.
    rasterization.cullMode = VK_CULL_MODE_NONE;
    rasterization.frontFace = VK_FRONT_FACE_COUNTER_CLOCKWISE;
    rasterization.lineWidth = 1.0f;

    auto multisample =
        Make<VkPipelineMultisampleStateCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO);
    // Must equal the sample count of the attachments that the subpass writes.
    multisample.rasterizationSamples = static_cast<VkSampleCountFlagBits>(request.Samples);

    auto depthStencil =
        Make<VkPipelineDepthStencilStateCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO);
    // Without a depth attachment the test and the writes are both off. DepthWrite counts just when
    // Depth is set, so the test can also run without changing the buffer.
    depthStencil.depthTestEnable = request.Depth ? VK_TRUE : VK_FALSE;
    depthStencil.depthWriteEnable = request.Depth && request.DepthWrite ? VK_TRUE : VK_FALSE;
    depthStencil.depthCompareOp = request.DepthCompare;
    depthStencil.minDepthBounds = 0.0f;
    depthStencil.maxDepthBounds = 1.0f;

    // One state per colour target, as the count must match the subpass. Blending stays off, so the
    // shader's values reach the target unmixed.
    std::vector<VkPipelineColorBlendAttachmentState> blends(request.ColourTargets);
    for (VkPipelineColorBlendAttachmentState& blend : blends) {
        // The entries start zeroed, and a zero mask would keep the shader's output from being
        // written.
        blend.colorWriteMask =
            VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT | VK_COLOR_COMPONENT_B_BIT | VK_COLOR_COMPONENT_A_BIT;
    }
    auto colourBlend =
        Make<VkPipelineColorBlendStateCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO);
    colourBlend.attachmentCount = static_cast<std::uint32_t>(blends.size());
    colourBlend.pAttachments = blends.data();

    auto pipelineInfo = Make<VkGraphicsPipelineCreateInfo>(VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO);
    pipelineInfo.stageCount = static_cast<std::uint32_t>(stageInfos.size());
    pipelineInfo.pStages = stageInfos.data();
    pipelineInfo.pVertexInputState = &vertexInput;
    pipelineInfo.pInputAssemblyState = &inputAssembly;
    // The state is passed only when there is a control stage to use it.
    pipelineInfo.pTessellationState = tessellation ? &tessellationState : nullptr;
    pipelineInfo.pViewportState = &viewportState;
    pipelineInfo.pRasterizationState = &rasterization;
    pipelineInfo.pMultisampleState = &multisample;
    pipelineInfo.pDepthStencilState = &depthStencil;
    pipelineInfo.pColorBlendState = &colourBlend;
    pipelineInfo.layout = pipelineLayout;
    pipelineInfo.renderPass = renderPass;
    pipelineInfo.subpass = 0;
    VkPipeline pipeline = VK_NULL_HANDLE;
    Check(vkCreateGraphicsPipelines(device, VK_NULL_HANDLE, 1, &pipelineInfo, nullptr, &pipeline),
          "vkCreateGraphicsPipelines");
    // Registered once creation has succeeded, since Check comes before it, so a pipeline that was
    // not made is not destroyed.
    objects.Add([device, pipeline] { vkDestroyPipeline(device, pipeline, nullptr); });

    // The draw.
    std::vector<VkClearValue> clears(attachments.size());
    // Vulkan looks clear values up by attachment index. Resolve targets get an entry too, which
    // goes unused because they are not cleared on load.
    for (std::size_t i = 0; i < clears.size(); i++) {
        std::copy(request.ClearColour.begin(), request.ClearColour.end(), clears[i].color.float32);
    }
    // VkClearValue is a union, so this replaces the colour just stored in the last entry, and that
    // entry belongs to depth because depth was attached last.
    if (request.Depth) {
        clears.back().depthStencil = {request.DepthClear, 0};
    }
    auto renderPassBegin = Make<VkRenderPassBeginInfo>(VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO);
    renderPassBegin.renderPass = renderPass;
    renderPassBegin.framebuffer = framebuffer;
    renderPassBegin.renderArea = scissor;
    renderPassBegin.clearValueCount = static_cast<std::uint32_t>(clears.size());
    renderPassBegin.pClearValues = clears.data();
    vkCmdBeginRenderPass(commands, &renderPassBegin, VK_SUBPASS_CONTENTS_INLINE);
    vkCmdBindPipeline(commands, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
    // Vulkan does not accept a bind call with a count of zero. The same holds for the vertex
    // buffers below, which a shader that makes its own vertices does not have.
    if (setCount > 0) {
        vkCmdBindDescriptorSets(commands, VK_PIPELINE_BIND_POINT_GRAPHICS, pipelineLayout, 0, setCount, sets.data(), 0,
                                nullptr);
    }
    if (!vertexBuffers.empty()) {
        vkCmdBindVertexBuffers(commands, 0, static_cast<std::uint32_t>(vertexBuffers.size()), vertexBuffers.data(),
                               vertexOffsets.data());
    }
    // One instance, starting from vertex 0, so the vertex index runs from 0 to VertexCount - 1.
    vkCmdDraw(commands, request.VertexCount, 1, 0, 0);
    // Ending the pass also carries out the resolves and moves the attachments to their final
    // layouts, which the copies below expect.
    vkCmdEndRenderPass(commands);

    // Read-back.
    const std::size_t pixels = static_cast<std::size_t>(request.Width) * request.Height;
    std::vector<VulkanObjects::Buffer> readbacks;
    for (VkImage image : colourImages) {
        // Four floats per pixel take 16 bytes, so an 8x8 target needs 1024. The buffer starts
        // without data, as the copy fills it completely.
        readbacks.push_back(objects.MakeBuffer(pixels * 16, VK_BUFFER_USAGE_TRANSFER_DST_BIT, nullptr, 0));
        VkBufferImageCopy copy{};
        copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        copy.imageExtent = extent;
        vkCmdCopyImageToBuffer(commands, image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, readbacks.back().Handle, 1,
                               &copy);
    }
    // Multisample images cannot be copied to a buffer and depth has no resolve target here, so
    // with 4 samples result.Depth stays empty even though the depth test ran.
    const bool readDepth = request.Depth && request.Samples == 1;
    if (readDepth) {
        // Comes after the colour buffers, so those keep the target numbers as their index and
        // depth is the last one.
        readbacks.push_back(objects.MakeBuffer(pixels * 4, VK_BUFFER_USAGE_TRANSFER_DST_BIT, nullptr, 0));
        VkBufferImageCopy copy{};
        copy.imageSubresource = {VK_IMAGE_ASPECT_DEPTH_BIT, 0, 0, 1};
        copy.imageExtent = extent;
        vkCmdCopyImageToBuffer(commands, depthImage, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, readbacks.back().Handle, 1,
                               &copy);
    }
    // Makes the copies visible to the host before the mapped buffers are read. It has to be
    // recorded after the last copy to cover them all.
    auto toHost = Make<VkMemoryBarrier>(VK_STRUCTURE_TYPE_MEMORY_BARRIER);
    toHost.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
    toHost.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
    vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0, 1, &toHost, 0,
                         nullptr, 0, nullptr);
    // Nothing recorded so far has run before this point. Once it returns, the read-back buffers
    // hold the results.
    objects.SubmitAndWait(commands, "the draw");

    DrawResult result;
    // Pixel needs the width to find the start of a row.
    result.Width = request.Width;
    for (std::size_t t = 0; t < colourImages.size(); t++) {
        std::vector<float> values(pixels * 4);
        // The values are copied out because the mapped memory goes away with objects when this
        // function returns.
        std::memcpy(values.data(), readbacks[t].Mapped, values.size() * 4);
        result.Colour.push_back(std::move(values));
    }
    if (readDepth) {
        result.Depth.resize(pixels);
        std::memcpy(result.Depth.data(), readbacks.back().Mapped, pixels * 4);
    }
    return result;
}

// The dispatch itself; every object it makes is destroyed before it returns.
std::vector<std::vector<std::uint32_t>> DispatchOnDevice(const std::vector<std::uint32_t>& module,
                                                         const std::vector<DrawDescriptor>& descriptors,
                                                         const std::array<std::uint32_t, 3>& groups) {
    // Follows the same steps as DrawOnDevice, with a compute pipeline in place of the render pass:
    // bind, record, submit, then read the mapped buffers.
    const VulkanCompute::Handles handles = VulkanCompute::Get().Device();
    VkDevice device = handles.Device;
    VulkanObjects objects(handles);

    VkCommandBuffer commands = objects.BeginCommands();

    // Records the uploads first, so the dispatch finds its textures and storage images filled.
    const BoundDescriptors bound = BindDescriptors(objects, device, commands, descriptors);

    VkShaderModule shaderModule = objects.MakeShaderModule(module.data(), module.size());
    VkPipeline pipeline = objects.MakeComputePipeline(shaderModule, bound.Layout);

    vkCmdBindPipeline(commands, VK_PIPELINE_BIND_POINT_COMPUTE, pipeline);
    // Without descriptors there are no sets, and a bind call needs at least one.
    if (!bound.Sets.empty()) {
        vkCmdBindDescriptorSets(commands, VK_PIPELINE_BIND_POINT_COMPUTE, bound.Layout, 0,
                                static_cast<std::uint32_t>(bound.Sets.size()), bound.Sets.data(), 0, nullptr);
    }
    vkCmdDispatch(commands, groups[0], groups[1], groups[2]);
    // Covers the buffers that the shader writes directly, which are read through their own
    // mapping. Storage images need the extra copy that is recorded next.
    VulkanObjects::ComputeToHostBarrier(commands);
    // Goes after the dispatch and before the submission, so that it copies what the shader stored
    // and not the uploaded texels.
    ReadBackStorageImages(commands, descriptors, bound);
    objects.SubmitAndWait(commands, "the dispatch");

    // One entry per descriptor in the order given, so the caller can find a result by the
    // descriptor's index.
    std::vector<std::vector<std::uint32_t>> results(descriptors.size());
    for (std::size_t i = 0; i < descriptors.size(); i++) {
        const VulkanObjects::Buffer& buffer = bound.Buffers[i];
        // Textures and texel buffers have no mapped buffer in bound, so their result stays empty.
        // A storage image has its staging buffer there, which by now holds the texels after the
        // dispatch.
        if (buffer.Mapped != nullptr) {
            results[i].resize(buffer.Bytes / 4);
            std::memcpy(results[i].data(), buffer.Mapped, results[i].size() * 4);
        }
    }
    return results;
}

} // namespace

// Goes through Checked, so a validation error reported during the draw becomes an exception even
// if the pixels came out right. DrawOnDevice has destroyed its objects by the time the errors are
// examined, so errors from the destruction count too.
DrawResult VulkanGraphics::Draw(const DrawRequest& request) {
    return ValidationLayer::Checked("the draw", [&] { return DrawOnDevice(request); });
}

// Checked in the same way as Draw. An exception from the dispatch itself keeps its message, with
// the layer's errors added when there are some.
std::vector<std::vector<std::uint32_t>> VulkanGraphics::Dispatch(const std::vector<std::uint32_t>& module,
                                                                 const std::vector<DrawDescriptor>& descriptors,
                                                                 const std::array<std::uint32_t, 3>& groups) {
    return ValidationLayer::Checked("the dispatch", [&] { return DispatchOnDevice(module, descriptors, groups); });
}

} // namespace E2e
