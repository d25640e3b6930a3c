// The test kit's handling of known faults of the Vulkan driver: the model of a driver's faulty
// double rounding, the names the environment may force, and a comparison that leaves out exactly
// the words a fault changes and still fails on any other wrong word. None of it needs a device.
#include "Programs.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace E2e {
namespace {

using TestKit::DoubleRounding;

TEST(DoubleRoundingTest, ModelsWhatTheFaultyDriverGave) {
    struct Case {
        double Value;
        double Exact;
        double Driver; // as lavapipe without AVX-512 rounded it
    };
    const Case cases[] = {
        {1.5, 2.0, 1.0},
        {-1.5, -2.0, -1.0},
        {0.5, 0.0, 0.0},
        {-0.5, -0.0, 0.0},
        {-0.3, -0.0, 0.0},
        {2.5, 2.0, 2.0},
        {3.5, 4.0, 3.0},
        {-3.5, -4.0, -3.0},
        {-7.25, -7.0, -7.0},
        {0.50000001, 1.0, 0.0},
        {32767.5, 32768.0, 32767.0},
        {65535.5, 65536.0, 65535.0},
        {16777215.5, 16777216.0, 16777215.0},
        {2147483647.5, 2147483648.0, 2147483647.5},
        {1073741824.5, 1073741824.0, 1073741824.5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::bit_cast<std::uint64_t>(DoubleRounding::ToIntegral(c.Value, DoubleRounding::Model::Exact)),
                  std::bit_cast<std::uint64_t>(c.Exact))
            << c.Value;
        EXPECT_EQ(
            std::bit_cast<std::uint64_t>(DoubleRounding::ToIntegral(c.Value, DoubleRounding::Model::BiasedTruncation)),
            std::bit_cast<std::uint64_t>(c.Driver))
            << c.Value;
    }
    {
        const DoubleRounding::Scope scope(DoubleRounding::Model::BiasedTruncation);
        EXPECT_EQ(DoubleRounding::ToIntegral(1.5), 1.0);
    }
    EXPECT_EQ(DoubleRounding::ToIntegral(1.5), 2.0);
}

TEST(DriverFaultsTest, ReadsTheNamesTheEnvironmentForces) {
    EXPECT_TRUE(DriverFaults::Parse("").Empty());
    EXPECT_TRUE(DriverFaults::Parse(" ").Empty());
    EXPECT_TRUE(DriverFaults::Parse("double-rounding").Has(DriverFaults::Fault::DoubleRounding));
    EXPECT_EQ(DriverFaults::Parse(" double-rounding , double-rounding").Names(), "double-rounding");
    for (const char* names : {"double-rounding,float-rounding", "Double-Rounding", "double-rounding;",
                              "double-rounding,", ",double-rounding"}) {
        EXPECT_THROW(DriverFaults::Parse(names), std::runtime_error) << names;
    }
    try {
        DriverFaults::Parse("double-rounding,float-rounding");
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "\"float-rounding\" is no known driver fault (known: double-rounding)");
    }
}

ProgramCase ConvertEdges() {
    for (const ProgramEntry& entry : WrittenPrograms()) {
        if (entry.Name == "cs_convert_edges") {
            return entry.Build();
        }
    }
    throw std::runtime_error("no program cs_convert_edges");
}

// F2I.U32.F64 with round-to-nearest of 2147483647.5, 32767.5 and 65535.5 (threads 12, 20 and 22,
// word 3 of 32): the only words of the program whose reference hangs on the double rounding.
TEST(DriverFaultsTest, LeavesOutOnlyTheWordsTheFaultChanges) {
    const ProgramCase program = ConvertEdges();
    const Expectation faulty = ExpectedOn(program, {DriverFaults::Fault::DoubleRounding});
    std::vector<std::size_t> words;
    for (const UnjudgedWord& word : faulty.Unjudged) {
        EXPECT_EQ(faulty.Buffers.at(word.Buffer).Name, "dst");
        words.push_back(word.Word);
    }
    EXPECT_EQ(words, (std::vector<std::size_t>{387, 643, 707}));
    EXPECT_EQ(faulty.UnjudgedList(), "Not judged on this driver (double-rounding), 3 words: dst[387] (0x80000000) "
                                     "dst[643] (0x8000) dst[707] (0x10000)\n");
    EXPECT_EQ(faulty.Buffers.size(), program.Input.StorageBuffers.size());

    EXPECT_TRUE(ExpectedOn(program, {}).Unjudged.empty());
    EXPECT_TRUE(ExpectedOn(program.Folded(4), {DriverFaults::Fault::DoubleRounding}).Unjudged.empty());
}

TEST(DriverFaultsTest, AWrongWordTheFaultDoesNotChangeStillFails) {
    struct Case {
        bool Fault;
        std::size_t Word; // of dst, made wrong
        bool Fails;
    };
    const Case cases[] = {
        {true, 387, false}, // what the faulty driver gives there
        {true, 3, true},    // the same instruction, for NaN
        {true, 386, true},  // the same value, truncated
        {true, 388, true},  {false, 387, true},
    };
    const ProgramCase program = ConvertEdges();
    for (const Case& c : cases) {
        const DriverFaults faults = c.Fault ? DriverFaults{DriverFaults::Fault::DoubleRounding} : DriverFaults{};
        const Expectation expected = ExpectedOn(program, faults);
        std::vector<StorageBuffer> actual = expected.Buffers;
        WordsOf(actual, "dst").at(c.Word) -= 1;
        const std::string report = CompareBuffers(program, actual, expected);
        if (c.Fails) {
            EXPECT_NE(report.find("dst[" + std::to_string(c.Word) + "]"), std::string::npos)
                << c.Fault << " " << c.Word;
        } else {
            EXPECT_EQ(report, "") << c.Word;
        }
    }
}

} // namespace
} // namespace E2e
