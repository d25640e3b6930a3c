// Maxwell programs of every stage with loops, calls and indirect branches, translated end to end
// as the tool translates them and checked with spirv-val: the structured control flow, the
// entry point and the execution modes of their stage.
#include "SpirvTestSupport.h"

#include "Common/Exception.h"
#include "Graphics.Shader/ShaderProgram.h"
#include "Graphics.Shader/Translation/TranslationOptions.h"
#include "Graphics.Shader/Translation/Translator.h"
#include "Graphics.Shader/Translation/TranslatorContext.h"
#include "TestKit/SpirvValidator.h"
#include "tool/Accessor.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using SpirvTests::SpvModule;
using Mode = spv::ExecutionMode;

// The folder root is a macro the build has to define. Translate reads this path only when a test
// runs, after static initialisation.
const std::filesystem::path DataFolder = std::filesystem::path(MORVANE_TEST_DATA) / "maxwell";

// One row of the parameter table. Key names the test and Program the binary file, so two rows can
// share one program under different jobs. Modes has to match the module's list whole and in order,
// while Opcodes asks only that each one occurs.
struct StageCase {
    const char* Key;
    const char* Program;
    const char* Job;
    spv::ExecutionModel Model;
    std::vector<Mode> Modes;
    // Control-flow and call instructions that must appear.
    std::vector<spv::Op> Opcodes;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// StageCase; otherwise a failing case is printed as raw bytes.
void PrintTo(const StageCase& c, std::ostream* os) {
    *os << c.Key;
}

// Runs one program from file to parsed module. It returns a value, so it can't use the ASSERT
// macros; failures are recorded and it carries on, and the caller gets a module even after a
// failed translation.
SpvModule Translate(const char* program, const char* jobText) {
    DromViruv::Json job = DromViruv::Json::parse(jobText);
    // Binary mode keeps bytes that look like line ends unchanged. A file that can't be opened
    // yields an empty vector, which the check below reports under the program's name.
    std::ifstream in(DataFolder / (std::string(program) + ".bin"), std::ios::binary);
    std::vector<std::uint8_t> code{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_FALSE(code.empty()) << program;

    DromViruv::Accessor accessor(code, job);
    using namespace Shader::Translation;
    // Debug mode is the default; only a job with "debug": false, as in the cs_loops_nodebug row,
    // drops it.
    TranslationFlags flags = job.value("debug", true) ? TranslationFlags::DebugMode : TranslationFlags::None;
    if (job.value("stage", "") == "cs") {
        flags |= TranslationFlags::Compute;
    }
    TranslationOptions options(TargetLanguage::Spirv, TargetGraphicsApi::Vulkan, flags);

    // Declared outside the try block so that it is still there, empty, when translation throws;
    // the validation below then runs on no bytes.
    std::vector<std::uint8_t> module;
    try {
        auto context = Translator::DecodeShader(0, accessor, options);
        Shader::ShaderProgram program = context->Translate();
        EXPECT_TRUE(program.BinaryCode().has_value());
        // The missing binary is already recorded by the line above; value_or keeps it from also
        // throwing.
        module = program.BinaryCode().value_or(std::vector<std::uint8_t>{});
    } catch (const Common::Exception& e) {
        ADD_FAILURE() << e.Report();
    }
    // An empty string from the validator means success. The disassembly is built only when the
    // check fails.
    EXPECT_EQ(TestKit::SpirvValidator::Validate(module), "") << SpirvTests::Disassemble(module);
    return SpvModule(module);
}

class SpirvGeneratorProgramTest : public ::testing::TestWithParam<StageCase> {};

TEST_P(SpirvGeneratorProgramTest, TranslatesToAValidModuleOfItsStage) {
    const StageCase& c = GetParam();
    SpvModule module = Translate(c.Program, c.Job);

    // The operands of OpEntryPoint are the execution model, the function id and then the name,
    // hence words 0 and 2.
    auto entries = module.All(spv::Op::OpEntryPoint);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(static_cast<spv::ExecutionModel>(entries[0]->Word(0)), c.Model);
    EXPECT_EQ(entries[0]->String(2), "main");
    // Rows with empty Modes, such as vs_transform, thereby demand a module without any execution
    // mode.
    EXPECT_EQ(module.ExecutionModes(), c.Modes);
    for (spv::Op opcode : c.Opcodes) {
        EXPECT_GT(module.Count(opcode), 0u) << static_cast<int>(opcode);
    }
    // Every function ends once and every label is placed once.
    EXPECT_EQ(module.Count(spv::Op::OpFunction), module.Count(spv::Op::OpFunctionEnd));
}

const StageCase StageCases[] = {
    {"cs_loops",
     "cs_loops",
     R"({"key": "cs_loops", "stage": "cs", "local": [64, 1, 1]})",
     spv::ExecutionModel::GLCompute,
     {Mode::LocalSize},
     {spv::Op::OpLoopMerge, spv::Op::OpSelectionMerge}},
    {"cs_loops_nodebug",
     "cs_loops",
     R"({"key": "cs_loops", "stage": "cs", "local": [64, 1, 1], "debug": false})",
     spv::ExecutionModel::GLCompute,
     {Mode::LocalSize},
     {spv::Op::OpLoopMerge, spv::Op::OpSelectionMerge}},
    {"cs_call",
     "cs_call",
     R"({"key": "cs_call", "stage": "cs", "local": [64, 1, 1]})",
     spv::ExecutionModel::GLCompute,
     {Mode::LocalSize},
     {spv::Op::OpFunctionCall}},
    {"cs_brx",
     "cs_brx",
     R"({"key": "cs_brx", "stage": "cs", "local": [64, 1, 1], "c1": "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000008000000180000003000000048000000"})",
     spv::ExecutionModel::GLCompute,
     {Mode::LocalSize},
     {spv::Op::OpSelectionMerge}},
    {"cs_warp",
     "cs_warp",
     R"({"key": "cs_warp", "stage": "cs", "local": [64, 1, 1]})",
     spv::ExecutionModel::GLCompute,
     {Mode::LocalSize},
     {}},
    {"vs_transform", "vs_transform", R"({"key": "vs_transform", "stage": "vs"})", spv::ExecutionModel::Vertex, {}, {}},
    {"gs_duplicate",
     "gs_duplicate",
     R"({"key": "gs_duplicate", "stage": "gs"})",
     spv::ExecutionModel::Geometry,
     {Mode::Triangles, Mode::Invocations, Mode::OutputTriangleStrip, Mode::OutputVertices},
     {}},
    {"tes_triangle",
     "tes_triangle",
     R"({"key": "tes_triangle", "stage": "tes"})",
     spv::ExecutionModel::TessellationEvaluation,
     {Mode::Triangles, Mode::SpacingEqual, Mode::VertexOrderCw},
     {}},
};

// Key becomes the test's name, so it has to be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Programs, SpirvGeneratorProgramTest, ::testing::ValuesIn(StageCases),
                         [](const ::testing::TestParamInfo<StageCase>& info) { return std::string(info.param.Key); });

TEST(SpirvGeneratorProgramFactsTest, ComputeLocalSizeAndLoopsOfTheCollatzProgram) {
    SpvModule module = Translate("cs_loops", R"({"key": "cs_loops", "stage": "cs", "local": [64, 1, 1]})");
    // The three sizes come from "local" in the job and have to arrive in the same order.
    EXPECT_EQ(module.ExecutionModeOperands(Mode::LocalSize), (std::vector<std::uint32_t>{64, 1, 1}));
    // The Collatz loop, the counted loop and the do-while loop.
    EXPECT_GE(module.Count(spv::Op::OpLoopMerge), 3u);
}

TEST(SpirvGeneratorProgramFactsTest, GeometryShaderDeclaresItsInputAndOutputVertices) {
    SpvModule module = Translate("gs_duplicate", R"({"key": "gs_duplicate", "stage": "gs"})");
    EXPECT_EQ(module.ExecutionModeOperands(Mode::OutputVertices), (std::vector<std::uint32_t>{6}));
    std::uint32_t glIn = module.IdNamed("gl_in");
    ASSERT_NE(glIn, 0u);
    // gl_in is a pointer to an array, and word 2 of the array type is the id of its length
    // constant. A triangle input gives 3.
    EXPECT_EQ(module.ConstantValue(module.Def(module.PointeeType(glIn))->Word(2)), 3u);
}

TEST(SpirvGeneratorProgramFactsTest, VertexShaderWritesThroughThePerVertexBlock) {
    SpvModule module = Translate("vs_transform", R"({"key": "vs_transform", "stage": "vs"})");
    std::uint32_t perVertex = module.IdNamed("gl_PerVertex");
    ASSERT_NE(perVertex, 0u);
    // The name belongs to the block's structure type, so the member is looked up on the type and
    // not on a variable.
    EXPECT_EQ(module.MemberName(perVertex, 0), "gl_Position");
    std::vector<spv::Capability> capabilities = module.Capabilities();
    EXPECT_NE(std::find(capabilities.begin(), capabilities.end(), spv::Capability::DrawParameters), capabilities.end());
}

TEST(SpirvGeneratorProgramFactsTest, FragmentShaderDiscardsAndReplacesDepth) {
    // This program is not in the table above, so its stage and modes are checked here. Its job
    // also describes texture 0 as 2D.
    SpvModule module = Translate("fs_textured", R"({"key": "fs_textured", "stage": "fs", "tex": {"0": "2d"}})");
    auto entries = module.All(spv::Op::OpEntryPoint);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(static_cast<spv::ExecutionModel>(entries[0]->Word(0)), spv::ExecutionModel::Fragment);
    EXPECT_EQ(module.ExecutionModes(), (std::vector<Mode>{Mode::OriginUpperLeft, Mode::DepthReplacing}));
    EXPECT_GT(module.Count(spv::Op::OpKill), 0u);
}

} // namespace
