// The runner itself: what it reads from a module to bind it, and that an error of the Vulkan
// validation layer fails the run in which it was reported. The modules are compiled from GLSL by
// the reference compiler, so that they hold exactly the forms under test.
#include "TestKit/GlslCompiler.h"
#include "runner/ModuleBindings.h"
#include "runner/ValidationLayer.h"
#include "runner/VertexInputs.h"
#include "runner/VulkanCompute.h"
#include "runner/VulkanGraphics.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace E2e {
namespace {

// Turns GLSL text into the SPIR-V words the runner takes. A non-empty compiler report counts as
// failure and is thrown, so a mistake in a test's shader shows up as the compiler's own text and
// not as an odd result from an empty module.
std::vector<std::uint32_t> Compile(const std::string& text, Shader::ShaderStage stage) {
    std::vector<std::uint8_t> bytes;
    const std::string report = TestKit::GlslCompiler::CompileModule(text, stage, bytes);
    if (!report.empty()) {
        throw std::runtime_error(report);
    }
    // SPIR-V is a stream of 32-bit words, so four bytes make one element. Copying with memcpy
    // avoids reading the byte buffer through a pointer of another type.
    std::vector<std::uint32_t> words(bytes.size() / 4);
    std::memcpy(words.data(), bytes.data(), words.size() * 4);
    return words;
}

TEST(ModuleBindingsTest, ViewsOfOneBufferAtOneBindingAreOneDescriptor) {
    // Narrow and Wide view the same memory at binding 1 with different element types, and main
    // uses both. Three declared blocks must therefore give two bindings, listed by number: 1, then
    // 2.
    const std::vector<std::uint32_t> module = Compile(R"(#version 450
#extension GL_EXT_shader_explicit_arithmetic_types_int64 : require
layout(local_size_x = 1) in;
layout(set = 0, binding = 1, std430) buffer Narrow { uint narrow[]; };
layout(set = 0, binding = 1, std430) buffer Wide { uint64_t wide[]; };
layout(set = 0, binding = 2) uniform Constants { uint c; };
void main() { wide[1] = uint64_t(narrow[0] + c); }
)",
                                                      Shader::ShaderStage::Compute);
    const std::vector<ModuleBindings::Binding> bindings = ModuleBindings::Read(module);
    // Stops the test here on a wrong count, since the lines below index both entries.
    ASSERT_EQ(bindings.size(), 2u);
    EXPECT_EQ(bindings[0].Number, 1u);
    EXPECT_EQ(bindings[0].Type, ModuleBindings::Kind::StorageBuffer);
    EXPECT_EQ(bindings[1].Number, 2u);
    EXPECT_EQ(bindings[1].Type, ModuleBindings::Kind::UniformBuffer);
}

TEST(VertexInputsTest, ListsEveryLocationWithTheTypeReadThere) {
    // The array takes one location per element, so colours covers 1, 2 and 3. Locations 4 and 6
    // stay unused and must not be listed.
    const std::vector<std::uint32_t> module = Compile(R"(#version 450
layout(location = 1) in vec4 colours[3];
layout(location = 5) in ivec2 index;
layout(location = 7) in uint flags;
void main() { gl_Position = colours[index.x] + vec4(float(flags)); }
)",
                                                      Shader::ShaderStage::Vertex);
    using Kind = VertexInputs::Kind;
    // Compared as a vector, so the order of the locations counts as well as their types.
    const std::vector<std::pair<std::uint32_t, Kind>> expected = {
        {1, Kind::Float}, {2, Kind::Float}, {3, Kind::Float}, {5, Kind::SignedInt}, {7, Kind::UnsignedInt}};
    std::vector<std::pair<std::uint32_t, Kind>> actual;
    for (const VertexInputs::Input& input : VertexInputs::Read(module)) {
        actual.emplace_back(input.Location, input.Type);
    }
    EXPECT_EQ(actual, expected);
}

// Adds one to each of four words of the storage buffer at binding 1.
const char* const IncrementProgram = R"(#version 450
layout(local_size_x = 4) in;
layout(set = 0, binding = 1, std430) buffer Words { uint words[]; };
void main() { words[gl_GlobalInvocationID.x] += 1u; }
)";

struct ValidationCase {
    const char* Name;
    // A message handed to the layer's messengers before the dispatch, as the layer would report it.
    VkDebugUtilsMessageSeverityFlagBitsEXT InjectedSeverity;
    // Null submits nothing, and InjectedSeverity is then not read.
    const char* Injected;
    DrawDescriptor::Kind Binding; // how the runner is told to bind the module's storage buffer
    const char* Failure;          // a part of the failure's text, or nullptr when the run passes
};

// GoogleTest finds this overload by argument lookup and prints the case's name in place of the raw
// bytes of the struct.
void PrintTo(const ValidationCase& c, std::ostream* out) {
    *out << c.Name;
}

class ValidationLayerTest : public ::testing::TestWithParam<ValidationCase> {};

TEST_P(ValidationLayerTest, FailsTheRunOnAnError) {
    const ValidationCase& c = GetParam();
    // The failing cases rely on the layer to report their error, so they can't be judged when
    // validation is off.
    if (!ValidationLayer::Wanted()) {
        GTEST_SKIP() << "the runs are not validated: " << ValidationLayer::OptOutVariable << "=off";
    }
    const std::vector<std::uint32_t> module = Compile(IncrementProgram, Shader::ShaderStage::Compute);
    DrawDescriptor words;
    words.Binding = 1;
    words.Type = c.Binding;
    // One group of four invocations runs, so each invocation increments one word: 1, 2, 3, 4
    // becomes 2, 3, 4, 5.
    words.Words = {1, 2, 3, 4};
    if (c.Injected != nullptr) {
        const VkInstance instance = VulkanCompute::Get().Device().Instance;
        // An extension function has to be looked up through the instance; the lookup gives null
        // when the extension isn't enabled there.
        auto submit = reinterpret_cast<PFN_vkSubmitDebugUtilsMessageEXT>(
            vkGetInstanceProcAddr(instance, "vkSubmitDebugUtilsMessageEXT"));
        ASSERT_NE(submit, nullptr);
        VkDebugUtilsMessengerCallbackDataEXT data{};
        data.sType = VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CALLBACK_DATA_EXT;
        data.pMessageIdName = "morvane-runner-test";
        data.pMessage = c.Injected;
        // The messengers are called before this returns, so the message has already been reported
        // when the dispatch below starts.
        submit(instance, c.InjectedSeverity, VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT, &data);
    }
    if (c.Failure != nullptr) {
        try {
            VulkanGraphics::Dispatch(module, {words}, {1, 1, 1});
            // Records a failure without throwing, so the handler below doesn't catch it.
            ADD_FAILURE() << "the dispatch passed";
        } catch (const std::runtime_error& failure) {
            // Searches for a part of the text, because the failure may carry more than the
            // expected message.
            EXPECT_NE(std::string(failure.what()).find(c.Failure), std::string::npos) << failure.what();
        }
    } else {
        const std::vector<std::vector<std::uint32_t>> results = VulkanGraphics::Dispatch(module, {words}, {1, 1, 1});
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(std::vector<std::uint32_t>(results[0].begin(), results[0].begin() + 4),
                  (std::vector<std::uint32_t>{2, 3, 4, 5}));
    }
    // Nothing is left over to fail the next run.
    EXPECT_EQ(ValidationLayer::TakeErrors(), "");
}

// The warning and error cases take the same path and differ in severity and text: the warning must
// leave the results intact, the error must fail the run. The last case injects nothing and
// provokes a real message with a mismatched descriptor type; its expected text is only the
// beginning of the message's identifier.
const ValidationCase ValidationCases[] = {
    {"valid", VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT, nullptr, DrawDescriptor::Kind::StorageBuffer, nullptr},
    {"warning", VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT, "a warning of the runner test",
     DrawDescriptor::Kind::StorageBuffer, nullptr},
    {"error", VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT, "an error of the runner test",
     DrawDescriptor::Kind::StorageBuffer, "an error of the runner test"},
    {"storage_buffer_bound_as_uniform_buffer", VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT, nullptr,
     DrawDescriptor::Kind::UniformBuffer, "VUID-VkComputePipelineCreateInfo-layout-"},
};

INSTANTIATE_TEST_SUITE_P(Runs, ValidationLayerTest, ::testing::ValuesIn(ValidationCases),
                         [](const ::testing::TestParamInfo<ValidationCase>& info) { return info.param.Name; });

} // namespace
} // namespace E2e
