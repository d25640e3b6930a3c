/*
 * Takes stored shader binaries through decoding, translation and SPIR-V validation, each once in
 * debug mode and once without. A table row names the binary, says whether it is a compute program
 * and may supply the bytes of constant buffer 1. For each run a fresh fake accessor is filled from
 * the row, the decoder builds a context from it, and the context's translated binary goes to the
 * validator, where an empty answer means accepted.
 */
#include "StructuredIrTestSupport.h"

#include "Graphics.Shader/ShaderProgram.h"
#include "Graphics.Shader/Translation/Translator.h"
#include "Graphics.Shader/Translation/TranslatorContext.h"
#include "TestKit/SpirvValidator.h"

#include <fstream>
#include <iterator>

using namespace Shader;
using namespace StructuredIrTests;

namespace {

struct Job {
    const char* Name;
    bool Compute;
    // Constant buffer 1 (jump tables), as bytes in hexadecimal.
    const char* C1 = "";
};

// A file that cannot be opened gives an empty vector and no error, because the stream iterator is
// then at its end from the start. The caller therefore has to check for emptiness.
std::vector<std::uint8_t> ReadData(const std::string& name) {
    std::ifstream file(std::string(MORVANE_TEST_DATA) + "/structured/" + name, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), {});
}

std::vector<std::uint8_t> FromHex(const std::string& hex) {
    std::vector<std::uint8_t> bytes;
    // Testing index + 1 instead of size() - 1 keeps the empty string from wrapping around; it
    // gives no bytes, and an odd last digit is dropped.
    for (std::size_t index = 0; index + 1 < hex.size(); index += 2) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(index, 2), nullptr, 16)));
    }
    return bytes;
}

// Maxwell programs through the whole library, with and without folding: every structured program
// must become a module that the validator accepts (loops, jump tables, calls, warp votes and the
// graphics stages).
TEST(StructuredEndToEndTest, MaxwellProgramsTranslateToValidSpirvInBothModes) {
    const Job jobs[] = {
        {"cs_loops.bin", true},
        {"cs_brx.bin", true,
         "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "00000000000000000000000008000000180000003000000048000000"},
        {"cs_call.bin", true},
        {"cs_predicates.bin", true},
        {"cs_warp.bin", true},
        {"vs_transform.bin", false},
        {"fs_textured.bin", false},
        {"gs_duplicate.bin", false},
        {"tes_triangle.bin", false},
    };

    for (const Job& job : jobs) {
        for (bool debugMode : {true, false}) {
            SCOPED_TRACE(std::string(job.Name) + (debugMode ? " (debug)" : ""));

            TestKit::FakeGpuAccessor accessor;
            accessor.Code = ReadData(job.Name);
            // A missing data file ends the whole test here, so the remaining jobs do not run.
            ASSERT_FALSE(accessor.Code.empty());
            accessor.ConstantBuffer1 = FromHex(job.C1);
            accessor.LocalSize = {64, 1, 1};

            Translation::TranslationFlags flags = Translation::TranslationFlags::None;
            if (debugMode) {
                flags = flags | Translation::TranslationFlags::DebugMode;
            }
            if (job.Compute) {
                flags = flags | Translation::TranslationFlags::Compute;
            }
            Translation::TranslationOptions options(Translation::TargetLanguage::Spirv,
                                                    Translation::TargetGraphicsApi::Vulkan, flags);

            // An ASSERT inside the lambda leaves only the lambda: the failure is recorded, yet the
            // returned string can still be empty. The string reports exceptions thrown while
            // decoding or translating.
            std::string failure = FailureOf([&] {
                std::unique_ptr<Translation::TranslatorContext> context =
                    Translation::Translator::DecodeShader(0, accessor, options);
                ShaderProgram program = context->Translate();
                ASSERT_TRUE(program.BinaryCode().has_value());
                EXPECT_EQ(TestKit::SpirvValidator::Validate(*program.BinaryCode()), "");
            });
            EXPECT_EQ(failure, "");
        }
    }
}

} // namespace
