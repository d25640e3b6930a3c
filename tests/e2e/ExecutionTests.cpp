// Maxwell compute programs translated by the morvane tool and run on the CPU Vulkan device. Each
// program runs with its inputs loaded from buffers (known only at run time) and, in folded runs,
// with the inputs of one thread as immediates that the optimizer can fold; both in debug mode and
// without it. Every run must give the words of the program's C++ reference.
#include "Programs.h"
#include "TestKit/SpirvValidator.h"
#include "runner/VulkanCompute.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

namespace E2e {
namespace {

struct RunParam {
    std::string Program;
    int FoldThread = -1; // -1: inputs from buffers
    bool Debug = true;
};

std::string RunText(const RunParam& run) {
    return run.Program + (run.FoldThread < 0 ? "_runtime" : "_folded" + std::to_string(run.FoldThread)) +
           (run.Debug ? "_debug" : "_nodebug");
}

// Keeps the test list readable: gtest prints parameters it cannot show as their bytes.
void PrintTo(const RunParam& run, std::ostream* out) {
    *out << RunText(run);
}

const std::vector<ProgramEntry>& AllPrograms() {
    static const std::vector<ProgramEntry> programs = [] {
        std::vector<ProgramEntry> all = LibraryPrograms();
        for (ProgramEntry& entry : WrittenPrograms()) {
            all.push_back(std::move(entry));
        }
        return all;
    }();
    return programs;
}

const ProgramEntry& EntryNamed(const std::string& name) {
    for (const ProgramEntry& entry : AllPrograms()) {
        if (entry.Name == name) {
            return entry;
        }
    }
    throw std::runtime_error("no program " + name);
}

std::vector<RunParam> AllRuns() {
    std::vector<RunParam> runs;
    for (const ProgramEntry& entry : AllPrograms()) {
        for (bool debug : {true, false}) {
            runs.push_back({entry.Name, -1, debug});
            for (std::uint32_t thread : entry.FoldThreads) {
                runs.push_back({entry.Name, static_cast<int>(thread), debug});
            }
        }
    }
    return runs;
}

std::string RunName(const ::testing::TestParamInfo<RunParam>& info) {
    return RunText(info.param);
}

// The device is made once per process; a machine without one fails every run with its reason.
void RequireDevice() {
    VulkanCompute::Get();
}

class ExecutionTest : public ::testing::TestWithParam<RunParam> {};

TEST_P(ExecutionTest, GivesTheReferenceWords) {
    const RunParam& run = GetParam();
    ProgramCase program = EntryNamed(run.Program).Build();
    if (run.FoldThread >= 0) {
        program = program.Folded(static_cast<std::uint32_t>(run.FoldThread));
    }
    nlohmann::json job = program.Job;
    job["debug"] = run.Debug;

    Translation translation = ShaderExecution::Translate(program.Code(), job);
    ASSERT_EQ(TestKit::SpirvValidator::Validate(translation.Module), "");
    RequireDevice();
    const Expectation expected = ExpectedOn(program, DriverFaults::OfDevice());
    std::vector<StorageBuffer> actual = ShaderExecution::Run(translation, program.Input);
    EXPECT_EQ(CompareBuffers(program, actual, expected), "")
        << program.Name << " on " << VulkanCompute::Get().DeviceName();
    std::cout << expected.UnjudgedList();
    if (expected.JudgedWords() == 0) {
        GTEST_SKIP() << "nothing left to judge on this driver: " << expected.UnjudgedList();
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, ExecutionTest, ::testing::ValuesIn(AllRuns()), RunName);

// Every descriptor the bounded index can pick is a storage buffer of its own in the result file,
// listed with the constant-buffer word its address comes from, beside the buffers read at fixed
// offsets, which come first; nothing is left out.
TEST(BufferArrayTest, ListsEveryBufferTheIndexCanPick) {
    ProgramCase program = EntryNamed("cs_buffer_array").Build();
    for (bool debug : {true, false}) {
        nlohmann::json job = program.Job;
        job["debug"] = debug;
        Translation translation = ShaderExecution::Translate(program.Code(), job);
        EXPECT_EQ(translation.Resources.at("notes"), nlohmann::json::array()) << debug;
        std::vector<std::string> listed;
        for (const nlohmann::json& sbuf : translation.Resources.at("sbufs")) {
            listed.push_back(std::to_string(sbuf.at("cb_slot").get<int>()) + ":" +
                             std::to_string(sbuf.at("cb_offset").get<int>()));
        }
        std::vector<std::string> expected{"0:288", "0:304", "0:272"};
        for (std::uint32_t j = 1; j < 14; j++) {
            expected.push_back("0:" + std::to_string(0x130 + 16 * j));
        }
        EXPECT_EQ(listed, expected) << debug;
    }
}

// The references of the edge programs give the words the hardware gave for the same
// instructions and inputs.
TEST(EdgeReferenceTest, GivesTheHardwareWords) {
    struct Case {
        const char* Program;
        std::uint32_t Word;
        std::uint32_t Expected;
    };
    const Case cases[] = {
        // bfe.u32 R2, R4, R1 with position 32, length 16: 0.
        {"cs_bitfield_edges", 0, 0},
        // bfi R8, R4, R1, R6 with position 32: the base.
        {"cs_bitfield_edges", 1, 0x19F9144Eu},
        // F2I.S32.F32.TRUNC of NaN, +inf, 2^31 and 3e9.
        {"cs_convert_edges", 0, 0},
        {"cs_convert_edges", 32, 0x7FFFFFFFu},
        {"cs_convert_edges", 64, 0x7FFFFFFFu},
        {"cs_convert_edges", 96, 0x7FFFFFFFu},
        // F2I.S32.F64.TRUNC of NaN and +inf.
        {"cs_convert_edges", 2, 0},
        {"cs_convert_edges", 34, 0x7FFFFFFFu},
        // F2I.S64.F32 and F2I.S64.F64 of -3.4e18 (as a float).
        {"cs_convert_edges", 128 + 4, 0},
        {"cs_convert_edges", 128 + 5, 0xD0D0C600u},
        {"cs_convert_edges", 128 + 8, 0},
        {"cs_convert_edges", 128 + 9, 0xD0D0C600u},
        // I2F.F64.S64 and I2F.F32.S64 of 2^53 + 1: 2^53.
        {"cs_convert_edges", 14, 0},
        {"cs_convert_edges", 15, 0x43400000u},
        {"cs_convert_edges", 12, 0x5A000000u},
    };
    for (const Case& c : cases) {
        ProgramCase program = EntryNamed(c.Program).Build();
        std::vector<StorageBuffer> expected = program.Expected();
        EXPECT_EQ(WordsOf(expected, "dst").at(c.Word), c.Expected) << c.Program << " word " << c.Word;
    }
    // bfe.u32 R2, R4, R1 with position 16, length 33: thread 1's value shifted right by 16.
    ProgramCase bitfields = EntryNamed("cs_bitfield_edges").Build();
    std::vector<StorageBuffer> expected = bitfields.Expected();
    EXPECT_EQ(WordsOf(expected, "dst").at(8), bitfields.Buffer("src").Words.at(4) >> 16);
}

// The references are written independently of the fixture files; where a file records expected
// words, both must agree, so that a slip in either shows here rather than as a driver failure.
class ReferenceTest : public ::testing::TestWithParam<std::string> {};

TEST_P(ReferenceTest, AgreesWithTheRecordedResults) {
    ProgramCase program = EntryNamed(GetParam()).Build();
    std::ifstream file(DataFolder() + program.Name + ".expect.json");
    const nlohmann::json expect = nlohmann::json::parse(file);
    std::vector<StorageBuffer> reference = program.Expected();
    std::vector<StorageBuffer> recorded = program.Input.StorageBuffers;
    for (const nlohmann::json& sbuf : expect["storage_buffers"]) {
        const std::string name = sbuf["name"].get<std::string>();
        std::vector<std::uint32_t>& words = WordsOf(recorded, name);
        words = sbuf["expected"].get<std::vector<std::uint32_t>>();
    }
    EXPECT_EQ(CompareBuffers(program, reference, recorded), "");
}

std::vector<std::string> RecordedPrograms() {
    std::vector<std::string> names;
    for (const ProgramEntry& entry : LibraryPrograms()) {
        names.push_back(entry.Name);
    }
    return names;
}

INSTANTIATE_TEST_SUITE_P(Programs, ReferenceTest, ::testing::ValuesIn(RecordedPrograms()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace
} // namespace E2e
