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
#include "runner/VulkanCompute.h"
#include "tool/Accessor.h"
#include "tool/ResultFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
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

// The programs of the execution table whose words depend on the edges of the float values.
std::vector<GlslRun> Runs() {
    std::vector<GlslRun> runs;
    for (const ProgramEntry& entry : WrittenPrograms()) {
        if (entry.Name != "cs_float_edges") {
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

// The SPIR-V that glslang makes of a compute shader's text, or the compiler's output as the error.
std::vector<std::uint8_t> CompileToSpirv(const std::string& text, std::string& error) {
    char pattern[] = "/tmp/morvane_glsl_runXXXXXX";
    int fd = mkstemp(pattern);
    if (fd < 0) {
        error = "cannot create a temporary file";
        return {};
    }
    close(fd);
    const std::string source = std::string(pattern) + ".comp";
    const std::string binary = std::string(pattern) + ".spv";
    std::rename(pattern, source.c_str());
    {
        std::ofstream file(source, std::ios::binary);
        file << text;
    }
    const std::string command =
        std::string(MORVANE_GLSLANG) + " -V --target-env vulkan1.1 -o " + binary + " " + source + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    int status = -1;
    if (pipe != nullptr) {
        char buffer[512];
        while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr) {
            output += buffer;
        }
        status = pclose(pipe);
    }
    std::vector<std::uint8_t> module;
    if (status == 0) {
        std::ifstream in(binary, std::ios::binary);
        module.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } else {
        error = output.empty() ? "cannot run the compiler" : output;
    }
    std::remove(source.c_str());
    std::remove(binary.c_str());
    return module;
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
        text = shader.Code().value_or("");
        DromViruv::ResultFile result;
        result.SetProgramInfo(shader.Info());
        translation.Resources = nlohmann::json::parse(result.ToJson());
    } catch (const Common::Exception& e) {
        FAIL() << e.Report();
    }
    std::string error;
    translation.Module = CompileToSpirv(text, error);
    ASSERT_EQ(error, "") << text;

    VulkanCompute::Get();
    std::vector<StorageBuffer> actual = ShaderExecution::Run(translation, program.Input);
    EXPECT_EQ(CompareBuffers(program, actual, program.Expected()), "") << text;
}

INSTANTIATE_TEST_SUITE_P(Programs, GlslExecutionTest, ::testing::ValuesIn(Runs()),
                         [](const ::testing::TestParamInfo<GlslRun>& info) { return RunText(info.param); });

} // namespace
} // namespace E2e
