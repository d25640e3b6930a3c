/*
 * Runs a whole compute program on a simulated subgroup and compares the memory it leaves behind
 * with recorded words. The binary is first emitted as operations for the host subgroup size under
 * test; those operations then run once per subgroup, on lanes that share one map as global memory.
 * Hooks on each lane answer its loads and stores, and learn the position of the subgroup from a
 * variable that the dispatch loop advances. The same expected words serve for each host size, so
 * the results may not depend on it.
 */
#include "FlowMemoryHarness.h"

#include "Graphics.Shader/IntermediateRepresentation/Instruction.h"
#include "Graphics.Shader/IntermediateRepresentation/IoVariable.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Graphics.Shader/IntermediateRepresentation/Register.h"
#include "TestKit/IrMachine.h"
#include "TestKit/IrWarp.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

using Shader::IR::Instruction;
using Shader::IR::IoVariable;
using Shader::IR::Operand;
using Shader::IR::OperandType;
using Shader::IR::Operation;
using Shader::IR::StorageKind;

const std::string DataFolder = std::string(MORVANE_TEST_DATA) + "/maxwell/";

// What lane `lane` of the subgroup that starts at thread `firstThread` reads from an input.
std::uint32_t InputOf(TestKit::IrMachine::Values s, std::int32_t firstThread, std::int32_t lane,
                      std::int32_t localSize) {
    const std::int32_t thread = firstThread + lane;
    const auto word = s.size() > 1 ? static_cast<std::int32_t>(s[1]) : 0;
    switch (static_cast<IoVariable>(s[0])) {
    case IoVariable::ThreadId:
        // The local size is N by 1 by 1 and the dispatch is counted along x alone, so the other
        // components are 0. With a local size of 32, thread 70 is thread 6 of group 2.
        return word == 0 ? static_cast<std::uint32_t>(thread % localSize) : 0u;
    case IoVariable::CtaId:
        return word == 0 ? static_cast<std::uint32_t>(thread / localSize) : 0u;
    case IoVariable::SubgroupLaneId:
        return static_cast<std::uint32_t>(lane);
    case IoVariable::SubgroupLtMask: {
        // Word `word` of the mask of the lanes below this one.
        const std::int32_t below = lane - 32 * word;
        if (below <= 0) {
            return 0;
        }
        // Shifting a 32-bit value by 32 is undefined, hence the separate case for a full word.
        // Lane 40 gets all ones in word 0 and, with 40 - 32 = 8, 0xFF in word 1; word 2 gives -24
        // and so 0.
        return below >= 32 ? ~0u : (1u << below) - 1;
    }
    default:
        throw std::logic_error("input not modelled");
    }
}

class WarpProgramTest : public ::testing::TestWithParam<std::int32_t> {};

// cs_warp: shuffles of every mode with their validity, votes, a ballot and lane masks, for every
// thread of its dispatch, against the recorded results.
TEST_P(WarpProgramTest, EveryLaneStoresTheRecordedResults) {
    std::ifstream code(DataFolder + "cs_warp.bin", std::ios::binary);
    std::ifstream expectation(DataFolder + "cs_warp.expect.json");
    const nlohmann::json json = nlohmann::json::parse(expectation);

    FlowMemoryTest::Program program;
    // The subgroup size has to be set before EmitImage, because the emitted operations depend on
    // it: a vote, for one, takes more ballots on a host wider than 32 lanes.
    program.Accessor.HostSubgroupSize = GetParam();
    program.Accessor.LocalSize = {json["local_size"][0].get<std::int32_t>(), 1, 1};
    program.EmitImage(
        std::vector<std::uint8_t>(std::istreambuf_iterator<char>(code), std::istreambuf_iterator<char>()));
    ASSERT_EQ(program.Accessor.LogLines, std::vector<std::string>{});

    const std::int32_t localSize = json["local_size"][0].get<std::int32_t>();
    const std::int32_t threads = localSize * json["dispatch"][0].get<std::int32_t>();
    // A host subgroup of 64 or 128 lanes holds two or four warps of 32.
    const std::int32_t subgroup = GetParam() < 32 ? 32 : GetParam();
    TestKit::IrWarp warp(subgroup);
    // Keyed by byte address, one 32-bit word per entry. An address that was never written reads as
    // 0, since operator[] creates the entry.
    std::map<std::uint64_t, std::uint32_t> global;
    std::int32_t firstThread = 0;
    for (std::int32_t lane = 0; lane < subgroup; lane++) {
        TestKit::IrMachine& machine = warp.Lanes[static_cast<std::size_t>(lane)];
        for (const auto& buffer : json["constant_buffers"]) {
            const auto words = buffer["words"].get<std::vector<std::uint32_t>>();
            for (std::size_t i = 0; i < words.size(); i++) {
                machine.ConstantBuffers[{buffer["slot"].get<std::int32_t>(), static_cast<std::int32_t>(i)}] = words[i];
            }
        }
        // The lane is captured by value because the loop variable changes and then goes out of
        // scope; firstThread is captured by reference so that each run sees its own starting
        // thread.
        machine.LoadHook = [&, lane](const Operation& operation, TestKit::IrMachine::Values s) -> std::uint64_t {
            if (operation.StorageKind() == StorageKind::Input) {
                return InputOf(s, firstThread, lane, localSize);
            }
            if (operation.StorageKind() == StorageKind::GlobalMemory) {
                // The address arrives as two halves, low first: 0x10 and 0x1 give 0x100000010.
                return global[s[0] | (s[1] << 32)];
            }
            throw std::logic_error("load not modelled");
        };
        machine.StoreHook = [&](const Operation& operation, TestKit::IrMachine::Values s) {
            if (operation.StorageKind() != StorageKind::GlobalMemory) {
                throw std::logic_error("store not modelled");
            }
            global[s[0] | (s[1] << 32)] = static_cast<std::uint32_t>(s[2]);
        };
    }
    for (const auto& buffer : json["storage_buffers"]) {
        const std::uint64_t base = std::stoull(buffer["base_address"].get<std::string>(), nullptr, 16);
        const auto words = buffer["initial"].get<std::vector<std::uint32_t>>();
        for (std::size_t i = 0; i < words.size(); i++) {
            global[base + 4 * i] = words[i];
        }
    }

    // Memory is kept from one run to the next, so the check below sees the stores of the whole
    // dispatch. With 64 lanes the runs start at threads 0, 64, 128 and so on.
    for (firstThread = 0; firstThread < threads; firstThread += subgroup) {
        warp.Run(program.Operations());
    }

    for (const auto& buffer : json["storage_buffers"]) {
        SCOPED_TRACE(buffer["name"].get<std::string>());
        const std::uint64_t base = std::stoull(buffer["base_address"].get<std::string>(), nullptr, 16);
        const auto words = buffer["expected"].get<std::vector<std::uint32_t>>();
        for (std::size_t i = 0; i < words.size(); i++) {
            ASSERT_EQ(global[base + 4 * i], words[i]) << "word " << i;
        }
    }
}

// A warp-sized host, and hosts whose subgroups hold two and four warps.
INSTANTIATE_TEST_SUITE_P(HostSubgroups, WarpProgramTest, ::testing::Values(32, 64, 128));

} // namespace
