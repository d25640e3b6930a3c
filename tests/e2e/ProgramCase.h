#pragma once

#include "TestKit/DoubleRounding.h"
#include "runner/DriverFaults.h"
#include "runner/ShaderExecution.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace E2e {

// A load of per-thread input words: thread gid reads Count words from word gid * Stride of the
// named buffer into FirstRegister and up. The folded form of a program replaces it by immediates.
struct InputLoad {
    std::size_t Instruction = 0; // index among the instructions, scheduling words not counted
    int FirstRegister = 0;
    int Count = 1;
    std::string Buffer;
    std::uint32_t Stride = 1;
};

// Buffers compared as binary32 values within a tolerance instead of bit for bit.
struct Tolerance {
    std::uint32_t Ulp = 0;
    double Absolute = 0.0;
};

// One Maxwell compute program with its inputs and a reference written in plain C++.
struct ProgramCase {
    std::string Name;
    std::vector<std::uint64_t> Instructions;       // the code without scheduling words
    nlohmann::json Job = nlohmann::json::object(); // job keys besides "code", "stage" and "debug"
    std::array<std::uint32_t, 3> LocalSize{1, 1, 1};
    DispatchInput Input;
    std::vector<InputLoad> Loads;
    // Computes every storage buffer's final words; `buffers` holds the initial ones on entry.
    std::function<void(const ProgramCase& program, std::vector<StorageBuffer>& buffers)> Reference;
    std::map<std::string, Tolerance> Tolerances;

    std::uint32_t Threads() const;
    const StorageBuffer& Buffer(const std::string& name) const;
    std::vector<std::uint8_t> Code() const;
    // The reference's words, with doubles rounded to integral values by the given model.
    std::vector<StorageBuffer>
    Expected(TestKit::DoubleRounding::Model rounding = TestKit::DoubleRounding::Model::Exact) const;

    // The same program with the inputs of thread `thread` as immediates (MOV32I at the start, the
    // loads replaced by NOPs), so that the translator can fold them; every thread's slice of the
    // input buffers then holds those values, which keeps the reference right.
    ProgramCase Folded(std::uint32_t thread) const;
};

// Words from the code of a compute program file (little-endian 64-bit words, a scheduling word
// before every three instructions): the instructions only.
std::vector<std::uint64_t> InstructionsOf(const std::vector<std::uint8_t>& code);

// A word whose expected value depends on a fault of the driver: the run does not judge it.
struct UnjudgedWord {
    std::size_t Buffer = 0; // index among the storage buffers
    std::size_t Word = 0;
    DriverFaults::Fault Fault = DriverFaults::Fault::DoubleRounding;
};

// What the words after a run are judged against on a driver with known faults.
struct Expectation {
    std::vector<StorageBuffer> Buffers;
    std::vector<UnjudgedWord> Unjudged;

    std::size_t JudgedWords() const;
    // One line per fault naming the words left out ("dst[387] (0x80000000)"), or "" when none is.
    std::string UnjudgedList() const;
};

// The reference of the program, leaving out exactly the words that come out otherwise when the
// reference is computed as each fault of the driver computes (so a program whose reference does
// not touch what a fault breaks is judged whole).
Expectation ExpectedOn(const ProgramCase& program, const DriverFaults& faults);

// Compares the buffers after a run with the expected ones; returns a readable list of the first
// differences, empty when everything matches.
std::string CompareBuffers(const ProgramCase& program, const std::vector<StorageBuffer>& actual,
                           const std::vector<StorageBuffer>& expected);
// The same, leaving out the words the expectation does not judge.
std::string CompareBuffers(const ProgramCase& program, const std::vector<StorageBuffer>& actual,
                           const Expectation& expected);

// Encoding helpers shared by the test programs.
namespace Words {
constexpr std::uint64_t Nop = 0x50B0000000070F00ull;
constexpr std::uint64_t Mov32i(int rd, std::uint32_t value) {
    return 0x010000000007F000ull | (static_cast<std::uint64_t>(value) << 20) | static_cast<std::uint64_t>(rd & 0xFF);
}
} // namespace Words

} // namespace E2e
