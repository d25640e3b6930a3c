#pragma once

#include <vulkan/vulkan.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace E2e {

// One buffer of a dispatch: its binding in descriptor set 0, its kind and its contents. The
// buffer is at least Words.size() * 4 bytes long and padded with zeros up to Bytes.
struct BufferBinding {
    std::uint32_t Binding = 0;
    bool Storage = false; // storage buffer, else uniform buffer
    std::vector<std::uint32_t> Words;
    std::size_t Bytes = 0;
};

// A compute and graphics queue on the CPU Vulkan device (Mesa's lavapipe). One device per process, created on
// first use; a machine without such a device gets an exception with a message that says so.
class VulkanCompute {
public:
    static VulkanCompute& Get();

    VulkanCompute(const VulkanCompute&) = delete;
    VulkanCompute& operator=(const VulkanCompute&) = delete;
    ~VulkanCompute();

    // Runs the module's "main" over groups and returns every buffer's words after the dispatch,
    // in the order of bindings.
    std::vector<std::vector<std::uint32_t>> Run(const std::vector<std::uint32_t>& spirv,
                                                const std::vector<BufferBinding>& bindings,
                                                const std::array<std::uint32_t, 3>& groups);

    const std::string& DeviceName() const;

    // The device's objects, for the rendering harness, which shares the one device and queue.
    struct Handles {
        VkInstance Instance = VK_NULL_HANDLE;
        VkPhysicalDevice Physical = VK_NULL_HANDLE;
        VkDevice Device = VK_NULL_HANDLE;
        VkQueue Queue = VK_NULL_HANDLE;
        std::uint32_t QueueFamily = 0;
        const VkPhysicalDeviceMemoryProperties* Memory = nullptr;
    };
    Handles Device() const;

private:
    VulkanCompute();

    struct State;
    std::unique_ptr<State> state_;
};

} // namespace E2e
