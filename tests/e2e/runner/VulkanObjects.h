#pragma once

#include "VulkanCompute.h"

#include <vulkan/vulkan.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace E2e {

// Throws std::runtime_error naming the call when the device refuses it.
void Check(VkResult result, const char* what);

// A zeroed Vulkan structure of the given type.
template <typename T> T Make(VkStructureType type) {
    T value{};
    value.sType = type;
    return value;
}

// Every object of one dispatch or draw, destroyed in reverse order of creation, also when a step
// throws; and the steps that every run on the shared device takes alike.
class VulkanObjects {
public:
    explicit VulkanObjects(const VulkanCompute::Handles& handles) : handles_(handles) {}
    ~VulkanObjects();
    VulkanObjects(const VulkanObjects&) = delete;
    VulkanObjects& operator=(const VulkanObjects&) = delete;

    void Add(std::function<void()> step) { steps_.push_back(std::move(step)); }
    // The queue may still use everything: leaking is better than freeing under it.
    void Abandon() { steps_.clear(); }

    VkDeviceMemory Allocate(const VkMemoryRequirements& requirements, VkMemoryPropertyFlags wanted);

    struct Buffer {
        VkBuffer Handle = VK_NULL_HANDLE;
        void* Mapped = nullptr;
        std::size_t Bytes = 0;
    };

    // A host-visible buffer holding `bytes` bytes (at least dataBytes and 16), zeroed, the data first.
    Buffer MakeBuffer(std::size_t bytes, VkBufferUsageFlags usage, const void* data, std::size_t dataBytes);

    VkImage MakeImage(VkImageType type, VkFormat format, VkExtent3D extent, std::uint32_t levels, std::uint32_t layers,
                      std::uint32_t samples, VkImageUsageFlags usage, VkImageCreateFlags flags);

    VkImageView MakeView(VkImage image, VkImageViewType type, VkFormat format, VkImageAspectFlags aspect,
                         std::uint32_t levels, std::uint32_t layers);

    VkDescriptorSetLayout MakeSetLayout(const VkDescriptorSetLayoutBinding* bindings, std::uint32_t count);

    VkPipelineLayout MakePipelineLayout(const VkDescriptorSetLayout* setLayouts, std::uint32_t count);

    // Allocates one set per layout into `sets`, from a pool of its own with the given sizes.
    void AllocateSets(const VkDescriptorPoolSize* sizes, std::uint32_t sizeCount, const VkDescriptorSetLayout* layouts,
                      std::uint32_t setCount, VkDescriptorSet* sets);

    VkShaderModule MakeShaderModule(const std::uint32_t* words, std::size_t wordCount);

    // A pipeline running the module's "main" as a compute program.
    VkPipeline MakeComputePipeline(VkShaderModule module, VkPipelineLayout layout);

    // A primary command buffer from a pool of its own, begun for one submission.
    VkCommandBuffer BeginCommands();

    // Ends and submits the commands and waits for them; `what` names the work in the timeout
    // failure ("the draw"). On a timeout the objects are abandoned, since the queue still uses them.
    void SubmitAndWait(VkCommandBuffer commands, const char* what);

    // Makes the shader writes of the compute stage visible to the host.
    static void ComputeToHostBarrier(VkCommandBuffer commands);

private:
    VulkanCompute::Handles handles_;
    std::vector<std::function<void()>> steps_;
};

} // namespace E2e
