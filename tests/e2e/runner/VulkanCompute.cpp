/*
 * Owns the process's one Vulkan device on a CPU driver and runs compute modules on it. The
 * constructor goes from instance to physical device to queue family to logical device, and throws
 * with an explanation when a step finds nothing usable. Run then builds buffers, one descriptor
 * set and a pipeline for a single dispatch, waits for it and copies the buffers back. The
 * instance, device and queue are kept in State and reused between runs, while the objects of a run
 * belong to a local VulkanObjects.
 */
#include "VulkanCompute.h"

#include "VulkanObjects.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <stdexcept>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define MORVANE_LEAK_CHECKER 1
#endif
#elif defined(__SANITIZE_ADDRESS__)
#define MORVANE_LEAK_CHECKER 1
#endif
#ifdef MORVANE_LEAK_CHECKER
#include <sanitizer/lsan_interface.h>
#endif

// The Vulkan driver keeps caches for the life of the process and frees them at exit: those are not
// leaks of ours.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer looks this hook up by its fixed name. It holds one pattern per line, and a
    // leak whose stack matches a pattern is not reported.
    return "leak:libvulkan_lvp\nleak:libLLVM\nleak:libvulkan.so\nleak:libgallium\nleak:libdrm\n";
}

namespace E2e {

// Raw handles without cleanup of their own. The destructor of VulkanCompute releases them, but it
// does not run when the constructor throws, so each failure after vkCreateInstance has to destroy
// the instance by hand first.
struct VulkanCompute::State {
    VkInstance Instance = VK_NULL_HANDLE;
    VkPhysicalDevice Physical = VK_NULL_HANDLE;
    VkDevice Device = VK_NULL_HANDLE;
    VkQueue Queue = VK_NULL_HANDLE;
    std::uint32_t QueueFamily = 0;
    VkPhysicalDeviceMemoryProperties Memory{};
    std::string Name;
};

VulkanCompute& VulkanCompute::Get() {
    // Never destroyed: the driver's queue thread keeps state that its drawing code allocated, and
    // the leak checker counts that state as reachable only while the device and its thread live.
    static VulkanCompute* const instance = new VulkanCompute();
    return *instance;
}

VulkanCompute::VulkanCompute() : state_(std::make_unique<State>()) {
#ifdef MORVANE_LEAK_CHECKER
    // The leak checker stops every thread of the process to scan it, and at exit the driver's
    // threads are still running (the device is never destroyed, see Get): now and then the scan
    // then crashed after the test had passed. So the one leak check of the process runs here,
    // before the driver has a thread, and covers everything our code did up to now (the tests
    // translate before they ask for the device); a check that has run replaces the one at exit.
    __lsan_do_leak_check();
#endif
    auto application = Make<VkApplicationInfo>(VK_STRUCTURE_TYPE_APPLICATION_INFO);
    application.pApplicationName = "morvane execution tests";
    application.apiVersion = VK_API_VERSION_1_2;
    auto instanceInfo = Make<VkInstanceCreateInfo>(VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO);
    instanceInfo.pApplicationInfo = &application;
    VkResult created = vkCreateInstance(&instanceInfo, nullptr, &state_->Instance);
    if (created != VK_SUCCESS) {
        throw std::runtime_error("No Vulkan driver could be loaded (vkCreateInstance: VkResult " +
                                 std::to_string(created) +
                                 "); the execution tests need Mesa's lavapipe: install mesa-vulkan-drivers and "
                                 "libvulkan-dev (scripts/install-deps)");
    }

    // The first call yields just the count and the second fills the list. With no devices count
    // stays 0, the loop below does nothing and the error message reports 0 devices.
    std::uint32_t count = 0;
    vkEnumeratePhysicalDevices(state_->Instance, &count, nullptr);
    std::vector<VkPhysicalDevice> devices(count);
    if (count > 0) {
        vkEnumeratePhysicalDevices(state_->Instance, &count, devices.data());
    }
    for (VkPhysicalDevice device : devices) {
        VkPhysicalDeviceProperties properties{};
        vkGetPhysicalDeviceProperties(device, &properties);
        // The first CPU device that offers Vulkan 1.2 wins. The version matters because the Vulkan
        // 1.1 and 1.2 feature structures chained below need a 1.2 device.
        if (properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU && properties.apiVersion >= VK_API_VERSION_1_2) {
            state_->Physical = device;
            state_->Name = properties.deviceName;
            break;
        }
    }
    if (state_->Physical == VK_NULL_HANDLE) {
        vkDestroyInstance(state_->Instance, nullptr);
        throw std::runtime_error("No Vulkan CPU device among the " + std::to_string(count) +
                                 " Vulkan devices found; the execution tests run on Mesa's lavapipe: install "
                                 "mesa-vulkan-drivers (scripts/install-deps)");
    }

    std::uint32_t familyCount = 0;
    vkGetPhysicalDeviceQueueFamilyProperties(state_->Physical, &familyCount, nullptr);
    std::vector<VkQueueFamilyProperties> families(familyCount);
    vkGetPhysicalDeviceQueueFamilyProperties(state_->Physical, &familyCount, families.data());
    bool found = false;
    for (std::uint32_t i = 0; i < familyCount; i++) {
        const VkQueueFlags wanted = VK_QUEUE_COMPUTE_BIT | VK_QUEUE_GRAPHICS_BIT;
        // Both bits must be present in the same family, because one queue serves dispatches and
        // draws. Testing for a nonzero result would also accept a family with compute alone.
        if ((families[i].queueFlags & wanted) == wanted) {
            state_->QueueFamily = i;
            found = true;
            break;
        }
    }
    if (!found) {
        vkDestroyInstance(state_->Instance, nullptr);
        throw std::runtime_error("The Vulkan CPU device " + state_->Name +
                                 " has no queue for both compute and graphics");
    }

    // Everything the device offers is enabled: the modules declare 64-bit, 16-bit and subgroup
    // capabilities as they need them. Robust buffer access turns a stray access of a faulty
    // translation into wrong values instead of a crash of the test program.
    auto features12 = Make<VkPhysicalDeviceVulkan12Features>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES);
    auto features11 = Make<VkPhysicalDeviceVulkan11Features>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_1_FEATURES);
    // The structures form one pNext chain: features, then features11, then features12. The same
    // chain is filled by the query below and later handed to vkCreateDevice, which is how
    // everything reported as supported becomes enabled.
    features11.pNext = &features12;
    auto features = Make<VkPhysicalDeviceFeatures2>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2);
    features.pNext = &features11;
    // Geometry programs that emit to vertex streams other than 0 need the streams of the
    // transform-feedback extension.
    std::vector<const char*> extensions;
    auto transformFeedback = Make<VkPhysicalDeviceTransformFeedbackFeaturesEXT>(
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_TRANSFORM_FEEDBACK_FEATURES_EXT);
    std::uint32_t extensionCount = 0;
    vkEnumerateDeviceExtensionProperties(state_->Physical, nullptr, &extensionCount, nullptr);
    std::vector<VkExtensionProperties> available(extensionCount);
    vkEnumerateDeviceExtensionProperties(state_->Physical, nullptr, &extensionCount, available.data());
    for (const VkExtensionProperties& extension : available) {
        if (std::strcmp(extension.extensionName, VK_EXT_TRANSFORM_FEEDBACK_EXTENSION_NAME) == 0) {
            extensions.push_back(VK_EXT_TRANSFORM_FEEDBACK_EXTENSION_NAME);
            // Goes on the end of the chain only when the extension is present, and before the
            // feature query, so that the query fills it. The extension name and this structure
            // have to be passed to vkCreateDevice together.
            features12.pNext = &transformFeedback;
        }
    }
    vkGetPhysicalDeviceFeatures2(state_->Physical, &features);

    const float priority = 1.0f;
    auto queueInfo = Make<VkDeviceQueueCreateInfo>(VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO);
    queueInfo.queueFamilyIndex = state_->QueueFamily;
    queueInfo.queueCount = 1;
    queueInfo.pQueuePriorities = &priority;
    auto deviceInfo = Make<VkDeviceCreateInfo>(VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO);
    // With a VkPhysicalDeviceFeatures2 in the pNext chain Vulkan wants pEnabledFeatures to be
    // null, so the features are passed here and nowhere else.
    deviceInfo.pNext = &features;
    deviceInfo.queueCreateInfoCount = 1;
    deviceInfo.pQueueCreateInfos = &queueInfo;
    deviceInfo.enabledExtensionCount = static_cast<std::uint32_t>(extensions.size());
    deviceInfo.ppEnabledExtensionNames = extensions.data();
    VkResult deviceCreated = vkCreateDevice(state_->Physical, &deviceInfo, nullptr, &state_->Device);
    if (deviceCreated != VK_SUCCESS) {
        vkDestroyInstance(state_->Instance, nullptr);
        throw std::runtime_error("vkCreateDevice on " + state_->Name + " failed with VkResult " +
                                 std::to_string(deviceCreated));
    }
    // Index 0 is the one queue requested above.
    vkGetDeviceQueue(state_->Device, state_->QueueFamily, 0, &state_->Queue);
    vkGetPhysicalDeviceMemoryProperties(state_->Physical, &state_->Memory);
}

// The device goes before the instance it was made from, and only after its work has finished. The
// object returned by Get does not come through here, since it is never deleted.
VulkanCompute::~VulkanCompute() {
    if (state_->Device != VK_NULL_HANDLE) {
        vkDeviceWaitIdle(state_->Device);
        vkDestroyDevice(state_->Device, nullptr);
    }
    if (state_->Instance != VK_NULL_HANDLE) {
        vkDestroyInstance(state_->Instance, nullptr);
    }
}

const std::string& VulkanCompute::DeviceName() const {
    return state_->Name;
}

VulkanCompute::Handles VulkanCompute::Device() const {
    return {state_->Physical, state_->Device, state_->Queue, state_->QueueFamily, &state_->Memory};
}

// Each run builds its objects afresh and leaves their cleanup to the local VulkanObjects, which
// also covers an exception halfway. Several vectors run parallel to bindings: index i means the
// same binding in buffers, layoutBindings, bufferInfos, writes and results.
std::vector<std::vector<std::uint32_t>> VulkanCompute::Run(const std::vector<std::uint32_t>& spirv,
                                                           const std::vector<BufferBinding>& bindings,
                                                           const std::array<std::uint32_t, 3>& groups) {
    VkDevice device = state_->Device;
    VulkanObjects objects(Device());

    std::vector<VulkanObjects::Buffer> buffers;
    for (const BufferBinding& binding : bindings) {
        buffers.push_back(objects.MakeBuffer(
            binding.Bytes, binding.Storage ? VK_BUFFER_USAGE_STORAGE_BUFFER_BIT : VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT,
            binding.Words.data(), binding.Words.size() * 4));
    }

    std::vector<VkDescriptorSetLayoutBinding> layoutBindings;
    std::uint32_t uniformCount = 0;
    std::uint32_t storageCount = 0;
    for (const BufferBinding& binding : bindings) {
        VkDescriptorSetLayoutBinding layoutBinding{};
        layoutBinding.binding = binding.Binding;
        layoutBinding.descriptorType =
            binding.Storage ? VK_DESCRIPTOR_TYPE_STORAGE_BUFFER : VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
        layoutBinding.descriptorCount = 1;
        layoutBinding.stageFlags = VK_SHADER_STAGE_COMPUTE_BIT;
        layoutBindings.push_back(layoutBinding);
        (binding.Storage ? storageCount : uniformCount)++;
    }
    VkDescriptorSetLayout setLayout =
        objects.MakeSetLayout(layoutBindings.data(), static_cast<std::uint32_t>(layoutBindings.size()));
    VkPipelineLayout pipelineLayout = objects.MakePipelineLayout(&setLayout, 1);

    VkShaderModule shaderModule = objects.MakeShaderModule(spirv.data(), spirv.size());
    VkPipeline pipeline = objects.MakeComputePipeline(shaderModule, pipelineLayout);

    std::vector<VkDescriptorPoolSize> poolSizes;
    // Vulkan does not allow a pool size with a count of zero, so a kind that has no binding is
    // left out.
    if (uniformCount > 0) {
        poolSizes.push_back({VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, uniformCount});
    }
    if (storageCount > 0) {
        poolSizes.push_back({VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, storageCount});
    }
    // Without bindings the set is still allocated and bound. One storage descriptor that nobody
    // uses keeps the pool description non-empty.
    if (poolSizes.empty()) {
        poolSizes.push_back({VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1});
    }
    VkDescriptorSet set = VK_NULL_HANDLE;
    objects.AllocateSets(poolSizes.data(), static_cast<std::uint32_t>(poolSizes.size()), &setLayout, 1, &set);

    // Sized up front because the writes keep pointers into this vector until
    // vkUpdateDescriptorSets. Growing it inside the loop could move the elements and leave those
    // pointers dangling.
    std::vector<VkDescriptorBufferInfo> bufferInfos(bindings.size());
    std::vector<VkWriteDescriptorSet> writes(bindings.size());
    for (std::size_t i = 0; i < bindings.size(); i++) {
        bufferInfos[i] = {buffers[i].Handle, 0, VK_WHOLE_SIZE};
        writes[i] = Make<VkWriteDescriptorSet>(VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET);
        writes[i].dstSet = set;
        writes[i].dstBinding = bindings[i].Binding;
        writes[i].descriptorCount = 1;
        writes[i].descriptorType = layoutBindings[i].descriptorType;
        writes[i].pBufferInfo = &bufferInfos[i];
    }
    vkUpdateDescriptorSets(device, static_cast<std::uint32_t>(writes.size()), writes.data(), 0, nullptr);

    VkCommandBuffer commands = objects.BeginCommands();
    vkCmdBindPipeline(commands, VK_PIPELINE_BIND_POINT_COMPUTE, pipeline);
    vkCmdBindDescriptorSets(commands, VK_PIPELINE_BIND_POINT_COMPUTE, pipelineLayout, 0, 1, &set, 0, nullptr);
    vkCmdDispatch(commands, groups[0], groups[1], groups[2]);
    // Makes the shader's writes visible to the host. Waiting for the queue alone does not do that,
    // so the copies from mapped memory below depend on it.
    VulkanObjects::ComputeToHostBarrier(commands);
    objects.SubmitAndWait(commands, "the dispatch");

    std::vector<std::vector<std::uint32_t>> results(bindings.size());
    for (std::size_t i = 0; i < bindings.size(); i++) {
        // The length follows the buffer's size in bytes and not the words passed in, so padding
        // comes back as well: a buffer of 32 bytes returns 8 words even if just 3 were given.
        results[i].resize(buffers[i].Bytes / 4);
        std::memcpy(results[i].data(), buffers[i].Mapped, results[i].size() * 4);
    }
    return results;
}

} // namespace E2e
