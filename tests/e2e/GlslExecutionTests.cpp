// Programs whose results hang on floating-point edges (signed zeros, NaN, infinities), printed as
// GLSL for Vulkan, compiled by the reference compiler and run on the CPU Vulkan device: the GLSL
// must compute the words the SPIR-V module computes, debug mode on and off, folded and not.
#include "Programs.h"

#include "Common/Exception.h"
#include "Graphics.Shader/ShaderProgram.h"
#include "Graphics.Shader/Translation/TranslationOptions.h"
#include "Graphics.Shader/Translation/Translator.h"
#include "Graphics.Shader/Translation/TranslatorContext.h"
#include "TestKit/GlslCompiler.h"
#include "runner/LibraryTranslation.h"
#include "runner/VulkanCompute.h"
#include "tool/Accessor.h"
#include "tool/ResultFile.h"

#include <gtest/gtest.h>

#include <iostream>
#include <set>
#include <string>
#include <vector>

namespace E2e {
namespace {

using namespace Shader::Translation;

struct GlslRun {
    std::string Program;
    int FoldThread = -1;
    bool Debug = true;
};

std::string RunText(const GlslRun& run) {
    return run.Program + (run.FoldThread < 0 ? "_runtime" : "_folded" + std::to_string(run.FoldThread)) +
           (run.Debug ? "_debug" : "_nodebug");
}

void PrintTo(const GlslRun& run, std::ostream* out) {
    *out << RunText(run);
}

// The programs of the execution table whose words hang on an exact rule at the edges of an
// instruction's range (float special values, bit fields past bit 31, conversions out of range), on
// the grouping of float sums and products that an expression text must keep, on flow that a
// structured text does not render directly (return targets taken from inside nested joins, a
// target that runs twice), on helper functions that pick a buffer at run time, or on the lane of
// its quad that a thread takes itself for.
std::vector<GlslRun> Runs() {
    static const std::set<std::string> names = {"cs_float_edges",   "cs_float_grouping", "cs_bitfield_edges",
                                                "cs_convert_edges", "cs_pret_entry",     "cs_pret_call",
                                                "cs_buffer_array",  "cs_quad_lanes"};
    std::vector<GlslRun> runs;
    for (const ProgramEntry& entry : WrittenPrograms()) {
        if (names.count(entry.Name) == 0) {
            continue;
        }
        for (bool debug : {true, false}) {
            runs.push_back({entry.Name, -1, debug});
            for (std::uint32_t thread : entry.FoldThreads) {
                runs.push_back({entry.Name, static_cast<int>(thread), debug});
            }
        }
    }
    return runs;
}

ProgramCase Build(const std::string& name) {
    for (const ProgramEntry& entry : WrittenPrograms()) {
        if (entry.Name == name) {
            return entry.Build();
        }
    }
    throw std::runtime_error("no program " + name);
}

class GlslExecutionTest : public ::testing::TestWithParam<GlslRun> {};

TEST_P(GlslExecutionTest, GivesTheReferenceWordsAsTheModuleDoes) {
    const GlslRun& run = GetParam();
    ProgramCase program = Build(run.Program);
    if (run.FoldThread >= 0) {
        program = program.Folded(static_cast<std::uint32_t>(run.FoldThread));
    }
    const DromViruv::Json job = DromViruv::Json::parse(program.Job.dump());
    DromViruv::Accessor accessor(program.Code(), job);
    TranslationFlags flags =
        TranslationFlags::Compute | (run.Debug ? TranslationFlags::DebugMode : TranslationFlags::None);

    Translation translation;
    std::string text;
    try {
        auto context = Translator::DecodeShader(
            0, accessor, TranslationOptions(TargetLanguage::Glsl, TargetGraphicsApi::Vulkan, flags));
        Shader::ShaderProgram shader = context->Translate();
        text = LibraryTranslation::WithCoreSubgroupLane(shader.Code().value_or(""));
        DromViruv::ResultFile result;
        result.SetProgramInfo(shader.Info());
        translation.Resources = nlohmann::json::parse(result.ToJson());
    } catch (const Common::Exception& e) {
        FAIL() << e.Report();
    }
    ASSERT_EQ(TestKit::GlslCompiler::CompileModule(text, Shader::ShaderStage::Compute, translation.Module), "") << text;

    const Expectation expected = ExpectedOn(program, DriverFaults::OfDevice());
    std::vector<StorageBuffer> actual = ShaderExecution::Run(translation, program.Input);
    EXPECT_EQ(CompareBuffers(program, actual, expected), "") << text;
    std::cout << expected.UnjudgedList();
    if (expected.JudgedWords() == 0) {
        GTEST_SKIP() << "nothing left to judge on this driver: " << expected.UnjudgedList();
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, GlslExecutionTest, ::testing::ValuesIn(Runs()),
                         [](const ::testing::TestParamInfo<GlslRun>& info) { return RunText(info.param); });

} // namespace
} // namespace E2e
