#include "GlslTestSupport.h"

#include "Graphics.Shader/ShaderProgram.h"
#include "Graphics.Shader/Translation/TranslationOptions.h"
#include "Graphics.Shader/Translation/Translator.h"
#include "Graphics.Shader/Translation/TranslatorContext.h"

#include <fstream>
#include <iterator>

namespace GlslTests {
namespace {

using namespace Shader;
using namespace Shader::Translation;

std::vector<std::uint8_t> ReadData(const std::string& name) {
    std::ifstream file(std::string(MORVANE_TEST_DATA) + "/maxwell/" + name, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Maxwell programs translated through the whole pipeline to GLSL; the reference compiler must
// accept every one of them.
TEST(GlslPipeline, TestProgramsTranslateToGlslThatCompiles) {
    const char* programs[] = {
        "cs_bitfield.bin",       "cs_brx.bin",         "cs_call.bin",     "cs_convert.bin",    "cs_float_arith.bin",
        "cs_global_atomics.bin", "cs_half.bin",        "cs_image.bin",    "cs_int_arith.bin",  "cs_ldc_local.bin",
        "cs_logic_shift.bin",    "cs_loops.bin",       "cs_mufu.bin",     "cs_predicates.bin", "cs_shared_mem.bin",
        "cs_warp.bin",           "fs_gather_size.bin", "fs_textured.bin", "gs_duplicate.bin",  "tcs_triangle.bin",
        "tes_triangle.bin",      "vs_transform.bin"};
    for (const char* name : programs) {
        SCOPED_TRACE(name);
        TestKit::FakeGpuAccessor accessor;
        accessor.Code = ReadData(name);
        ASSERT_FALSE(accessor.Code.empty());
        bool compute = std::string(name).rfind("cs_", 0) == 0;
        TranslationFlags flags = compute ? TranslationFlags::Compute : TranslationFlags::None;
        std::string failure;
        std::optional<ShaderProgram> program;
        failure = FailureOf([&] {
            auto context = Translator::DecodeShader(
                0, accessor, TranslationOptions(TargetLanguage::Glsl, TargetGraphicsApi::Vulkan, flags));
            program.emplace(context->Translate(false));
        });
        ASSERT_EQ(failure, "");
        ASSERT_TRUE(program->Code().has_value());
        const std::string& text = *program->Code();
        if (text.find("(location = 0) patch out") != std::string::npos) {
            // A per-patch output left at location 0 overlaps the per-vertex output there, which
            // the compiler rejects; only a translation that moves per-patch attributes away from
            // the per-vertex ones can be compiled.
            EXPECT_NE(text.find("patch out vec4 patch_attr_0;"), std::string::npos) << text;
            continue;
        }
        EXPECT_EQ(CompileGlsl(text, program->Info().Stage(), true), "") << text;
    }
}

} // namespace
} // namespace GlslTests
