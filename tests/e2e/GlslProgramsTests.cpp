// The compute programs the execution tests run and the graphics programs the rendering tests
// draw, printed as GLSL instead: with debug mode on and off and for both target APIs, the
// reference compiler must accept every text.
#include "Programs.h"
#include "RenderingCases.h"

#include "Common/Exception.h"
#include "Graphics.Shader/ShaderProgram.h"
#include "Graphics.Shader/Translation/TranslationOptions.h"
#include "Graphics.Shader/Translation/Translator.h"
#include "Graphics.Shader/Translation/TranslatorContext.h"
#include "TestKit/GlslCompiler.h"
#include "tool/Accessor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace E2e {
namespace {

using namespace Shader::Translation;

// Turns the entries of the program and render case lists into gtest parameters by name, then looks
// each entry up again by that name inside the test body. Both suites end in ExpectGlslCompiles,
// which translates one program four times, once for each pairing of target API and debug setting,
// and hands each text to the reference compiler. Compute programs go there one at a time, while a
// render case sends each of its stages separately, so no stage is checked against another.
std::vector<std::string> AllPrograms() {
    std::vector<std::string> names;
    for (const ProgramEntry& entry : LibraryPrograms()) {
        names.push_back(entry.Name);
    }
    for (const ProgramEntry& entry : WrittenPrograms()) {
        names.push_back(entry.Name);
    }
    return names;
}

// Searches the library programs before the written ones and builds the first match, so a written
// program sharing a library program's name would not be reached. An unknown name throws, which
// gtest reports as a failed test.
ProgramCase Build(const std::string& name) {
    for (const std::vector<ProgramEntry>& entries : {LibraryPrograms(), WrittenPrograms()}) {
        for (const ProgramEntry& entry : entries) {
            if (entry.Name == name) {
                return entry.Build();
            }
        }
    }
    throw std::runtime_error("no program " + name);
}

// The stage of a tool job's "stage" text.
Shader::ShaderStage StageOf(const std::string& stage) {
    if (stage == "vs") {
        return Shader::ShaderStage::Vertex;
    }
    if (stage == "tcs") {
        return Shader::ShaderStage::TessellationControl;
    }
    if (stage == "tes") {
        return Shader::ShaderStage::TessellationEvaluation;
    }
    if (stage == "gs") {
        return Shader::ShaderStage::Geometry;
    }
    if (stage == "fs") {
        return Shader::ShaderStage::Fragment;
    }
    // Any other text, "cs" included, ends up here, so a misspelt stage is translated as compute.
    return Shader::ShaderStage::Compute;
}

void ExpectGlslCompiles(const std::vector<std::uint8_t>& code, const DromViruv::Json& job) {
    Shader::ShaderStage stage = StageOf(job.value("stage", "cs"));
    for (TargetGraphicsApi api : {TargetGraphicsApi::Vulkan, TargetGraphicsApi::OpenGL}) {
        for (bool debug : {true, false}) {
            bool vulkan = api == TargetGraphicsApi::Vulkan;
            SCOPED_TRACE(std::string(vulkan ? "Vulkan" : "OpenGL") + (debug ? ", debug" : ", no debug"));
            // Each of the four rounds gets a fresh accessor, so no round depends on what an
            // earlier one left in it.
            DromViruv::Accessor accessor(code, job);
            TranslationFlags flags = debug ? TranslationFlags::DebugMode : TranslationFlags::None;
            if (stage == Shader::ShaderStage::Compute) {
                // The stage is passed to the translator through this flag for compute only; for
                // other stages the flags carry just the debug choice.
                flags |= TranslationFlags::Compute;
            }
            std::string text;
            try {
                auto context =
                    Translator::DecodeShader(0, accessor, TranslationOptions(TargetLanguage::Glsl, api, flags));
                // A translation without code becomes an empty text, which still goes to the
                // compiler below.
                text = context->Translate().Code().value_or("");
            } catch (const Common::Exception& e) {
                ADD_FAILURE() << e.Report();
                // Skips the compile, as there is no text to check, but lets the remaining
                // combinations run.
                continue;
            }
            // The compiler's report is empty on success; on failure the whole GLSL text is printed
            // beside it.
            EXPECT_EQ(TestKit::GlslCompiler::Compile(text, stage, vulkan), "") << text;
        }
    }
}

class GlslProgramsTest : public ::testing::TestWithParam<std::string> {};

TEST_P(GlslProgramsTest, TranslatesToGlslThatCompilesForBothApisInBothDebugModes) {
    ProgramCase program = Build(GetParam());
    DromViruv::Json job = DromViruv::Json::parse(program.Job.dump());
    // Overrides any stage the job names, so StageOf yields Compute and the compute flag is set.
    job["stage"] = "cs";
    ExpectGlslCompiles(program.Code(), job);
}

// The parameter doubles as the test's name, so program names must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Programs, GlslProgramsTest, ::testing::ValuesIn(AllPrograms()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

std::vector<std::string> AllRenders() {
    std::vector<std::string> names;
    for (const RenderCase& entry : RenderCases()) {
        names.push_back(entry.Name);
    }
    return names;
}

class GlslRenderProgramsTest : public ::testing::TestWithParam<std::string> {};

TEST_P(GlslRenderProgramsTest, EveryStageTranslatesToGlslThatCompilesForBothApisInBothDebugModes) {
    RenderSetup setup = RenderCaseNamed(GetParam()).Build();
    for (const ProgramSource& source : setup.Programs) {
        DromViruv::Json job = DromViruv::Json::parse(source.Job.dump());
        // Names the stage in failure messages; a job without one shows an empty trace, though it
        // is translated as compute.
        SCOPED_TRACE(job.value("stage", ""));
        ExpectGlslCompiles(source.Code, job);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, GlslRenderProgramsTest, ::testing::ValuesIn(AllRenders()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace
} // namespace E2e
