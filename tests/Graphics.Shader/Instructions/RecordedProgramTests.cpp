// Whole Maxwell programs of the shared set with the results their dispatch stored on the
// hardware: their emitted IR runs for every invocation against those results, and their
// translations go to the validator.
#include "RecordedProgram.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

namespace {

using RecordedProgramTest::RecordedProgram;

// Whether a result word matches the expected one: bit for bit in integer buffers; by value in
// float buffers (zeros of either sign are equal, NaNs match NaNs), within the buffer's tolerance
// where it gives one.
bool Matches(std::uint32_t actual, std::uint32_t expected, const nlohmann::json& buffer) {
    if (actual == expected) {
        return true;
    }
    if (buffer["format"].get<std::string>() != "f32") {
        return false;
    }
    float a = std::bit_cast<float>(actual);
    float e = std::bit_cast<float>(expected);
    if (std::isnan(a) || std::isnan(e)) {
        return std::isnan(a) && std::isnan(e);
    }
    if (a == e) {
        return true;
    }
    const nlohmann::json& compare = buffer["compare"];
    if (compare["mode"].get<std::string>() != "f32_tol") {
        return false;
    }
    if (std::fabs(a - e) <= compare["abs"].get<double>()) {
        return true;
    }
    auto ordered = [](std::uint32_t bits) {
        return (bits & 0x80000000u) != 0 ? -static_cast<std::int64_t>(bits & 0x7FFFFFFFu)
                                         : static_cast<std::int64_t>(bits);
    };
    std::int64_t ulps = ordered(actual) - ordered(expected);
    return (ulps < 0 ? -ulps : ulps) <= compare["ulp"].get<std::int64_t>();
}

class RecordedProgramTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { ASSERT_FALSE(program.Accessor.Code.empty()); }

    RecordedProgram program{GetParam()};
};

TEST_P(RecordedProgramTest, EveryInvocationStoresTheRecordedResults) {
    RecordedProgram::Memory memory = program.RunEveryInvocation();

    for (const auto& buffer : program.Expect["storage_buffers"]) {
        if (!buffer["written"].get<bool>()) {
            continue;
        }
        std::uint64_t base = std::stoull(buffer["base_address"].get<std::string>(), nullptr, 16);
        const auto& expected = buffer["expected"];
        int mismatches = 0;
        for (std::size_t i = 0; i < expected.size() && mismatches < 10; i++) {
            std::uint32_t want = expected[i].get<std::uint32_t>();
            if (!Matches(memory[base + 4 * i], want, buffer)) {
                mismatches++;
                ADD_FAILURE() << buffer["name"].get<std::string>() << " word " << i << ": 0x" << std::hex
                              << memory[base + 4 * i] << ", expected 0x" << want;
            }
        }
    }
}

TEST_P(RecordedProgramTest, TranslatesToAValidModule) {
    RecordedProgram::ExpectValidModules(program.Accessor);
}

// The integer, floating-point, conversion, multi-function, double- and half-precision families.
INSTANTIATE_TEST_SUITE_P(Programs, RecordedProgramTest,
                         ::testing::Values("cs_int_arith", "cs_logic_shift", "cs_bitfield", "cs_float_arith",
                                           "cs_convert", "cs_mufu", "cs_double", "cs_half"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace
