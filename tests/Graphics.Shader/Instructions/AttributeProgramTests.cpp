/*
 * Translates whole graphics programs, read from binary files, and checks the same image in two
 * passes. The first pass emits the image through the flow and memory harness and looks for the
 * expected IR lines in order. The second runs the full translator to SPIR-V for Vulkan, with an
 * accessor of its own, and hands the binary to the validator. An empty image or a missing line
 * ends the case before the second pass.
 */
#include "FlowMemoryHarness.h"

#include "Graphics.Shader/ShaderProgram.h"
#include "Graphics.Shader/Translation/TranslationOptions.h"
#include "Graphics.Shader/Translation/Translator.h"
#include "Graphics.Shader/Translation/TranslatorContext.h"
#include "TestKit/FakeGpuAccessor.h"
#include "TestKit/SpirvValidator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace Shader::Translation;
using Strings = std::vector<std::string>;

// A file that cannot be opened gives an empty vector and no error, so callers must check for
// emptiness. Binary mode keeps the bytes from being altered by newline translation.
std::vector<std::uint8_t> ReadProgram(const std::string& name) {
    std::ifstream file(std::string(MORVANE_TEST_DATA) + "/maxwell/" + name + ".bin", std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// One parameter of the suite. Name serves as the file name, the printed value and the test's name
// suffix, so it has to be unique and made of characters GoogleTest accepts in a test name.
struct GraphicsProgram {
    const char* Name;
    Shader::ShaderStage Stage;
    // Whether the whole translation is checked too.
    bool Validate;
    // IR lines the program's attribute instructions must have produced, in order.
    Strings Lines;
};

// GoogleTest finds this function by argument-dependent lookup, so it must stay in the same
// namespace as the struct.
void PrintTo(const GraphicsProgram& program, std::ostream* out) {
    *out << program.Name;
}

class AttributeProgramTest : public ::testing::TestWithParam<GraphicsProgram> {};

TEST_P(AttributeProgramTest, EmitsItsAttributeInstructionsAndTranslatesToAValidModule) {
    const GraphicsProgram& program = GetParam();
    const std::vector<std::uint8_t> image = ReadProgram(program.Name);
    ASSERT_FALSE(image.empty());

    FlowMemoryTest::Program emitted;
    emitted.Stage = program.Stage;
    emitted.EmitImage(image);
    // Every instruction has its emitter, and every attribute is one the stage may use.
    EXPECT_EQ(emitted.Accessor.LogLines, Strings{});
    const Strings lines = emitted.Lines();
    auto at = lines.begin();
    // The expected texts are fragments, and unrelated lines may stand between them. A fragment
    // such as "Store<Output> 0x17, %" leaves the number of the local open.
    for (const std::string& expected : program.Lines) {
        at = std::find_if(at, lines.end(),
                          [&](const std::string& line) { return line.find(expected) != std::string::npos; });
        // This has to be fatal: the step below would otherwise move past the end.
        ASSERT_NE(at, lines.end()) << "missing in order: " << expected;
        // Stepping past the match makes a repeated fragment need a line of its own, as the three
        // "EmitVertex" entries of gs_duplicate do.
        ++at;
    }

    if (!program.Validate) {
        return;
    }
    TestKit::FakeGpuAccessor accessor;
    accessor.Code = image;
    std::unique_ptr<TranslatorContext> context = Translator::DecodeShader(
        0, accessor, TranslationOptions(TargetLanguage::Spirv, TargetGraphicsApi::Vulkan, TranslationFlags::DebugMode));
    Shader::ShaderProgram translated = context->Translate();
    // Stops the test before the optional is dereferenced in the validator call.
    ASSERT_TRUE(translated.BinaryCode().has_value());
    // The validator's result is compared as text, and an empty string means it had nothing to
    // report.
    EXPECT_EQ(TestKit::SpirvValidator::Validate(*translated.BinaryCode()), "");
    EXPECT_EQ(accessor.LogLines, Strings{});
}

INSTANTIATE_TEST_SUITE_P(
    Programs, AttributeProgramTest,
    ::testing::Values(
        // Inputs from user attributes 0 to 2, position and two user attributes out.
        GraphicsProgram{"vs_transform",
                        Shader::ShaderStage::Vertex,
                        true,
                        {"= Load<Input> 0x25, 0x0, 0x0", "= Load<Input> 0x25, 0x0, 0x3", "= Load<Input> 0x25, 0x2, 0x0",
                         "= Load<Input> 0x25, 0x2, 0x1", "Store<Output> 0x17, 0x0, r12", "Store<Output> 0x17, 0x3, r15",
                         "Store<Output> 0x25, 0x0, 0x0, r16", "Store<Output> 0x25, 0x1, 0x1, r9"}},
        // Per-vertex inputs at the vertex register, outputs, and vertices emitted and cut.
        GraphicsProgram{"gs_duplicate",
                        Shader::ShaderStage::Geometry,
                        true,
                        {"= Copy r11", "= Load<Input> 0x17, %", "Store<Output> 0x17, 0x0, r0", "EmitVertex",
                         "EndPrimitive", "EmitVertex", "EmitVertex", "EndPrimitive"}},
        // Outputs at the invocation, per-patch levels and a per-patch user attribute beside user
        // attribute 0.
        GraphicsProgram{"tcs_triangle",
                        Shader::ShaderStage::TessellationControl,
                        true,
                        {"= Load<Input> 0x12", "Store<Output> 0x17, %", "Store<OutputPerPatch> 0x21, 0x0, r12",
                         "Store<OutputPerPatch> 0x21, 0x3, r15", "Store<OutputPerPatch> 0x20, 0x1, r13",
                         "Store<OutputPerPatch> 0x25, 0x0, 0x0, r16"}},
        // The tessellation coordinate, positions of three control points, a per-patch input.
        GraphicsProgram{"tes_triangle",
                        Shader::ShaderStage::TessellationEvaluation,
                        true,
                        {"= Load<Input> 0x1F, 0x0", "= Load<Input> 0x1F, 0x1", "Store<Output> 0x17, 0x0, r16",
                         "= Load<InputPerPatch> 0x25, 0x0, 0x0", "Store<Output> 0x25, 0x0, 0x0, r24"}},
        // Interpolated inputs: w, user attributes multiplied by w, the depth.
        GraphicsProgram{"fs_textured",
                        Shader::ShaderStage::Fragment,
                        true,
                        {"= Load<Input> 0x9, 0x3", "= Load<Input> 0x25, 0x0, 0x0", "= Load<Input> 0x9, 0x3",
                         "= Load<Input> 0x9, 0x2"}}),
    [](const ::testing::TestParamInfo<GraphicsProgram>& info) { return std::string(info.param.Name); });

} // namespace
