/*
 * Gathers what the Vulkan validation layer reports and turns errors into exceptions. The callback
 * appends error messages to one process-wide string under a mutex, while warnings go straight to
 * stderr. TakeErrors empties that string, and ThrowIfErrors uses it after a piece of work to raise
 * a single exception with the messages. Because the string is shared, errors left over from
 * earlier work are charged to the next piece of work that checks.
 */
#include "ValidationLayer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace E2e {

namespace {

// The layer calls back on whichever thread made the Vulkan call.
std::mutex& RecordLock() {
    static std::mutex lock;
    return lock;
}

// Touch this string only while holding RecordLock. Messages in it are separated by newlines.
std::string& RecordedErrors() {
    static std::string errors;
    return errors;
}

// Just the exact value "off" opts out: an unset variable, "OFF" or "0" keeps the layer required.
bool OptedOut() {
    const char* value = std::getenv(ValidationLayer::OptOutVariable);
    return value != nullptr && std::strcmp(value, "off") == 0;
}

// Asks the loader twice, first for the count and then for the list. A failed query counts as not
// installed, so Wanted then throws.
bool Installed() {
    std::uint32_t count = 0;
    if (vkEnumerateInstanceLayerProperties(&count, nullptr) != VK_SUCCESS) {
        return false;
    }
    std::vector<VkLayerProperties> layers(count);
    if (count > 0 && vkEnumerateInstanceLayerProperties(&count, layers.data()) != VK_SUCCESS) {
        return false;
    }
    for (const VkLayerProperties& layer : layers) {
        if (std::strcmp(layer.layerName, ValidationLayer::LayerName) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

bool ValidationLayer::Wanted() {
    if (OptedOut()) {
        return false;
    }
    if (Installed()) {
        return true;
    }
    throw std::runtime_error(std::string("The Vulkan validation layer ") + LayerName +
                             " is not installed; the execution tests check their Vulkan use with it: install "
                             "vulkan-validationlayers (scripts/install-deps), or set " +
                             OptOutVariable + "=off to run them unchecked");
}

VkDebugUtilsMessengerCreateInfoEXT ValidationLayer::MessengerInfo() {
    VkDebugUtilsMessengerCreateInfoEXT info{};
    info.sType = VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT;
    info.messageSeverity =
        VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT;
    // Performance hints (an output no later stage reads) say nothing about whether the use is valid.
    info.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT;
    info.pfnUserCallback = &ValidationLayer::Record;
    return info;
}

std::string ValidationLayer::TakeErrors() {
    // Swapping under the lock hands over the text and leaves an empty string in one step, so a
    // message that arrives from another thread is kept for the next call.
    std::lock_guard<std::mutex> guard(RecordLock());
    std::string errors;
    errors.swap(RecordedErrors());
    return errors;
}

void ValidationLayer::ThrowIfErrors(const char* what, const char* failure) {
    // Taking the errors clears them even when this throws, so they are not reported again for
    // later work.
    const std::string errors = TakeErrors();
    if (errors.empty()) {
        return;
    }
    if (failure != nullptr) {
        throw std::runtime_error(std::string(failure) + "\nThe validation layer reported:\n" + errors);
    }
    throw std::runtime_error(std::string("The validation layer reported errors in ") + what + ":\n" + errors);
}

VKAPI_ATTR VkBool32 VKAPI_CALL ValidationLayer::Record(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                                       VkDebugUtilsMessageTypeFlagsEXT,
                                                       const VkDebugUtilsMessengerCallbackDataEXT* data, void*) {
    const char* message = data != nullptr && data->pMessage != nullptr ? data->pMessage : "(no message)";
    if ((severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT) != 0) {
        std::lock_guard<std::mutex> guard(RecordLock());
        RecordedErrors().append(message).push_back('\n');
    } else {
        std::fprintf(stderr, "Vulkan validation warning: %s\n", message);
    }
    // The call goes on as it would without the layer; the run fails when it has finished.
    return VK_FALSE;
}

} // namespace E2e
