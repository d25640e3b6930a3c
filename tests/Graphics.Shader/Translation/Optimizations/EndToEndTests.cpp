// Every Maxwell test program translated with debug mode off, where what the optimizer leaves
// reaches the code generator without debug-only structuring, and checked by spirv-val.
#include "Common/Exception.h"
#include "Graphics.Shader/ShaderProgram.h"
#include "Graphics.Shader/Translation/TranslationOptions.h"
#include "Graphics.Shader/Translation/Translator.h"
#include "Graphics.Shader/Translation/TranslatorContext.h"
#include "TestKit/SpirvValidator.h"
#include "tool/Accessor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

using Shader::Translation::TargetGraphicsApi;
using Shader::Translation::TargetLanguage;
using Shader::Translation::TranslationFlags;
using Shader::Translation::TranslationOptions;

const std::filesystem::path DataFolder = std::filesystem::path(MORVANE_TEST_DATA) / "optimizations";

// Failures that lie outside the optimizer and that later work removes: global memory reaches the
// code generator until the storage-buffer rewrite exists, and the per-vertex output stores of a
// tessellation control shader are indexed by the invocation id. A job listed here may fail with
// exactly this text or succeed; anything else is a failure of the test.
const std::map<std::string, std::string> PendingFailures = [] {
    std::map<std::string, std::string> pending;
    for (const char* key : {"cs_int_arith", "cs_logic_shift", "cs_bitfield", "cs_float_arith", "cs_convert", "cs_mufu",
                            "cs_double", "cs_half", "cs_predicates", "cs_loops", "cs_call", "cs_shared_mem",
                            "cs_global_atomics", "cs_ldc_local", "cs_brx", "cs_warp"}) {
        pending[key] = "InvalidOperationException: Invalid storage kind GlobalMemory.";
    }
    pending["tcs_triangle"] =
        "InvalidOperationException: Second input of Store with Output storage must be a constant operand.";
    return pending;
}();

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(OptimizerEndToEndTest, EveryTestProgramTranslatesToAValidModuleWithoutDebugMode) {
    std::ifstream jobsFile(DataFolder / "jobs.json");
    DromViruv::Json jobs = DromViruv::Json::parse(jobsFile);
    ASSERT_GT(jobs.size(), 20u);

    for (const DromViruv::Json& job : jobs) {
        std::string key = job.at("key").get<std::string>();
        ASSERT_EQ(job.at("debug"), false) << key;
        DromViruv::Accessor accessor(ReadBytes(DataFolder / job.at("code").get<std::string>()), job);
        TranslationFlags flags = job.at("stage") == "cs" ? TranslationFlags::Compute : TranslationFlags::None;
        TranslationOptions options(TargetLanguage::Spirv, TargetGraphicsApi::Vulkan, flags);
        try {
            auto context = Shader::Translation::Translator::DecodeShader(0, accessor, options);
            Shader::ShaderProgram program = context->Translate();
            ASSERT_TRUE(program.BinaryCode().has_value()) << key;
            EXPECT_EQ(TestKit::SpirvValidator::Validate(*program.BinaryCode()), "") << key;
        } catch (const Common::Exception& e) {
            auto pending = PendingFailures.find(key);
            if (pending == PendingFailures.end() || pending->second != e.Report()) {
                ADD_FAILURE() << key << ": " << e.Report();
            }
        }
    }
}

} // namespace
