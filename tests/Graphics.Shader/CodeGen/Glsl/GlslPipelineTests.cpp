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
#include "TestKit/MaxwellCode.h"
#include "tool/Accessor.h"

#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>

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
    // Translated with the test kit's accessor answering this type for every texture, where the
    // tool's accessor cannot name the type of the program's texture handles.
    std::optional<SamplerType> Sampler;
};

void PrintTo(const PipelineCase& c, std::ostream* os) {
    *os << c.Key;
}

DromViruv::Json StageJob(const char* stage) {
    return DromViruv::Json::parse(std::string(R"({"key": "k", "stage": ")") + stage + "\"}");
}

// Words after the program header of fs_textured, whose colour output keeps what they compute.
std::function<std::vector<std::uint8_t>()> FragmentWords(std::initializer_list<std::uint64_t> words) {
    std::vector<std::uint64_t> list(words);
    return [list] {
        std::vector<std::uint8_t> header = ReadData("fs_textured.bin");
        header.resize(80);
        TestKit::MaxwellCode code;
        for (std::uint64_t word : list) {
            code.Add(word);
        }
        code.Add(0xE30000000007000Full); // EXIT
        std::vector<std::uint8_t> bytes = code.Build();
        header.insert(header.end(), bytes.begin(), bytes.end());
        return header;
    };
}

std::vector<PipelineCase> Cases() {
    std::vector<PipelineCase> cases;
    // The shared programs, with the jobs they come with.
    std::ifstream jobsFile(DataFolder + "jobs.json");
    DromViruv::Json jobs = DromViruv::Json::parse(jobsFile);
    for (const DromViruv::Json& job : jobs) {
        std::string code = job["code"].get<std::string>();
        cases.push_back({job["key"].get<std::string>(), [code] { return ReadData(code); }, job, std::nullopt});
    }
    // Programs of an independent compiler, with the texture types their forms need.
    const std::pair<const char*, const char*> real[] = {
        {"cs_u64shr_hi_ldg", R"({"stage": "cs", "local": [8, 1, 1]})"},
        {"cs_i64min_x_ldg", R"({"stage": "cs", "local": [8, 1, 1]})"},
        {"cs_red_neg_ldg", R"({"stage": "cs", "local": [8, 1, 1]})"},
        {"fs_interp_modes", R"({"stage": "fs"})"},
        {"fs_sample_sv", R"({"stage": "fs"})"},
        {"fs_texs_ll_dc", R"({"stage": "fs"})"},
        {"fs_texs_ll_dc_src", R"({"stage": "fs"})"},
        {"fs_txd_const", R"({"stage": "fs"})"},
    };
    for (const auto& [key, job] : real) {
        std::string file = std::string("real/") + key + ".bin";
        cases.push_back({key, [file] { return ReadData(file); }, DromViruv::Json::parse(job), std::nullopt});
    }
    cases.push_back({"fs_tld_ms_offset", [] { return ReadData("real/fs_tld_ms_offset.bin"); }, StageJob("fs"),
                     SamplerType::Texture2D | SamplerType::Multisample});
    // The written interface programs.
    cases.push_back({"indexed_vertex", TestKit::IoPrograms::IndexedVertex, StageJob("vs"), std::nullopt});
    cases.push_back({"indexed_tcs", TestKit::IoPrograms::IndexedTessellationControl, StageJob("tcs"), std::nullopt});
    cases.push_back({"extreme_tcs", TestKit::IoPrograms::ExtremeTessellationControl, StageJob("tcs"), std::nullopt});
    cases.push_back(
        {"clip_distance_tcs", TestKit::IoPrograms::ClipDistanceTessellationControl, StageJob("tcs"), std::nullopt});
    cases.push_back({"extreme_tes", TestKit::IoPrograms::ExtremeTessellationEvaluation, StageJob("tes"), std::nullopt});
    cases.push_back({"indexed_tes", TestKit::IoPrograms::IndexedTessellationEvaluation, StageJob("tes"), std::nullopt});
    // TXQ of the depth and level count of texture slot 4 into r0 and r1: GLSL counts no levels
    // of multisample and buffer textures.
    const std::pair<const char*, const char*> levelCounts[] = {{"txq_levels_2dms", "2dms"},
                                                               {"txq_levels_buffer", "buffer"}};
    for (const auto& [key, type] : levelCounts) {
        DromViruv::Json job = StageJob("fs");
        job["tex"] = {{"4", type}};
        cases.push_back({key, FragmentWords({0xDF48062600470C00ull}), job, std::nullopt});
    }
    // TXD.B whose handle is read per pixel (IPA of position w into r1): the texture is picked from
    // an array, and for Vulkan with a sampler from an array of its own.
    cases.push_back({"txd_bindless_separate_sampler", FragmentWords({0xE003FF87CFF7FF01ull, 0xDE74847F90670100ull}),
                     StageJob("fs"), std::nullopt});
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
            DromViruv::Accessor toolAccessor(code, c.Job);
            TestKit::FakeGpuAccessor kitAccessor;
            kitAccessor.Code = code;
            kitAccessor.DefaultSamplerType = c.Sampler.value_or(SamplerType::Texture2D);
            IGpuAccessor& accessor = c.Sampler.has_value() ? static_cast<IGpuAccessor&>(kitAccessor) : toolAccessor;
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
            EXPECT_EQ(CompileGlsl(text, program->Info().Stage(), vulkan), "") << text;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, GlslPipelineTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<PipelineCase>& info) { return info.param.Key; });

} // namespace
} // namespace GlslTests
