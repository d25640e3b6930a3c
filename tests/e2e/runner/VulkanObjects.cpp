/*
 * Creates the Vulkan objects that a run on the device needs and destroys them again in reverse
 * order. Each Make method fills a create info, passes the result to Check, which throws on
 * failure, and then registers the matching destroy call through Add, so a failure halfway still
 * leaves the earlier objects with their cleanup. Buffers and images get memory of their own from
 * Allocate. A run records between BeginCommands and SubmitAndWait; the latter ends the command
 * buffer, submits it and blocks on a fence. For a compute run whose results the host reads,
 * ComputeToHostBarrier belongs after the dispatch and before SubmitAndWait.
 */
#include "VulkanObjects.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace E2e {

namespace {

// A fence wait that cannot hang the test run when a translated program never ends.
constexpr std::uint64_t FenceTimeoutNs = 60ull * 1000 * 1000 * 1000;

} // namespace

// Only VK_SUCCESS passes: positive status codes such as VK_TIMEOUT throw as well, which is why
// SubmitAndWait looks for a timeout before it calls this. The message carries the numeric code, so
// a vkCreateBuffer that returns VK_ERROR_OUT_OF_HOST_MEMORY reads "vkCreateBuffer failed with
// VkResult -1".
void Check(VkResult result, const char* what) {
    if (result != VK_SUCCESS) {
        throw std::runtime_error(std::string(what) + " failed with VkResult " + std::to_string(result));
    }
}

VulkanObjects::~VulkanObjects() {
    // Newest first, because later objects depend on earlier ones: a view goes before its image,
    // and a pipeline before the layout it was made with.
    for (auto step = steps_.rbegin(); step != steps_.rend(); ++step) {
        (*step)();
    }
}

// Picks the first memory type that the resource accepts and that has at least the wanted
// properties. With memoryTypeBits 0b110, type 0 is skipped whatever its flags; if type 1 lacks a
// wanted flag and type 2 has them all, type 2 is taken. Throws when none fits. The memory is freed
// with the other objects, so callers must not free it.
VkDeviceMemory VulkanObjects::Allocate(const VkMemoryRequirements& requirements, VkMemoryPropertyFlags wanted) {
    std::uint32_t type = UINT32_MAX;
    for (std::uint32_t t = 0; t < handles_.Memory->memoryTypeCount; t++) {
        // Bit t of memoryTypeBits stands for type t. The flags are compared with wanted rather
        // than with zero, since a type that has only some of the wanted properties won't do; extra
        // properties don't matter.
        if ((requirements.memoryTypeBits & (1u << t)) != 0 &&
            (handles_.Memory->memoryTypes[t].propertyFlags & wanted) == wanted) {
            type = t;
            break;
        }
    }
    if (type == UINT32_MAX) {
        throw std::runtime_error("no suitable memory type on the device");
    }
    auto info = Make<VkMemoryAllocateInfo>(VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO);
    info.allocationSize = requirements.size;
    info.memoryTypeIndex = type;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    Check(vkAllocateMemory(handles_.Device, &info, nullptr, &memory), "vkAllocateMemory");
    VkDevice device = handles_.Device;
    // The step is registered after that of the buffer or image, so the memory is freed first.
    // Vulkan allows this as long as the resource is only destroyed afterwards, not used.
    Add([device, memory] { vkFreeMemory(device, memory, nullptr); });
    return memory;
}

// Returns a buffer that stays mapped, so the host can read results through Mapped after the run.
// data may be null when dataBytes is 0.
VulkanObjects::Buffer VulkanObjects::MakeBuffer(std::size_t bytes, VkBufferUsageFlags usage, const void* data,
                                                std::size_t dataBytes) {
    VkDevice device = handles_.Device;
    Buffer buffer;
    // Takes the largest of the three, so data longer than bytes still fits, and an empty request
    // gets 16 bytes because Vulkan forbids buffers of size zero. For bytes 64 and dataBytes 20 the
    // size is 64, with 44 zero bytes after the data.
    buffer.Bytes = std::max<std::size_t>({bytes, dataBytes, 16});
    auto info = Make<VkBufferCreateInfo>(VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO);
    info.size = buffer.Bytes;
    info.usage = usage;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    Check(vkCreateBuffer(device, &info, nullptr, &buffer.Handle), "vkCreateBuffer");
    Add([device, handle = buffer.Handle] { vkDestroyBuffer(device, handle, nullptr); });
    VkMemoryRequirements requirements{};
    vkGetBufferMemoryRequirements(device, buffer.Handle, &requirements);
    // Host-visible, coherent memory: on the CPU device that is all memory there is.
    VkDeviceMemory memory =
        Allocate(requirements, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
    Check(vkBindBufferMemory(device, buffer.Handle, memory, 0), "vkBindBufferMemory");
    Check(vkMapMemory(device, memory, 0, VK_WHOLE_SIZE, 0, &buffer.Mapped), "vkMapMemory");
    // Fresh device memory has undefined contents; clearing it first makes whatever the data
    // doesn't cover read as zeros. Coherent memory needs no flush after these writes.
    std::memset(buffer.Mapped, 0, buffer.Bytes);
    if (dataBytes > 0) {
        std::memcpy(buffer.Mapped, data, dataBytes);
    }
    return buffer;
}

VkImage VulkanObjects::MakeImage(VkImageType type, VkFormat format, VkExtent3D extent, std::uint32_t levels,
                                 std::uint32_t layers, std::uint32_t samples, VkImageUsageFlags usage,
                                 VkImageCreateFlags flags) {
    VkDevice device = handles_.Device;
    auto info = Make<VkImageCreateInfo>(VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO);
    info.flags = flags;
    info.imageType = type;
    info.format = format;
    info.extent = extent;
    info.mipLevels = levels;
    info.arrayLayers = layers;
    // The sample count flags have the value of the count they name, so 4 becomes
    // VK_SAMPLE_COUNT_4_BIT. This holds for powers of two up to 64 only.
    info.samples = static_cast<VkSampleCountFlagBits>(samples);
    info.tiling = VK_IMAGE_TILING_OPTIMAL;
    info.usage = usage;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    // The contents start undefined, so the image needs a layout transition, by a barrier or a
    // render pass, before its first use.
    info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    VkImage image = VK_NULL_HANDLE;
    Check(vkCreateImage(device, &info, nullptr, &image), "vkCreateImage");
    Add([device, image] { vkDestroyImage(device, image, nullptr); });
    VkMemoryRequirements requirements{};
    vkGetImageMemoryRequirements(device, image, &requirements);
    VkDeviceMemory memory = Allocate(requirements, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    Check(vkBindImageMemory(device, image, memory, 0), "vkBindImageMemory");
    return image;
}

VkImageView VulkanObjects::MakeView(VkImage image, VkImageViewType type, VkFormat format, VkImageAspectFlags aspect,
                                    std::uint32_t levels, std::uint32_t layers) {
    VkDevice device = handles_.Device;
    auto info = Make<VkImageViewCreateInfo>(VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO);
    info.image = image;
    info.viewType = type;
    info.format = format;
    // The view starts at level 0 and layer 0 and covers the given counts; a cube view needs layers
    // to be 6.
    info.subresourceRange = {aspect, 0, levels, 0, layers};
    VkImageView view = VK_NULL_HANDLE;
    Check(vkCreateImageView(device, &info, nullptr, &view), "vkCreateImageView");
    Add([device, view] { vkDestroyImageView(device, view, nullptr); });
    return view;
}

VkDescriptorSetLayout VulkanObjects::MakeSetLayout(const VkDescriptorSetLayoutBinding* bindings, std::uint32_t count) {
    VkDevice device = handles_.Device;
    auto info = Make<VkDescriptorSetLayoutCreateInfo>(VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO);
    info.bindingCount = count;
    info.pBindings = bindings;
    VkDescriptorSetLayout layout = VK_NULL_HANDLE;
    Check(vkCreateDescriptorSetLayout(device, &info, nullptr, &layout), "vkCreateDescriptorSetLayout");
    Add([device, layout] { vkDestroyDescriptorSetLayout(device, layout, nullptr); });
    return layout;
}

// The position in setLayouts is the set number that shaders use, so an unused set number below a
// used one still needs a layout in its place.
VkPipelineLayout VulkanObjects::MakePipelineLayout(const VkDescriptorSetLayout* setLayouts, std::uint32_t count) {
    VkDevice device = handles_.Device;
    auto info = Make<VkPipelineLayoutCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO);
    info.setLayoutCount = count;
    info.pSetLayouts = setLayouts;
    VkPipelineLayout layout = VK_NULL_HANDLE;
    Check(vkCreatePipelineLayout(device, &info, nullptr, &layout), "vkCreatePipelineLayout");
    Add([device, layout] { vkDestroyPipelineLayout(device, layout, nullptr); });
    return layout;
}

// Makes a pool just for these sets. The sizes must cover the descriptors of all setCount layouts
// together, and sets must have room for setCount handles. Destroying the pool frees the sets, so
// they get no step of their own.
void VulkanObjects::AllocateSets(const VkDescriptorPoolSize* sizes, std::uint32_t sizeCount,
                                 const VkDescriptorSetLayout* layouts, std::uint32_t setCount, VkDescriptorSet* sets) {
    VkDevice device = handles_.Device;
    auto poolInfo = Make<VkDescriptorPoolCreateInfo>(VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO);
    poolInfo.maxSets = setCount;
    poolInfo.poolSizeCount = sizeCount;
    poolInfo.pPoolSizes = sizes;
    VkDescriptorPool pool = VK_NULL_HANDLE;
    Check(vkCreateDescriptorPool(device, &poolInfo, nullptr, &pool), "vkCreateDescriptorPool");
    Add([device, pool] { vkDestroyDescriptorPool(device, pool, nullptr); });
    auto setInfo = Make<VkDescriptorSetAllocateInfo>(VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO);
    setInfo.descriptorPool = pool;
    setInfo.descriptorSetCount = setCount;
    setInfo.pSetLayouts = layouts;
    Check(vkAllocateDescriptorSets(device, &setInfo, sets), "vkAllocateDescriptorSets");
}

VkShaderModule VulkanObjects::MakeShaderModule(const std::uint32_t* words, std::size_t wordCount) {
    VkDevice device = handles_.Device;
    auto info = Make<VkShaderModuleCreateInfo>(VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO);
    // Vulkan wants the size in bytes, while callers count 32-bit words: 5 words give 20.
    info.codeSize = wordCount * 4;
    info.pCode = words;
    VkShaderModule shaderModule = VK_NULL_HANDLE;
    Check(vkCreateShaderModule(device, &info, nullptr, &shaderModule), "vkCreateShaderModule");
    Add([device, shaderModule] { vkDestroyShaderModule(device, shaderModule, nullptr); });
    return shaderModule;
}

VkPipeline VulkanObjects::MakeComputePipeline(VkShaderModule module, VkPipelineLayout layout) {
    VkDevice device = handles_.Device;
    auto info = Make<VkComputePipelineCreateInfo>(VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO);
    // The stage info is a structure nested in the create info, so it needs its own type tag
    // besides the one passed to Make.
    info.stage.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
    info.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
    info.stage.module = module;
    info.stage.pName = "main";
    info.layout = layout;
    VkPipeline pipeline = VK_NULL_HANDLE;
    Check(vkCreateComputePipelines(device, VK_NULL_HANDLE, 1, &info, nullptr, &pipeline), "vkCreateComputePipelines");
    Add([device, pipeline] { vkDestroyPipeline(device, pipeline, nullptr); });
    return pipeline;
}

// Returns a command buffer that is already recording, from a new pool on each call. The pool owns
// it, so destroying the pool is cleanup enough.
VkCommandBuffer VulkanObjects::BeginCommands() {
    VkDevice device = handles_.Device;
    auto poolInfo = Make<VkCommandPoolCreateInfo>(VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO);
    // Command buffers can only be submitted to queues of their pool's family, so this has to be
    // the family of handles_.Queue.
    poolInfo.queueFamilyIndex = handles_.QueueFamily;
    VkCommandPool commandPool = VK_NULL_HANDLE;
    Check(vkCreateCommandPool(device, &poolInfo, nullptr, &commandPool), "vkCreateCommandPool");
    Add([device, commandPool] { vkDestroyCommandPool(device, commandPool, nullptr); });
    auto commandInfo = Make<VkCommandBufferAllocateInfo>(VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO);
    commandInfo.commandPool = commandPool;
    commandInfo.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    commandInfo.commandBufferCount = 1;
    VkCommandBuffer commands = VK_NULL_HANDLE;
    Check(vkAllocateCommandBuffers(device, &commandInfo, &commands), "vkAllocateCommandBuffers");
    auto beginInfo = Make<VkCommandBufferBeginInfo>(VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO);
    // The recording is good for one submission; another run needs another BeginCommands.
    beginInfo.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    Check(vkBeginCommandBuffer(commands, &beginInfo), "vkBeginCommandBuffer");
    return commands;
}

// The command buffer must still be recording, as this call ends it. On return the device has
// finished the work; what names the run in the timeout message.
void VulkanObjects::SubmitAndWait(VkCommandBuffer commands, const char* what) {
    VkDevice device = handles_.Device;
    Check(vkEndCommandBuffer(commands), "vkEndCommandBuffer");
    auto fenceInfo = Make<VkFenceCreateInfo>(VK_STRUCTURE_TYPE_FENCE_CREATE_INFO);
    VkFence fence = VK_NULL_HANDLE;
    Check(vkCreateFence(device, &fenceInfo, nullptr, &fence), "vkCreateFence");
    Add([device, fence] { vkDestroyFence(device, fence, nullptr); });
    auto submit = Make<VkSubmitInfo>(VK_STRUCTURE_TYPE_SUBMIT_INFO);
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &commands;
    Check(vkQueueSubmit(handles_.Queue, 1, &submit, fence), "vkQueueSubmit");
    VkResult waited = vkWaitForFences(device, 1, &fence, VK_TRUE, FenceTimeoutNs);
    if (waited == VK_TIMEOUT) {
        // The queue still runs the program: leave its objects alone rather than free them under it.
        Abandon();
        throw std::runtime_error(std::string(what) + " did not finish within 60 seconds");
    }
    Check(waited, "vkWaitForFences");
}

// Waiting on a fence doesn't by itself make shader writes visible to the host, so this makes them
// available to host reads. It covers writes by compute shaders to any buffer or image, but not
// writes by transfers or graphics stages.
void VulkanObjects::ComputeToHostBarrier(VkCommandBuffer commands) {
    auto barrier = Make<VkMemoryBarrier>(VK_STRUCTURE_TYPE_MEMORY_BARRIER);
    barrier.srcAccessMask = VK_ACCESS_SHADER_WRITE_BIT;
    barrier.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
    vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0, 1, &barrier, 0,
                         nullptr, 0, nullptr);
}

} // namespace E2e
