// The compute programs the execution tests run, printed as GLSL instead: with debug mode on and
// off and for both target APIs, the reference compiler must accept every text.
#include "Programs.h"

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

class GlslProgramsTest : public ::testing::TestWithParam<std::string> {};

TEST_P(GlslProgramsTest, TranslatesToGlslThatCompilesForBothApisInBothDebugModes) {
    ProgramCase program = Build(GetParam());
    DromViruv::Json job = DromViruv::Json::parse(program.Job.dump());
    job["stage"] = "cs";
    std::vector<std::uint8_t> code = program.Code();
    for (TargetGraphicsApi api : {TargetGraphicsApi::Vulkan, TargetGraphicsApi::OpenGL}) {
        for (bool debug : {true, false}) {
            bool vulkan = api == TargetGraphicsApi::Vulkan;
            SCOPED_TRACE(std::string(vulkan ? "Vulkan" : "OpenGL") + (debug ? ", debug" : ", no debug"));
            DromViruv::Accessor accessor(code, job);
            TranslationFlags flags =
                TranslationFlags::Compute | (debug ? TranslationFlags::DebugMode : TranslationFlags::None);
            std::string text;
            try {
                auto context =
                    Translator::DecodeShader(0, accessor, TranslationOptions(TargetLanguage::Glsl, api, flags));
                text = context->Translate().Code().value_or("");
            } catch (const Common::Exception& e) {
                ADD_FAILURE() << e.Report();
                continue;
            }
            EXPECT_EQ(TestKit::GlslCompiler::Compile(text, Shader::ShaderStage::Compute, vulkan), "") << text;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, GlslProgramsTest, ::testing::ValuesIn(AllPrograms()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace
} // namespace E2e
