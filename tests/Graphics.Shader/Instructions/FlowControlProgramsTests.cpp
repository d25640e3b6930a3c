/*
 * Runs compute programs on the IR that the translator emits for them and compares the storage
 * buffers with recorded results. A JSON file supplies the sizes, constant buffers and buffer
 * contents; the translator's share has to be set before the image is emitted, and a missing
 * emitter ends the test before anything runs. Invocations of a workgroup are stepped from barrier
 * to barrier, with one global and one shared memory handed from machine to machine. One test
 * rewrites a program to force another lowering of the indirect branch, and the last checks the
 * barrier stepping on IR built by hand.
 */
#include "FlowMemoryHarness.h"

#include "Common/Arena.h"
#include "Graphics.Shader/IntermediateRepresentation/IoVariable.h"
#include "Graphics.Shader/IntermediateRepresentation/IrArena.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace FlowMemoryTest;
using Shader::IR::IoVariable;

// The expected results of a compute program from tests/data/maxwell: constant buffers, and
// storage buffers at fake 64-bit addresses with their words before and after the dispatch.
struct Buffer {
    std::string Name;
    std::uint64_t Base = 0;
    std::vector<std::uint32_t> Initial;
    // Compared word by word with the memory read back, which has as many words as Initial, so this
    // list must not be longer.
    std::vector<std::uint32_t> Expected;
};

struct Expectation {
    // Invocations per workgroup along x, y and z; Dispatch below counts workgroups in the same
    // order. A local size of {4, 2, 1} and a dispatch of {2, 1, 1} make 16 invocations.
    std::array<std::uint32_t, 3> Local{};
    std::array<std::uint32_t, 3> Dispatch{};
    std::int32_t SharedBytes = 0;
    std::vector<std::pair<std::int32_t, std::vector<std::uint32_t>>> ConstantBuffers;
    std::vector<Buffer> Buffers;
};

std::string DataPath(const std::string& name) {
    return std::string(MORVANE_TEST_DATA) + "/maxwell/" + name;
}

std::vector<std::uint8_t> ReadBytes(const std::string& name) {
    std::ifstream file(DataPath(name), std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

Expectation ReadExpectation(const std::string& program) {
    std::ifstream file(DataPath(program + ".expect.json"));
    // The stream doesn't report a missing file; parse then throws, which fails the test.
    nlohmann::json json = nlohmann::json::parse(file);
    Expectation e;
    for (int i = 0; i < 3; i++) {
        e.Local[static_cast<std::size_t>(i)] = json["local_size"][static_cast<std::size_t>(i)].get<std::uint32_t>();
        e.Dispatch[static_cast<std::size_t>(i)] = json["dispatch"][static_cast<std::size_t>(i)].get<std::uint32_t>();
    }
    e.SharedBytes = json.value("shared_bytes", 0);
    // An absent list counts as empty: operator[] adds a null for it, and a null has nothing to
    // iterate.
    for (const auto& buffer : json["constant_buffers"]) {
        e.ConstantBuffers.emplace_back(buffer["slot"].get<std::int32_t>(),
                                       buffer["words"].get<std::vector<std::uint32_t>>());
    }
    for (const auto& buffer : json["storage_buffers"]) {
        Buffer b;
        b.Name = buffer["name"].get<std::string>();
        // The address is a hexadecimal string, with or without 0x; stoull throws if it holds no
        // digits.
        b.Base = std::stoull(buffer["base_address"].get<std::string>(), nullptr, 16);
        b.Initial = buffer["initial"].get<std::vector<std::uint32_t>>();
        b.Expected = buffer["expected"].get<std::vector<std::uint32_t>>();
        e.Buffers.push_back(std::move(b));
    }
    return e;
}

// The job's answers: local size, shared memory size and constant buffer 1 (jump tables).
void Configure(Program& program, const Expectation& e) {
    program.Accessor.LocalSize = {static_cast<std::int32_t>(e.Local[0]), static_cast<std::int32_t>(e.Local[1]),
                                  static_cast<std::int32_t>(e.Local[2])};
    program.Accessor.ComputeSharedMemorySize = e.SharedBytes;
    // Only slot 1 is handed over, cut into bytes with the lowest first: 0x00000090 becomes 90 00
    // 00 00. Dispatch gives the machines all slots as words.
    for (const auto& [slot, words] : e.ConstantBuffers) {
        if (slot == 1) {
            for (std::uint32_t word : words) {
                for (int i = 0; i < 4; i++) {
                    program.Accessor.ConstantBuffer1.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
                }
            }
        }
    }
}

// The log line of an instruction of the program that has no emitter; empty when every one has.
std::string MissingEmitter(const Program& program) {
    // Depends on the wording of the log message, so both have to change together. The lines are
    // logged while the image is emitted, so this is asked afterwards.
    for (const std::string& line : program.Accessor.LogLines) {
        if (line.find("is not implemented") != std::string::npos) {
            return line;
        }
    }
    return "";
}

// Runs every invocation of the dispatch on the emitted IR, the invocations of a workgroup in step
// from barrier to barrier, and returns the storage buffers' words afterwards.
std::vector<std::vector<std::uint32_t>> Dispatch(Program& program, const Expectation& e) {
    // Holds the global memory between turns and runs no code itself. It outlives the workgroups,
    // so a later one sees what an earlier one wrote.
    Machine memory;
    for (const Buffer& buffer : e.Buffers) {
        for (std::size_t i = 0; i < buffer.Initial.size(); i++) {
            memory.SetGlobalWord(buffer.Base + 4 * i, buffer.Initial[i]);
        }
    }
    for (std::uint32_t ctaZ = 0; ctaZ < e.Dispatch[2]; ctaZ++) {
        for (std::uint32_t ctaY = 0; ctaY < e.Dispatch[1]; ctaY++) {
            for (std::uint32_t ctaX = 0; ctaX < e.Dispatch[0]; ctaX++) {
                // Created anew for each workgroup, since shared memory isn't visible across
                // workgroups.
                std::map<Machine::Address, std::uint32_t> shared;
                std::vector<Machine> invocations;
                for (std::uint32_t z = 0; z < e.Local[2]; z++) {
                    for (std::uint32_t y = 0; y < e.Local[1]; y++) {
                        for (std::uint32_t x = 0; x < e.Local[0]; x++) {
                            // The reference is good only until the next emplace_back, which may
                            // move the machines, so all set-up is finished within this iteration.
                            Machine& m = invocations.emplace_back();
                            m.PauseAtBarriers = true;
                            const std::uint32_t thread[] = {x, y, z};
                            const std::uint32_t cta[] = {ctaX, ctaY, ctaZ};
                            for (std::uint32_t c = 0; c < 3; c++) {
                                m.Inputs[{static_cast<std::uint32_t>(IoVariable::ThreadId), c}] = thread[c];
                                m.Inputs[{static_cast<std::uint32_t>(IoVariable::CtaId), c}] = cta[c];
                            }
                            for (const auto& [slot, words] : e.ConstantBuffers) {
                                for (std::size_t i = 0; i < words.size(); i++) {
                                    m.ConstantBuffers[{slot, static_cast<std::int32_t>(i)}] = words[i];
                                }
                            }
                        }
                    }
                }
                // Every invocation runs to its next barrier (or its end) before any goes on.
                std::vector<bool> done(invocations.size(), false);
                // The first round starts the machines and later ones resume them. With one barrier
                // in the program, round one stops there, round two reaches the end, and round
                // three finds nothing left to run and leaves the loop.
                for (bool first = true;; first = false) {
                    bool any = false;
                    for (std::size_t i = 0; i < invocations.size(); i++) {
                        if (done[i]) {
                            continue;
                        }
                        Machine& m = invocations[i];
                        // Lends the common memories to this machine for its turn; swapping the
                        // maps avoids copying them. The same two swaps after the run take them
                        // back with the new writes, so neither pair may be left out.
                        std::swap(m.Global, memory.Global);
                        std::swap(m.Shared, shared);
                        if (first) {
                            program.Run(m);
                        } else {
                            program.Resume(m);
                        }
                        std::swap(m.Global, memory.Global);
                        std::swap(m.Shared, shared);
                        // A machine that isn't paused has reached its end and must not be resumed.
                        done[i] = !m.Paused();
                        any = true;
                    }
                    if (!any) {
                        break;
                    }
                }
            }
        }
    }

    std::vector<std::vector<std::uint32_t>> results;
    // Reads back as many words as were initialized, in the order of e.Buffers, which ExpectResults
    // relies on.
    for (const Buffer& buffer : e.Buffers) {
        std::vector<std::uint32_t>& words = results.emplace_back();
        for (std::size_t i = 0; i < buffer.Initial.size(); i++) {
            words.push_back(memory.GlobalWord(buffer.Base + 4 * i));
        }
    }
    return results;
}

void ExpectResults(const std::vector<std::vector<std::uint32_t>>& results, const Expectation& e) {
    // An ASSERT in a helper returns from the helper alone; here it keeps the loop from indexing
    // past the results.
    ASSERT_EQ(results.size(), e.Buffers.size());
    for (std::size_t b = 0; b < e.Buffers.size(); b++) {
        const std::vector<std::uint32_t>& expected = e.Buffers[b].Expected;
        std::size_t mismatches = 0;
        // Stops at eight mismatches per buffer, so that a program that is wrong throughout doesn't
        // flood the log.
        for (std::size_t i = 0; i < expected.size() && mismatches < 8; i++) {
            if (results[b][i] != expected[i]) {
                ADD_FAILURE() << e.Buffers[b].Name << "[" << i << "] is " << results[b][i] << ", expected "
                              << expected[i];
                mismatches++;
            }
        }
    }
}

class ProgramRunTest : public ::testing::TestWithParam<std::tuple<const char*, bool>> {};

TEST_P(ProgramRunTest, EveryInvocationWritesTheExpectedWords) {
    const std::string name = std::get<0>(GetParam());
    const Expectation e = ReadExpectation(name);
    Program program;
    program.DebugMode = std::get<1>(GetParam());
    Configure(program, e);
    program.EmitImage(ReadBytes(name + ".bin"));
    // Checked before the run, so that an unimplemented instruction is named instead of showing up
    // as wrong words.
    ASSERT_EQ(MissingEmitter(program), "");
    ExpectResults(Dispatch(program, e), e);
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramRunTest,
                         ::testing::Combine(::testing::Values("cs_loops", "cs_brx", "cs_call", "cs_predicates",
                                                              "cs_ldc_local", "cs_global_atomics", "cs_shared_mem"),
                                            ::testing::Bool()));

// cs_brx's cases each end in a branch to the join; with the first case's branch replaced by a NOP
// it runs into the second case, which then has two predecessors: the BRX becomes a compare
// ladder instead of a chain of entry tests, and the first case's results become the second's.
TEST(ProgramRunTest, IndirectBranchLadderMatchesTheChain) {
    const Expectation chainExpectation = ReadExpectation("cs_brx");
    std::vector<std::uint8_t> image = ReadBytes("cs_brx.bin");
    const std::uint64_t nop = 0x50B0000000070F00ull;
    const std::size_t at = 0x90;
    // The instruction word is little-endian, so byte 7 is its top byte, where the opcode is. The
    // check catches a program file whose layout has moved, in which the NOP would replace
    // something else.
    ASSERT_EQ(image[at + 7], 0xE2); // the BRA of case 0
    for (int i = 0; i < 8; i++) {
        image[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(nop >> (8 * i));
    }

    for (bool ladder : {false, true}) {
        SCOPED_TRACE(ladder ? "ladder" : "chain");
        Program program;
        Configure(program, chainExpectation);
        program.EmitImage(ladder ? image : ReadBytes("cs_brx.bin"));
        // Chain: entry tests at the three lower targets, each falling through to the next; ladder:
        // compares with the three higher targets, highest first, then a branch to the lowest.
        std::vector<std::string> tests;
        for (const std::string& line : program.Lines()) {
            for (const char* target : {"0x88", "0x98", "0xB0", "0xC8"}) {
                if (line.find("CompareEqual") != std::string::npos && line.ends_with(std::string(", ") + target)) {
                    tests.push_back(target);
                }
            }
        }
        // Four targets take three compares, as the last one needs none: the chain leaves out 0xC8
        // and the ladder 0x88.
        EXPECT_EQ(tests, ladder ? (std::vector<std::string>{"0xC8", "0xB0", "0x98"})
                                : (std::vector<std::string>{"0x88", "0x98", "0xB0"}));
        Expectation e = chainExpectation;
        if (ladder) {
            const Buffer& src = e.Buffers[0];
            Buffer& dst = e.Buffers[1];
            for (std::size_t gid = 0; gid < 128; gid++) {
                const std::uint32_t v = src.Initial[gid];
                // The case number is the low three bits of the input, capped at 3: 7 gives 3 and 8
                // gives 0. With its branch gone, case 0 runs on into case 1, so its inputs now end
                // as v * 3: 8 gives 24. Other inputs keep the recorded result.
                if (std::min(v & 7u, 3u) == 0) {
                    dst.Expected[gid] = v * 3;
                }
            }
        }
        ASSERT_EQ(MissingEmitter(program), "");
        ExpectResults(Dispatch(program, e), e);
    }
}

} // namespace

namespace {

using Shader::IR::Instruction;
using Shader::IR::IrArena;
using Shader::IR::Operand;
using Shader::IR::OperandHelper;
using Shader::IR::Operation;
using Shader::IR::StorageKind;

// The workgroup stepping that cs_shared_mem relies on: an invocation stops at a barrier and goes
// on from there, while the memory it wrote before is seen by the others.
TEST(ProgramRunTest, InvocationsStopAtBarriersAndResumeAfterThem) {
    Common::Arena arena;
    // The operands and operations below come from this arena, so it has to stay alive until the
    // last Resume.
    IrArena::Scope scope(arena);
    Operand* tid = OperandHelper::Local();
    Operand* other = OperandHelper::Local();
    Operand* seen = OperandHelper::Local();
    auto c = [](std::int32_t value) { return OperandHelper::Constant(value); };
    // Each invocation writes its id to the word numbered by its id, waits, then reads its
    // partner's word: id XOR 1 turns 0 into 1 and 1 into 0.
    const std::vector<std::vector<Operation*>> code = {{
        IrArena::New<Operation>(
            Instruction::Load, StorageKind::Input, tid,
            std::initializer_list<Operand*>{c(static_cast<std::int32_t>(IoVariable::ThreadId)), c(0)}),
        IrArena::New<Operation>(Instruction::Store, StorageKind::SharedMemory, nullptr,
                                std::initializer_list<Operand*>{c(0), tid, tid}),
        IrArena::New<Operation>(Instruction::Barrier, nullptr, std::initializer_list<Operand*>{}),
        IrArena::New<Operation>(Instruction::BitwiseExclusiveOr, other, std::initializer_list<Operand*>{tid, c(1)}),
        IrArena::New<Operation>(Instruction::Load, StorageKind::SharedMemory, seen,
                                std::initializer_list<Operand*>{c(0), other}),
        IrArena::New<Operation>(Instruction::Copy, OperandHelper::Register(1, Shader::IR::RegisterType::Gpr),
                                std::initializer_list<Operand*>{seen}),
    }};
    std::map<Machine::Address, std::uint32_t> shared;
    Machine invocations[2];
    for (std::uint32_t i = 0; i < 2; i++) {
        Machine& m = invocations[i];
        m.PauseAtBarriers = true;
        m.Inputs[{static_cast<std::uint32_t>(IoVariable::ThreadId), 0}] = i;
        // A marker in the machine's own map, at the address it will read after the barrier. The
        // swap moves it out of the way; if the machine read its own map and not the common one,
        // register 1 would end as 0xBAD.
        m.Shared[{0, i ^ 1}] = 0xBAD;
        std::swap(m.Shared, shared);
        m.Run(code);
        std::swap(m.Shared, shared);
        EXPECT_TRUE(m.Paused());
        EXPECT_EQ(m.Gpr[1], 0u);
    }
    // This has to be a second loop, because invocation 0 needs the word that invocation 1 writes
    // in the first.
    for (std::uint32_t i = 0; i < 2; i++) {
        Machine& m = invocations[i];
        std::swap(m.Shared, shared);
        m.Resume(code);
        std::swap(m.Shared, shared);
        EXPECT_FALSE(m.Paused());
        EXPECT_EQ(m.Gpr[1], i ^ 1);
    }
}

} // namespace
