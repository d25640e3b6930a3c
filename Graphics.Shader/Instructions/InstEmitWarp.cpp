#include "Graphics.Shader/Instructions/InstEmitters.h"

#include "Graphics.Shader/Decoders/InstFormats.h"
#include "Graphics.Shader/IGpuAccessor.h"
#include "Graphics.Shader/Instructions/InstEmitAluHelper.h"
#include "Graphics.Shader/Instructions/InstEmitHelper.h"
#include "Graphics.Shader/Instructions/Operands.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/Translation/EmitterContext.h"
#include "Graphics.Shader/Translation/EmitterContextInsts.h"

#include <cstdint>
#include <utility>

namespace Shader::Instructions {

using Decoders::VoteMode;
using IR::IoVariable;
using IR::Operand;
using IR::OperandHelper;
using IR::StorageKind;
using Translation::EmitterContext;
using Insts = Translation::EmitterContextInsts;

namespace {

// Workers of the warp emitters.
// The vote of pred across the warp, or null for a mode that no member names.
IR::Operand* EmitVote(Translation::EmitterContext& context, Decoders::VoteMode voteOp, IR::Operand* pred);
// The 32-bit ballot mask of the warp that the current thread belongs to.
IR::Operand* EmitBallot(Translation::EmitterContext& context, IR::Operand* pred);

constexpr int RegisterZero = 255;

} // namespace

void Fswzadd(EmitterContext& context) {
    Decoders::InstFswzadd op = context.GetOp<Decoders::InstFswzadd>();

    Operand* srcA = Reg(op.Ra());
    Operand* srcB = Reg(op.Rb());
    // The selectors are read by the code generators; the mask travels as it is encoded.
    Operand* result = Insts::FPSwizzleAdd(context, srcA, srcB, op.SwizzleMask());
    Insts::Copy(context, Reg(op.Rd()), result);

    // The flags test the destination register, so a write to RZ tests the constant 0.
    InstEmitAluHelper::SetFPZnFlags(context, Reg(op.Rd()), op.WriteCC());
}

void Shfl(EmitterContext& context) {
    Decoders::InstShfl op = context.GetOp<Decoders::InstShfl>();

    Operand* srcA = Reg(op.Ra());
    Operand* srcB = op.BFix() ? Const(op.ImmB()) : Reg(op.Rb());
    // Bits 0-4 are the clamp and bits 8-12 the segment mask; the shuffle helpers split them.
    Operand* srcC = op.CFix() ? Const(op.ImmC()) : Reg(op.Rc());

    std::pair<Operand*, Operand*> result;
    switch (op.ShflMode()) {
    case 0:
        result = Insts::Shuffle(context, srcA, srcB, srcC);
        break;
    case 1:
        result = Insts::ShuffleUp(context, srcA, srcB, srcC);
        break;
    case 2:
        result = Insts::ShuffleDown(context, srcA, srcB, srcC);
        break;
    default:
        result = Insts::ShuffleXor(context, srcA, srcB, srcC);
        break;
    }

    Insts::Copy(context, Reg(op.Rd()), result.first);
    Insts::Copy(context, Pred(op.Pd()), result.second);
}

void Vote(EmitterContext& context) {
    Decoders::InstVote op = context.GetOp<Decoders::InstVote>();

    Operand* pred = InstEmitHelper::GetPredicate(context, op.SrcPred(), op.SrcPredInv());
    Operand* result = EmitVote(context, op.VoteMode(), pred);
    // The ballot is written whatever the mode, and taken before Pd is written: Pd may be the
    // predicate both read.
    Operand* ballot = op.Rd() != RegisterZero ? EmitBallot(context, pred) : nullptr;

    if (result != nullptr) {
        Insts::Copy(context, Pred(op.Pd()), result);
    } else {
        context.GpuAccessor().Log("Invalid vote operation: " + Decoders::ToString(op.VoteMode()) + ".");
    }

    if (ballot != nullptr) {
        Insts::Copy(context, Reg(op.Rd()), ballot);
    }
}

namespace {

Operand* EmitVote(EmitterContext& context, VoteMode voteOp, Operand* pred) {
    const std::int32_t subgroupSize = context.GpuAccessor().QueryHostSubgroupSize();

    if (subgroupSize <= 32) {
        switch (voteOp) {
        case VoteMode::All:
            return Insts::VoteAll(context, pred);
        case VoteMode::Any:
            return Insts::VoteAny(context, pred);
        case VoteMode::Eq:
            return Insts::VoteAllEqual(context, pred);
        }
        return nullptr;
    }

    // A host subgroup spans several warps: the host's votes would mix them, so each warp votes on
    // its own word of the ballot instead.
    Operand* ballot = EmitBallot(context, pred);
    auto allTrue = [&]() {
        Operand* activeLanes = EmitBallot(context, Const(-1));
        return Insts::ICompareEqual(context, ballot, activeLanes);
    };

    switch (voteOp) {
    case VoteMode::All:
        return allTrue();
    case VoteMode::Any:
        return Insts::ICompareNotEqual(context, ballot, Const(0));
    case VoteMode::Eq: {
        Operand* all = allTrue();
        Operand* none = Insts::ICompareEqual(context, ballot, Const(0));
        return Insts::BitwiseOr(context, all, none);
    }
    }
    return nullptr;
}

Operand* EmitBallot(EmitterContext& context, Operand* pred) {
    const std::int32_t subgroupSize = context.GpuAccessor().QueryHostSubgroupSize();

    if (subgroupSize <= 32) {
        return Insts::Ballot(context, pred, 0);
    }

    if (subgroupSize == 64) {
        Operand* laneId = Insts::Load(context, StorageKind::Input, IoVariable::SubgroupLaneId);
        Operand* low = Insts::Ballot(context, pred, 0);
        Operand* high = Insts::Ballot(context, pred, 1);
        // Lanes 32 to 63 of the host subgroup are the second warp: they see the high word.
        Operand* upper = Insts::BitwiseAnd(context, laneId, Const(32));
        return Insts::ConditionalSelect(context, upper, high, low);
    }

    Operand* laneId = Insts::Load(context, StorageKind::Input, IoVariable::SubgroupLaneId);
    Operand* word = Insts::ShiftRightU32(context, laneId, Const(5));
    Operand* result = Insts::Ballot(context, pred, 0);
    for (std::int32_t i = 1; i < 4; i++) {
        Operand* isWord = Insts::ICompareEqual(context, word, Const(i));
        Operand* ballot = Insts::Ballot(context, pred, i);
        result = Insts::ConditionalSelect(context, isWord, ballot, result);
    }
    return result;
}

} // namespace

} // namespace Shader::Instructions
