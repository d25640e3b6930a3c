#pragma once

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
    std::vector<StorageBuffer> Expected() const;

    // The same program with the inputs of thread `thread` as immediates (MOV32I at the start, the
    // loads replaced by NOPs), so that the translator can fold them; every thread's slice of the
    // input buffers then holds those values, which keeps the reference right.
    ProgramCase Folded(std::uint32_t thread) const;
};

// Words from the code of a compute program file (little-endian 64-bit words, a scheduling word
// before every three instructions): the instructions only.
std::vector<std::uint64_t> InstructionsOf(const std::vector<std::uint8_t>& code);

// Compares the buffers after a run with the expected ones; returns a readable list of the first
// differences, empty when everything matches.
std::string CompareBuffers(const ProgramCase& program, const std::vector<StorageBuffer>& actual,
                           const std::vector<StorageBuffer>& expected);

// Encoding helpers shared by the test programs.
namespace Words {
constexpr std::uint64_t Nop = 0x50B0000000070F00ull;
constexpr std::uint64_t Mov32i(int rd, std::uint32_t value) {
    return 0x010000000007F000ull | (static_cast<std::uint64_t>(value) << 20) | static_cast<std::uint64_t>(rd & 0xFF);
}
} // namespace Words

} // namespace E2e
