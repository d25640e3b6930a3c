#include "VulkanCompute.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <stdexcept>

// The Vulkan driver keeps caches for the life of the process and frees them at exit, after the
// leak checker of a sanitizer build has looked: those are not leaks of ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libvulkan_lvp\nleak:libLLVM\nleak:libvulkan.so\nleak:libgallium\nleak:libdrm\n";
}

namespace E2e {

namespace {

void Check(VkResult result, const char* what) {
    if (result != VK_SUCCESS) {
        throw std::runtime_error(std::string(what) + " failed with VkResult " + std::to_string(result));
    }
}

// Undoes the steps of a run in reverse order, also when one of them throws.
class Cleanup {
public:
    ~Cleanup() {
        for (auto step = steps_.rbegin(); step != steps_.rend(); ++step) {
            (*step)();
        }
    }
    void Add(std::function<void()> step) { steps_.push_back(std::move(step)); }
    void Abandon() { steps_.clear(); }

private:
    std::vector<std::function<void()>> steps_;
};

// A zeroed Vulkan structure of the given type.
template <typename T> T Make(VkStructureType type) {
    T value{};
    value.sType = type;
    return value;
}

// A fence wait that cannot hang the test run when a translated program never ends.
constexpr std::uint64_t FenceTimeoutNs = 60ull * 1000 * 1000 * 1000;

} // namespace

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

    std::uint32_t count = 0;
    vkEnumeratePhysicalDevices(state_->Instance, &count, nullptr);
    std::vector<VkPhysicalDevice> devices(count);
    if (count > 0) {
        vkEnumeratePhysicalDevices(state_->Instance, &count, devices.data());
    }
    for (VkPhysicalDevice device : devices) {
        VkPhysicalDeviceProperties properties{};
        vkGetPhysicalDeviceProperties(device, &properties);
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
    features11.pNext = &features12;
    auto features = Make<VkPhysicalDeviceFeatures2>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2);
    features.pNext = &features11;
    vkGetPhysicalDeviceFeatures2(state_->Physical, &features);

    const float priority = 1.0f;
    auto queueInfo = Make<VkDeviceQueueCreateInfo>(VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO);
    queueInfo.queueFamilyIndex = state_->QueueFamily;
    queueInfo.queueCount = 1;
    queueInfo.pQueuePriorities = &priority;
    auto deviceInfo = Make<VkDeviceCreateInfo>(VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO);
    deviceInfo.pNext = &features;
    deviceInfo.queueCreateInfoCount = 1;
    deviceInfo.pQueueCreateInfos = &queueInfo;
    VkResult deviceCreated = vkCreateDevice(state_->Physical, &deviceInfo, nullptr, &state_->Device);
    if (deviceCreated != VK_SUCCESS) {
        vkDestroyInstance(state_->Instance, nullptr);
        throw std::runtime_error("vkCreateDevice on " + state_->Name + " failed with VkResult " +
                                 std::to_string(deviceCreated));
    }
    vkGetDeviceQueue(state_->Device, state_->QueueFamily, 0, &state_->Queue);
    vkGetPhysicalDeviceMemoryProperties(state_->Physical, &state_->Memory);
}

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

std::vector<std::vector<std::uint32_t>> VulkanCompute::Run(const std::vector<std::uint32_t>& spirv,
                                                           const std::vector<BufferBinding>& bindings,
                                                           const std::array<std::uint32_t, 3>& groups) {
    VkDevice device = state_->Device;
    Cleanup cleanup;

    // Buffers in host-visible, coherent memory: on the CPU device that is all memory there is.
    struct Allocated {
        VkBuffer Buffer = VK_NULL_HANDLE;
        VkDeviceMemory Memory = VK_NULL_HANDLE;
        void* Mapped = nullptr;
        std::size_t Bytes = 0;
    };
    std::vector<Allocated> buffers(bindings.size());
    for (std::size_t i = 0; i < bindings.size(); i++) {
        const BufferBinding& binding = bindings[i];
        Allocated& allocated = buffers[i];
        allocated.Bytes = std::max<std::size_t>({binding.Bytes, binding.Words.size() * 4, 16});
        auto bufferInfo = Make<VkBufferCreateInfo>(VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO);
        bufferInfo.size = allocated.Bytes;
        bufferInfo.usage = binding.Storage ? VK_BUFFER_USAGE_STORAGE_BUFFER_BIT : VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT;
        bufferInfo.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
        Check(vkCreateBuffer(device, &bufferInfo, nullptr, &allocated.Buffer), "vkCreateBuffer");
        cleanup.Add([device, buffer = allocated.Buffer] { vkDestroyBuffer(device, buffer, nullptr); });

        VkMemoryRequirements requirements{};
        vkGetBufferMemoryRequirements(device, allocated.Buffer, &requirements);
        const VkMemoryPropertyFlags wanted = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
        std::uint32_t type = UINT32_MAX;
        for (std::uint32_t t = 0; t < state_->Memory.memoryTypeCount; t++) {
            if ((requirements.memoryTypeBits & (1u << t)) != 0 &&
                (state_->Memory.memoryTypes[t].propertyFlags & wanted) == wanted) {
                type = t;
                break;
            }
        }
        if (type == UINT32_MAX) {
            throw std::runtime_error("no host-visible coherent memory on " + state_->Name);
        }
        auto allocateInfo = Make<VkMemoryAllocateInfo>(VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO);
        allocateInfo.allocationSize = requirements.size;
        allocateInfo.memoryTypeIndex = type;
        Check(vkAllocateMemory(device, &allocateInfo, nullptr, &allocated.Memory), "vkAllocateMemory");
        cleanup.Add([device, memory = allocated.Memory] { vkFreeMemory(device, memory, nullptr); });
        Check(vkBindBufferMemory(device, allocated.Buffer, allocated.Memory, 0), "vkBindBufferMemory");
        Check(vkMapMemory(device, allocated.Memory, 0, VK_WHOLE_SIZE, 0, &allocated.Mapped), "vkMapMemory");
        std::memset(allocated.Mapped, 0, allocated.Bytes);
        if (!binding.Words.empty()) {
            std::memcpy(allocated.Mapped, binding.Words.data(), binding.Words.size() * 4);
        }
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
    auto setLayoutInfo = Make<VkDescriptorSetLayoutCreateInfo>(VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO);
    setLayoutInfo.bindingCount = static_cast<std::uint32_t>(layoutBindings.size());
    setLayoutInfo.pBindings = layoutBindings.data();
    VkDescriptorSetLayout setLayout = VK_NULL_HANDLE;
    Check(vkCreateDescriptorSetLayout(device, &setLayoutInfo, nullptr, &setLayout), "vkCreateDescriptorSetLayout");
    cleanup.Add([device, setLayout] { vkDestroyDescriptorSetLayout(device, setLayout, nullptr); });

    auto pipelineLayoutInfo = Make<VkPipelineLayoutCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO);
    pipelineLayoutInfo.setLayoutCount = 1;
    pipelineLayoutInfo.pSetLayouts = &setLayout;
    VkPipelineLayout pipelineLayout = VK_NULL_HANDLE;
    Check(vkCreatePipelineLayout(device, &pipelineLayoutInfo, nullptr, &pipelineLayout), "vkCreatePipelineLayout");
    cleanup.Add([device, pipelineLayout] { vkDestroyPipelineLayout(device, pipelineLayout, nullptr); });

    auto moduleInfo = Make<VkShaderModuleCreateInfo>(VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO);
    moduleInfo.codeSize = spirv.size() * 4;
    moduleInfo.pCode = spirv.data();
    VkShaderModule shaderModule = VK_NULL_HANDLE;
    Check(vkCreateShaderModule(device, &moduleInfo, nullptr, &shaderModule), "vkCreateShaderModule");
    cleanup.Add([device, shaderModule] { vkDestroyShaderModule(device, shaderModule, nullptr); });

    auto pipelineInfo = Make<VkComputePipelineCreateInfo>(VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO);
    pipelineInfo.stage.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
    pipelineInfo.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
    pipelineInfo.stage.module = shaderModule;
    pipelineInfo.stage.pName = "main";
    pipelineInfo.layout = pipelineLayout;
    VkPipeline pipeline = VK_NULL_HANDLE;
    Check(vkCreateComputePipelines(device, VK_NULL_HANDLE, 1, &pipelineInfo, nullptr, &pipeline),
          "vkCreateComputePipelines");
    cleanup.Add([device, pipeline] { vkDestroyPipeline(device, pipeline, nullptr); });

    std::vector<VkDescriptorPoolSize> poolSizes;
    if (uniformCount > 0) {
        poolSizes.push_back({VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, uniformCount});
    }
    if (storageCount > 0) {
        poolSizes.push_back({VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, storageCount});
    }
    if (poolSizes.empty()) {
        poolSizes.push_back({VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1});
    }
    auto poolInfo = Make<VkDescriptorPoolCreateInfo>(VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO);
    poolInfo.maxSets = 1;
    poolInfo.poolSizeCount = static_cast<std::uint32_t>(poolSizes.size());
    poolInfo.pPoolSizes = poolSizes.data();
    VkDescriptorPool pool = VK_NULL_HANDLE;
    Check(vkCreateDescriptorPool(device, &poolInfo, nullptr, &pool), "vkCreateDescriptorPool");
    cleanup.Add([device, pool] { vkDestroyDescriptorPool(device, pool, nullptr); });

    auto setInfo = Make<VkDescriptorSetAllocateInfo>(VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO);
    setInfo.descriptorPool = pool;
    setInfo.descriptorSetCount = 1;
    setInfo.pSetLayouts = &setLayout;
    VkDescriptorSet set = VK_NULL_HANDLE;
    Check(vkAllocateDescriptorSets(device, &setInfo, &set), "vkAllocateDescriptorSets");

    std::vector<VkDescriptorBufferInfo> bufferInfos(bindings.size());
    std::vector<VkWriteDescriptorSet> writes(bindings.size());
    for (std::size_t i = 0; i < bindings.size(); i++) {
        bufferInfos[i] = {buffers[i].Buffer, 0, VK_WHOLE_SIZE};
        writes[i] = Make<VkWriteDescriptorSet>(VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET);
        writes[i].dstSet = set;
        writes[i].dstBinding = bindings[i].Binding;
        writes[i].descriptorCount = 1;
        writes[i].descriptorType = layoutBindings[i].descriptorType;
        writes[i].pBufferInfo = &bufferInfos[i];
    }
    vkUpdateDescriptorSets(device, static_cast<std::uint32_t>(writes.size()), writes.data(), 0, nullptr);

    auto commandPoolInfo = Make<VkCommandPoolCreateInfo>(VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO);
    commandPoolInfo.queueFamilyIndex = state_->QueueFamily;
    VkCommandPool commandPool = VK_NULL_HANDLE;
    Check(vkCreateCommandPool(device, &commandPoolInfo, nullptr, &commandPool), "vkCreateCommandPool");
    cleanup.Add([device, commandPool] { vkDestroyCommandPool(device, commandPool, nullptr); });
    auto commandInfo = Make<VkCommandBufferAllocateInfo>(VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO);
    commandInfo.commandPool = commandPool;
    commandInfo.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    commandInfo.commandBufferCount = 1;
    VkCommandBuffer commands = VK_NULL_HANDLE;
    Check(vkAllocateCommandBuffers(device, &commandInfo, &commands), "vkAllocateCommandBuffers");

    auto beginInfo = Make<VkCommandBufferBeginInfo>(VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO);
    beginInfo.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    Check(vkBeginCommandBuffer(commands, &beginInfo), "vkBeginCommandBuffer");
    vkCmdBindPipeline(commands, VK_PIPELINE_BIND_POINT_COMPUTE, pipeline);
    vkCmdBindDescriptorSets(commands, VK_PIPELINE_BIND_POINT_COMPUTE, pipelineLayout, 0, 1, &set, 0, nullptr);
    vkCmdDispatch(commands, groups[0], groups[1], groups[2]);
    auto barrier = Make<VkMemoryBarrier>(VK_STRUCTURE_TYPE_MEMORY_BARRIER);
    barrier.srcAccessMask = VK_ACCESS_SHADER_WRITE_BIT;
    barrier.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
    vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0, 1, &barrier, 0,
                         nullptr, 0, nullptr);
    Check(vkEndCommandBuffer(commands), "vkEndCommandBuffer");

    auto fenceInfo = Make<VkFenceCreateInfo>(VK_STRUCTURE_TYPE_FENCE_CREATE_INFO);
    VkFence fence = VK_NULL_HANDLE;
    Check(vkCreateFence(device, &fenceInfo, nullptr, &fence), "vkCreateFence");
    cleanup.Add([device, fence] { vkDestroyFence(device, fence, nullptr); });
    auto submit = Make<VkSubmitInfo>(VK_STRUCTURE_TYPE_SUBMIT_INFO);
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &commands;
    Check(vkQueueSubmit(state_->Queue, 1, &submit, fence), "vkQueueSubmit");
    VkResult waited = vkWaitForFences(device, 1, &fence, VK_TRUE, FenceTimeoutNs);
    if (waited == VK_TIMEOUT) {
        // The queue still runs the program: leave its objects alone rather than free them under it.
        cleanup.Abandon();
        throw std::runtime_error("the dispatch did not finish within 60 seconds");
    }
    Check(waited, "vkWaitForFences");

    std::vector<std::vector<std::uint32_t>> results(bindings.size());
    for (std::size_t i = 0; i < bindings.size(); i++) {
        results[i].resize(buffers[i].Bytes / 4);
        std::memcpy(results[i].data(), buffers[i].Mapped, results[i].size() * 4);
    }
    return results;
}

} // namespace E2e
