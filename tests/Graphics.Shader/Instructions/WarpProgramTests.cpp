#include "FlowMemoryHarness.h"

#include "Graphics.Shader/IntermediateRepresentation/Instruction.h"
#include "Graphics.Shader/IntermediateRepresentation/IoVariable.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Graphics.Shader/IntermediateRepresentation/Register.h"
#include "TestKit/IrInterpreter.h"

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

// Runs straight-line emitted code for all lanes of one host subgroup in lock step, as a warp
// runs it: each operation reads its sources in every lane before any lane writes. A host
// subgroup of 64 or 128 lanes holds two or four warps of 32. Shuffles keep to their warp with
// the hardware's lane, clamp and segment rules; votes and ballots see the whole host subgroup.
class WarpMachine {
public:
    WarpMachine(std::int32_t subgroupSize, std::int32_t localSize)
        : lanes_(subgroupSize < 32 ? 32 : subgroupSize), localSize_(localSize) {}

    std::map<std::pair<std::int32_t, std::int32_t>, std::uint32_t> ConstantBuffers;
    std::map<std::uint64_t, std::uint32_t> Global;

    void Run(const std::vector<Operation*>& operations, std::int32_t firstThread) {
        state_.assign(static_cast<std::size_t>(lanes_), Lane{});
        firstThread_ = firstThread;
        std::vector<std::vector<std::uint32_t>> sources(static_cast<std::size_t>(lanes_));
        for (Operation* operation : operations) {
            const Instruction inst = operation->Inst();
            if (inst == Instruction::MarkLabel || inst == Instruction::Comment) {
                continue;
            }
            if (inst == Instruction::Return) {
                return;
            }
            for (std::int32_t lane = 0; lane < lanes_; lane++) {
                std::vector<std::uint32_t>& values = sources[static_cast<std::size_t>(lane)];
                values.clear();
                for (std::int32_t i = 0; i < operation->SourcesCount(); i++) {
                    values.push_back(Read(lane, operation->GetSource(i)));
                }
            }
            Execute(*operation, sources);
        }
    }

private:
    struct Lane {
        std::unordered_map<std::int32_t, std::uint32_t> Registers;
        std::unordered_map<const Operand*, std::uint32_t> Locals;
    };

    std::uint32_t Read(std::int32_t lane, const Operand* operand) const {
        const Lane& state = state_[static_cast<std::size_t>(lane)];
        switch (operand->Type()) {
        case OperandType::Constant:
            return static_cast<std::uint32_t>(operand->Value());
        case OperandType::ConstantBuffer: {
            auto it = ConstantBuffers.find({operand->GetCbufSlot(), operand->GetCbufOffset()});
            return it == ConstantBuffers.end() ? 0u : it->second;
        }
        case OperandType::Register: {
            auto it = state.Registers.find(operand->Value());
            return it == state.Registers.end() ? 0u : it->second;
        }
        case OperandType::LocalVariable: {
            auto it = state.Locals.find(operand);
            if (it == state.Locals.end()) {
                throw std::logic_error("read of an unassigned local");
            }
            return it->second;
        }
        default:
            throw std::logic_error("operand kind not modelled");
        }
    }

    void Write(std::int32_t lane, const Operand* operand, std::uint32_t value) {
        Lane& state = state_[static_cast<std::size_t>(lane)];
        if (operand->Type() == OperandType::Register) {
            state.Registers[operand->Value()] = value;
        } else if (operand->Type() == OperandType::LocalVariable) {
            state.Locals[operand] = value;
        } else if (operand->Type() != OperandType::Constant) {
            throw std::logic_error("write to an operand kind not modelled");
        }
    }

    std::uint32_t LoadInput(std::int32_t lane, const std::vector<std::uint32_t>& s) const {
        const std::int32_t thread = firstThread_ + lane;
        const auto word = s.size() > 1 ? static_cast<std::int32_t>(s[1]) : 0;
        switch (static_cast<IoVariable>(s[0])) {
        case IoVariable::ThreadId:
            return word == 0 ? static_cast<std::uint32_t>(thread % localSize_) : 0u;
        case IoVariable::CtaId:
            return word == 0 ? static_cast<std::uint32_t>(thread / localSize_) : 0u;
        case IoVariable::SubgroupLaneId:
            return static_cast<std::uint32_t>(lane);
        case IoVariable::SubgroupLtMask: {
            // Word `word` of the mask of the lanes below this one.
            const std::int32_t below = lane - 32 * word;
            if (below <= 0) {
                return 0;
            }
            return below >= 32 ? ~0u : (1u << below) - 1;
        }
        default:
            throw std::logic_error("input not modelled");
        }
    }

    void Execute(const Operation& operation, const std::vector<std::vector<std::uint32_t>>& sources) {
        const Instruction inst = operation.Inst();
        switch (inst) {
        case Instruction::Shuffle:
        case Instruction::ShuffleUp:
        case Instruction::ShuffleDown:
        case Instruction::ShuffleXor:
            for (std::int32_t lane = 0; lane < lanes_; lane++) {
                const std::vector<std::uint32_t>& s = sources[static_cast<std::size_t>(lane)];
                const std::int32_t warpLane = lane & 31;
                const auto b = static_cast<std::int32_t>(s[1] & 31);
                const auto clamp = static_cast<std::int32_t>(s[2] & 31);
                const auto segment = static_cast<std::int32_t>((s[2] >> 8) & 31);
                const std::int32_t minLane = warpLane & segment;
                const std::int32_t maxLane = minLane | (clamp & ~segment);
                std::int32_t source = warpLane;
                bool valid = false;
                if (inst == Instruction::Shuffle) {
                    source = minLane | (b & ~segment);
                    valid = source <= maxLane;
                } else if (inst == Instruction::ShuffleUp) {
                    source = warpLane - b;
                    valid = source >= maxLane;
                } else if (inst == Instruction::ShuffleDown) {
                    source = warpLane + b;
                    valid = source <= maxLane;
                } else {
                    source = warpLane ^ b;
                    valid = source <= maxLane;
                }
                if (!valid) {
                    source = warpLane;
                }
                const std::int32_t from = (lane & ~31) + source;
                Write(lane, operation.GetDest(0), sources[static_cast<std::size_t>(from)][0]);
                Write(lane, operation.GetDest(1), valid ? ~0u : 0u);
            }
            return;
        case Instruction::Ballot:
        case Instruction::VoteAll:
        case Instruction::VoteAny:
        case Instruction::VoteAllEqual: {
            std::vector<bool> bits;
            for (const std::vector<std::uint32_t>& s : sources) {
                bits.push_back(s[0] != 0);
            }
            const bool all = std::find(bits.begin(), bits.end(), false) == bits.end();
            const bool any = std::find(bits.begin(), bits.end(), true) != bits.end();
            for (std::int32_t lane = 0; lane < lanes_; lane++) {
                std::uint32_t value = 0;
                if (inst == Instruction::Ballot) {
                    for (std::int32_t i = 0; i < 32; i++) {
                        const std::int32_t other = operation.Index() * 32 + i;
                        if (other < lanes_ && bits[static_cast<std::size_t>(other)]) {
                            value |= 1u << i;
                        }
                    }
                } else if (inst == Instruction::VoteAll) {
                    value = all ? ~0u : 0u;
                } else if (inst == Instruction::VoteAny) {
                    value = any ? ~0u : 0u;
                } else {
                    value = all || !any ? ~0u : 0u;
                }
                Write(lane, operation.GetDest(0), value);
            }
            return;
        }
        default:
            break;
        }

        for (std::int32_t lane = 0; lane < lanes_; lane++) {
            const std::vector<std::uint32_t>& s = sources[static_cast<std::size_t>(lane)];
            if (inst == Instruction::Load && operation.StorageKind() == StorageKind::Input) {
                Write(lane, operation.GetDest(0), LoadInput(lane, s));
            } else if (inst == Instruction::Load && operation.StorageKind() == StorageKind::GlobalMemory) {
                Write(lane, operation.GetDest(0), Global[s[0] | (std::uint64_t{s[1]} << 32)]);
            } else if (inst == Instruction::Store && operation.StorageKind() == StorageKind::GlobalMemory) {
                Global[s[0] | (std::uint64_t{s[1]} << 32)] = s[2];
            } else if (inst == Instruction::Copy) {
                Write(lane, operation.GetDest(0), s[0]);
            } else {
                Write(lane, operation.GetDest(0), TestKit::IrInterpreter::Compute(inst, s));
            }
        }
    }

    std::int32_t lanes_;
    std::int32_t localSize_;
    std::int32_t firstThread_ = 0;
    std::vector<Lane> state_;
};

class WarpProgramTest : public ::testing::TestWithParam<std::int32_t> {};

// cs_warp: shuffles of every mode with their validity, votes, a ballot and lane masks, for every
// thread of its dispatch, against the recorded results.
TEST_P(WarpProgramTest, EveryLaneStoresTheRecordedResults) {
    std::ifstream code(DataFolder + "cs_warp.bin", std::ios::binary);
    std::ifstream expectation(DataFolder + "cs_warp.expect.json");
    const nlohmann::json json = nlohmann::json::parse(expectation);

    FlowMemoryTest::Program program;
    program.Accessor.HostSubgroupSize = GetParam();
    program.Accessor.LocalSize = {json["local_size"][0].get<std::int32_t>(), 1, 1};
    program.EmitImage(
        std::vector<std::uint8_t>(std::istreambuf_iterator<char>(code), std::istreambuf_iterator<char>()));
    ASSERT_EQ(program.Accessor.LogLines, std::vector<std::string>{});

    const std::int32_t localSize = json["local_size"][0].get<std::int32_t>();
    const std::int32_t threads = localSize * json["dispatch"][0].get<std::int32_t>();
    WarpMachine machine(GetParam(), localSize);
    for (const auto& buffer : json["constant_buffers"]) {
        const auto words = buffer["words"].get<std::vector<std::uint32_t>>();
        for (std::size_t i = 0; i < words.size(); i++) {
            machine.ConstantBuffers[{buffer["slot"].get<std::int32_t>(), static_cast<std::int32_t>(i)}] = words[i];
        }
    }
    for (const auto& buffer : json["storage_buffers"]) {
        const std::uint64_t base = std::stoull(buffer["base_address"].get<std::string>(), nullptr, 16);
        const auto words = buffer["initial"].get<std::vector<std::uint32_t>>();
        for (std::size_t i = 0; i < words.size(); i++) {
            machine.Global[base + 4 * i] = words[i];
        }
    }

    const std::int32_t subgroup = GetParam() < 32 ? 32 : GetParam();
    for (std::int32_t first = 0; first < threads; first += subgroup) {
        machine.Run(program.Operations(), first);
    }

    for (const auto& buffer : json["storage_buffers"]) {
        SCOPED_TRACE(buffer["name"].get<std::string>());
        const std::uint64_t base = std::stoull(buffer["base_address"].get<std::string>(), nullptr, 16);
        const auto words = buffer["expected"].get<std::vector<std::uint32_t>>();
        for (std::size_t i = 0; i < words.size(); i++) {
            ASSERT_EQ(machine.Global[base + 4 * i], words[i]) << "word " << i;
        }
    }
}

// A warp-sized host, and hosts whose subgroups hold two and four warps.
INSTANTIATE_TEST_SUITE_P(HostSubgroups, WarpProgramTest, ::testing::Values(32, 64, 128));

} // namespace
