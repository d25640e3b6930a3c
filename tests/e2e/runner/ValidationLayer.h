#pragma once

#include <vulkan/vulkan.h>

#include <exception>
#include <string>

namespace E2e {

// The Khronos validation layer over the test kit's own Vulkan use. A module the runner cannot bind
// legally, or a setup of ours that Vulkan does not allow, may still draw the expected pixels on one
// driver and crash on the next: so every error the layer reports fails the run that caused it.
//
// The layer is required: a machine without it makes every run fail with how to install it. Only
// MORVANE_TEST_VALIDATION=off runs without it, on purpose (where the layer costs more time than a
// run has, as in the sanitizer build).
class ValidationLayer {
public:
    static constexpr const char* LayerName = "VK_LAYER_KHRONOS_validation";
    static constexpr const char* OptOutVariable = "MORVANE_TEST_VALIDATION";

    // Whether instance creation enables the layer: false when the environment opts out, else true
    // when it is installed; otherwise throws std::runtime_error saying how to get it.
    static bool Wanted();

    // The messenger that records the layer's errors and lists its warnings on stderr. Chained into
    // the instance's creation, it also hears what the layer says about that.
    static VkDebugUtilsMessengerCreateInfoEXT MessengerInfo();

    // Every error recorded since the last call, one per line (empty when none), and forgets them.
    static std::string TakeErrors();

    // Runs `body` (one dispatch or draw, its objects destroyed when it returns) and fails it with
    // std::runtime_error when the layer reported an error meanwhile; a failure of the body itself
    // keeps its message, followed by the layer's errors, which usually say why.
    template <typename Body> static auto Checked(const char* what, Body body) {
        decltype(body()) result;
        try {
            result = body();
        } catch (const std::exception& failure) {
            ThrowIfErrors(what, failure.what());
            throw;
        }
        ThrowIfErrors(what, nullptr);
        return result;
    }

private:
    // Throws when errors were recorded, naming the work and the body's failure if it had one.
    static void ThrowIfErrors(const char* what, const char* failure);

    static VKAPI_ATTR VkBool32 VKAPI_CALL Record(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                                 VkDebugUtilsMessageTypeFlagsEXT types,
                                                 const VkDebugUtilsMessengerCallbackDataEXT* data, void* user);
};

} // namespace E2e
