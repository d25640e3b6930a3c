// Every program the tests translate, printed as GLSL through the whole pipeline with the tool's
// accessor, debug mode on and off, for both target APIs: the reference compiler must accept
// each text.
#include "GlslTestSupport.h"

#include "Common/Exception.h"
#include "Graphics.Shader/ShaderProgram.h"
#include "Graphics.Shader/Translation/TranslationOptions.h"
#include "Graphics.Shader/Translation/Translator.h"
#include "Graphics.Shader/Translation/TranslatorContext.h"
#include "TestKit/IoPrograms.h"
#include "tool/Accessor.h"

#include <fstream>
#include <functional>
#include <iterator>
#include <map>

namespace GlslTests {
namespace {

using namespace Shader;
using namespace Shader::Translation;

const std::string DataFolder = std::string(MORVANE_TEST_DATA) + "/maxwell/";

std::vector<std::uint8_t> ReadData(const std::string& name) {
    std::ifstream file(DataFolder + name, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

struct PipelineCase {
    std::string Key;
    std::function<std::vector<std::uint8_t>()> Code;
    DromViruv::Json Job;
    // A text the compiler may reject for a reason outside the generator, and that reason; empty
    // when the text must compile.
    std::string KnownRejection;
};

void PrintTo(const PipelineCase& c, std::ostream* os) {
    *os << c.Key;
}

DromViruv::Json StageJob(const char* stage) {
    return DromViruv::Json::parse(std::string(R"({"key": "k", "stage": ")") + stage + "\"}");
}

std::vector<PipelineCase> Cases() {
    std::vector<PipelineCase> cases;
    // The shared programs, with the jobs they come with.
    std::ifstream jobsFile(DataFolder + "jobs.json");
    DromViruv::Json jobs = DromViruv::Json::parse(jobsFile);
    for (const DromViruv::Json& job : jobs) {
        std::string code = job["code"].get<std::string>();
        cases.push_back({job["key"].get<std::string>(), [code] { return ReadData(code); }, job, ""});
    }
    // The written interface programs.
    cases.push_back({"indexed_vertex", TestKit::IoPrograms::IndexedVertex, StageJob("vs"), ""});
    cases.push_back({"indexed_tcs", TestKit::IoPrograms::IndexedTessellationControl, StageJob("tcs"), ""});
    cases.push_back({"extreme_tcs", TestKit::IoPrograms::ExtremeTessellationControl, StageJob("tcs"), ""});
    cases.push_back({"extreme_tes", TestKit::IoPrograms::ExtremeTessellationEvaluation, StageJob("tes"), ""});
    return cases;
}

class GlslPipelineTest : public ::testing::TestWithParam<PipelineCase> {};

TEST_P(GlslPipelineTest, TranslatesToGlslThatCompilesForBothApisInBothDebugModes) {
    const PipelineCase& c = GetParam();
    std::vector<std::uint8_t> code = c.Code();
    ASSERT_FALSE(code.empty());
    bool compute = c.Job.value("stage", "") == "cs";
    for (TargetGraphicsApi api : {TargetGraphicsApi::Vulkan, TargetGraphicsApi::OpenGL}) {
        bool vulkan = api == TargetGraphicsApi::Vulkan;
        for (bool debug : {true, false}) {
            SCOPED_TRACE(std::string(vulkan ? "Vulkan" : "OpenGL") + (debug ? ", debug" : ", no debug"));
            DromViruv::Accessor accessor(code, c.Job);
            TranslationFlags flags = debug ? TranslationFlags::DebugMode : TranslationFlags::None;
            if (compute) {
                flags |= TranslationFlags::Compute;
            }
            std::optional<ShaderProgram> program;
            std::string failure = FailureOf([&] {
                auto context =
                    Translator::DecodeShader(0, accessor, TranslationOptions(TargetLanguage::Glsl, api, flags));
                program.emplace(context->Translate());
            });
            ASSERT_EQ(failure, "");
            ASSERT_TRUE(program->Code().has_value());
            const std::string& text = *program->Code();
            std::string rejection = CompileGlsl(text, program->Info().Stage(), vulkan);
            if (!c.KnownRejection.empty() && rejection.find(c.KnownRejection) != std::string::npos) {
                continue;
            }
            EXPECT_EQ(rejection, "") << text;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, GlslPipelineTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<PipelineCase>& info) { return info.param.Key; });

} // namespace
} // namespace GlslTests
