/*
 * Drives a set of lane machines through one operation list and works out for itself only the
 * results that depend on other lanes. Run first gathers the source values of every lane into
 * sources_; then Shuffle or Vote answers from that snapshot, or each lane executes the operation
 * over its own row. The snapshot must be complete before the first write, because a destination
 * may be the very register whose old value another lane still has to receive.
 */
#include "TestKit/IrWarp.h"

#include "Graphics.Shader/IntermediateRepresentation/Instruction.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandType.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"

#include <algorithm>

namespace TestKit {

using Shader::IR::Instruction;
using Shader::IR::Operand;
using Shader::IR::OperandType;
using Shader::IR::Operation;

namespace {

// Results aimed at a constant (the always-true predicate) go nowhere.
void Write(IrMachine& lane, const Operand* destination, std::uint64_t value) {
    if (destination != nullptr && destination->Type() != OperandType::Constant) {
        lane.Assign(destination, value);
    }
}

} // namespace

void IrWarp::Run(std::span<Operation* const> operations) {
    // Registers set on a lane before the run are lost here, so inputs have to come through
    // constant buffers or hooks, which this loop leaves alone.
    for (IrMachine& lane : Lanes) {
        lane.Start();
        lane.Gpr = {};
        lane.Predicates = {};
        lane.Flags = {};
        lane.written_.reset();
    }
    sources_.resize(Lanes.size());
    for (Operation* operation : operations) {
        const Instruction inst = operation->Inst();
        // Skipped before Step is called, so labels and comments do not count as steps of a lane.
        if (inst == Instruction::MarkLabel || inst == Instruction::Comment) {
            continue;
        }
        if (inst == Instruction::Return) {
            return;
        }
        for (std::size_t lane = 0; lane < Lanes.size(); lane++) {
            Lanes[lane].Step();
            std::vector<std::uint64_t>& values = sources_[lane];
            values.clear();
            for (std::int32_t i = 0; i < operation->SourcesCount(); i++) {
                values.push_back(Lanes[lane].ValueOf(operation->GetSource(i)));
            }
        }
        switch (inst) {
        case Instruction::Shuffle:
        case Instruction::ShuffleUp:
        case Instruction::ShuffleDown:
        case Instruction::ShuffleXor:
            Shuffle(*operation);
            break;
        case Instruction::Ballot:
        case Instruction::VoteAll:
        case Instruction::VoteAny:
        case Instruction::VoteAllEqual:
            Vote(*operation);
            break;
        default:
            for (std::size_t lane = 0; lane < Lanes.size(); lane++) {
                Lanes[lane].Execute(*operation, sources_[lane]);
            }
            break;
        }
    }
}

void IrWarp::Shuffle(const Operation& operation) {
    const Instruction inst = operation.Inst();
    for (std::size_t lane = 0; lane < Lanes.size(); lane++) {
        const std::vector<std::uint64_t>& s = sources_[lane];
        if (s.size() != 3) {
            throw IrMachine::Error("a warp shuffle takes value, lane and mask");
        }
        const auto warpLane = static_cast<std::int32_t>(lane & 31);
        const auto b = static_cast<std::int32_t>(s[1] & 31);
        const auto clamp = static_cast<std::int32_t>(s[2] & 31);
        const auto segment = static_cast<std::int32_t>((s[2] >> 8) & 31);
        // The segment bits of the lane number are fixed and the others may vary up to the clamp.
        // With mask 0x1C1F the clamp is 31 and the segment 28, so lane 5 gets minLane 4 and
        // maxLane 4 | 3 = 7. A plain shuffle asking for lane 2 then reads 4 | 2 = 6, while a
        // shuffle down by 3 reaches 8 and is invalid.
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
        // An invalid lane still writes a value, its own, and only the second destination tells the
        // two cases apart.
        if (!valid) {
            source = warpLane;
        }
        // Back from a lane within the warp to one within the whole set: lane 37 adds its source to
        // 32. If the last warp is only partly filled, a source past the width makes at() throw.
        const std::size_t from = (lane & ~std::size_t{31}) + static_cast<std::size_t>(source);
        Write(Lanes[lane], operation.GetDest(0), sources_.at(from)[0]);
        Write(Lanes[lane], operation.GetDest(1), valid ? 0xFFFFFFFFu : 0u);
    }
}

void IrWarp::Vote(const Operation& operation) {
    const Instruction inst = operation.Inst();
    std::vector<bool> bits;
    for (const std::vector<std::uint64_t>& s : sources_) {
        bits.push_back(static_cast<std::uint32_t>(s.at(0)) != 0);
    }
    const bool all = std::find(bits.begin(), bits.end(), false) == bits.end();
    const bool any = std::find(bits.begin(), bits.end(), true) != bits.end();
    for (std::size_t lane = 0; lane < Lanes.size(); lane++) {
        std::uint32_t value = 0;
        if (inst == Instruction::Ballot) {
            // Each ballot operation yields one word of the mask, chosen by its index: index 1
            // covers lanes 32 to 63. Lanes beyond the width leave their bits clear.
            for (std::int32_t i = 0; i < 32; i++) {
                const auto other = static_cast<std::size_t>(operation.Index() * 32 + i);
                if (other < bits.size() && bits[other]) {
                    value |= 1u << i;
                }
            }
        } else if (inst == Instruction::VoteAll) {
            value = all ? ~0u : 0u;
        } else if (inst == Instruction::VoteAny) {
            value = any ? ~0u : 0u;
        } else {
            // Equality is judged on zero against nonzero, so lanes holding 1 and 2 count as equal.
            value = all || !any ? ~0u : 0u;
        }
        Write(Lanes[lane], operation.GetDest(0), value);
    }
}

} // namespace TestKit
