/*
 * Translates compute shaders from Maxwell code to SPIR-V and expects the validator to accept the
 * modules. The code comes either from recorded program files, whose JSON expectation supplies the
 * shared memory size and constant buffer 1, or from instruction lists assembled in the tests. Both
 * kinds fill a fake GPU accessor first and then go through one helper, which reports by text, with
 * an empty string for success. No shader is executed here, so wrong results in a valid module go
 * unnoticed.
 */
#include "FlowMemoryWords.h"

#include "Graphics.Shader/ShaderProgram.h"
#include "Graphics.Shader/Translation/TranslationOptions.h"
#include "Graphics.Shader/Translation/Translator.h"
#include "Graphics.Shader/Translation/TranslatorContext.h"
#include "TestKit/FakeGpuAccessor.h"
#include "TestKit/SpirvValidator.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace FlowMemoryTest;
using namespace Shader::Translation;
using TestKit::MaxwellCode;

std::vector<std::uint8_t> ReadBytes(const std::string& name) {
    // Binary mode and the raw stream iterator keep whitespace and line-end bytes as they are. A
    // file that can't be opened gives an empty vector and no error.
    std::ifstream file(std::string(MORVANE_TEST_DATA) + "/maxwell/" + name, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Translates a compute shader through the whole library and validates the module.
std::string TranslateAndValidate(TestKit::FakeGpuAccessor& accessor, bool debug) {
    TranslationFlags flags = TranslationFlags::Compute;
    if (debug) {
        flags = flags | TranslationFlags::DebugMode;
    }
    std::unique_ptr<TranslatorContext> context = Translator::DecodeShader(
        0, accessor, TranslationOptions(TargetLanguage::Spirv, TargetGraphicsApi::Vulkan, flags));
    Shader::ShaderProgram program = context->Translate();
    // Needs a text of its own, since the callers compare with an empty string and would otherwise
    // take a missing module for a valid one.
    if (!program.BinaryCode().has_value()) {
        return "no module";
    }
    return TestKit::SpirvValidator::Validate(*program.BinaryCode());
}

class ModuleTest : public ::testing::TestWithParam<std::tuple<const char*, bool>> {};

TEST_P(ModuleTest, FlowControlAndMemoryProgramsTranslateToValidModules) {
    const std::string name = std::get<0>(GetParam());
    // The job's answers come from the program's recorded dispatch.
    std::ifstream expectation(std::string(MORVANE_TEST_DATA) + "/maxwell/" + name + ".expect.json");
    const nlohmann::json json = nlohmann::json::parse(expectation);
    TestKit::FakeGpuAccessor accessor;
    accessor.Code = ReadBytes(name + ".bin");
    accessor.LocalSize = {64, 1, 1};
    accessor.ComputeSharedMemorySize = json.value("shared_bytes", 0);
    // The object is const, so operator[] can't add an absent key: the file must have this list,
    // even if empty. The shared size above may be left out and is then 0.
    for (const auto& buffer : json["constant_buffers"]) {
        if (buffer["slot"].get<int>() == 1) {
            for (std::uint32_t word : buffer["words"].get<std::vector<std::uint32_t>>()) {
                // The accessor takes bytes, lowest first: the word 0x11223344 is appended as 44 33
                // 22 11.
                for (int i = 0; i < 4; i++) {
                    accessor.ConstantBuffer1.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
                }
            }
        }
    }
    EXPECT_EQ(TranslateAndValidate(accessor, std::get<1>(GetParam())), "");
}

INSTANTIATE_TEST_SUITE_P(Programs, ModuleTest,
                         ::testing::Combine(::testing::Values("cs_loops", "cs_brx", "cs_call", "cs_predicates",
                                                              "cs_ldc_local", "cs_global_atomics", "cs_shared_mem"),
                                            ::testing::Bool()));

// Shapes the program files do not have: a pop reached from two pushes, continue loops, a
// conditional exit, kills, calls, and every memory size and kind.
TEST(ModuleTest, CraftedFlowControlAndMemoryShapesTranslateToValidModules) {
    // In the branching helpers the first argument is the instruction's own index in its list and
    // the second the index of its target. In the first program Ssy(1, 7) stands at index 1 and
    // resumes at 7, while Ssy(3, 10) resumes at 10, and both paths meet at the Sync at index 6.
    // Inserting an instruction therefore means renumbering what follows.
    const std::vector<std::vector<Word>> programs = {
        {Guarded(Bra(0, 3), 0), Ssy(1, 7), Bra(2, 5), Ssy(3, 10), Bra(4, 5), Mov32i(1, 5), Guarded(Sync(), 1),
         Mov32i(2, 1), Stg(2, 4, 0, B32, true), Exit(), Mov32i(2, 2), Exit()},
        {Mov32i(1, 0), Mov32i(2, 0), Pbk(2, 12), IsetpGe(0, 1, 6), Guarded(Brk(), 0), Pcnt(5, 10),
         TogglePredicate(1, 1), Guarded(Cont(), 1), Iadd32i(2, 2, 1), Cont(), Iadd32i(1, 1, 1), Bra(11, 3),
         Stg(2, 4, 0, B32, false), Exit()},
        {Mov32i(4, 3), Cal(1, 6), Stg(6, 8, 0, B32, true), ExitIf(10), Exit(), Exit(), Iadd32i(6, 4, 10),
         Guarded(Ret(), 0), Iadd32i(6, 6, 100), Ret()},
        {Ldl(8, 1, 0, U8), Ldl(9, 1, 2, S16), Ldl(12, 1, 0, B128), Stl(8, 1, 3, U8), Stl(9, 1, 2, S16),
         Stl(12, 1, 0x10, B64), Lds(8, 2, 1, S8), Lds(9, 2, 0, U16), Lds(12, 2, 0x20, B128), Sts(12, 2, 0x40, B128),
         Atoms(16, 2, 8, 4, 0, 2), Atoms(17, 2, 8, 5, 1, 1), Stg(8, 4, 0, B128, true), Exit()},
        {Ldc(8, 1, 6, 3, U8), Ldc(9, 1, -2, 3, S16), Ldc(10, 1, 0x10, 3, B64), Ldg(12, 4, 1, S8, true),
         Ldg(13, 4, 2, U16, false), Ldg(16, 4, 0x10, B128, true), Stg(12, 4, 0x20, U8, true),
         Stg(13, 4, 0x22, S16, true), Atom(20, 4, 8, 0xFFFFC, 1, 1, true), Red(8, 4, 0x10, 0, 6, true),
         Stg(16, 4, 0x30, B128, true), Exit()},
    };
    for (std::size_t i = 0; i < programs.size(); i++) {
        SCOPED_TRACE(i);
        MaxwellCode code;
        for (const Word& word : programs[i]) {
            code.Add(word);
        }
        TestKit::FakeGpuAccessor accessor;
        accessor.Code = code.Build();
        accessor.ComputeSharedMemorySize = 256;
        // Programs 0, 2 and 4 are translated in debug mode, 1 and 3 without it.
        EXPECT_EQ(TranslateAndValidate(accessor, i % 2 == 0), "");
    }
}

// Byte and half-word shared stores reach the generator only through the pass that turns them
// into compare-and-swap loops on words.
TEST(ModuleTest, SmallSharedStoresTranslateToValidModules) {
    MaxwellCode code;
    // Offsets 1, 2 and 7 put the values at different places in a word: counted from a word-aligned
    // r2, byte 1 and the upper half of word 0, and byte 3 of word 1.
    for (const Word& word : {Sts(8, 2, 1, U8), Sts(9, 2, 2, S16), Sts(10, 2, 7, S8), Exit()}) {
        code.Add(word);
    }
    TestKit::FakeGpuAccessor accessor;
    accessor.Code = code.Build();
    EXPECT_EQ(TranslateAndValidate(accessor, false), "");
}

} // namespace
