#include "Graphics.Shader/Instructions/InstEmitters.h"

#include "Graphics.Shader/Decoders/InstFormats.h"
#include "Graphics.Shader/IGpuAccessor.h"
#include "Graphics.Shader/InputTopologyExtensions.h"
#include "Graphics.Shader/Instructions/InstEmit.h"
#include "Graphics.Shader/Instructions/InstEmitHelper.h"
#include "Graphics.Shader/Instructions/Operands.h"
#include "Graphics.Shader/IntermediateRepresentation/IoVariable.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Graphics.Shader/Translation/EmitterContext.h"
#include "Graphics.Shader/Translation/EmitterContextInsts.h"
#include "Graphics.Shader/Translation/ShaderDefinitions.h"

#include <cstdint>

namespace Shader::Instructions {

using Decoders::ByteSel;
using IR::IoVariable;
using IR::Operand;
using IR::OperandHelper;
using IR::RegisterType;
using IR::StorageKind;
using Translation::EmitterContext;
using Insts = Translation::EmitterContextInsts;

namespace {

// Workers of the move emitters.
// Bits 8 * byteSel + i of value into predicate i (flag i with ccpr) where mask bit i is set.
void EmitR2p(Translation::EmitterContext& context, IR::Operand* value, IR::Operand* mask, Decoders::ByteSel byteSel,
             bool ccpr);
// The reverse: the predicates (or flags) under the mask merged into byte byteSel of value.
void EmitP2r(Translation::EmitterContext& context, IR::Operand* value, IR::Operand* dest, IR::Operand* mask,
             Decoders::ByteSel byteSel, bool ccpr);
// The lane within a 32-thread warp, whatever the host's subgroup size.
// The 32-bit word of the host's subgroup mask that holds the current lane.
IR::Operand* EmitLoadSubgroupMask(Translation::EmitterContext& context, IR::IoVariable mask);

// Flag registers 0 to 3 with ccpr (Z, N, C, V), predicates 0 to 6 otherwise.
Operand* PredicateOrFlag(int index, bool ccpr) {
    return OperandHelper::Register(index, ccpr ? RegisterType::Flag : RegisterType::Predicate);
}

// The integer immediate: Imm20 sign-extended from its bit 19.
std::int32_t SignedImm20(int imm20) {
    std::uint32_t value = static_cast<std::uint32_t>(imm20) & 0xFFFFFu;
    return static_cast<std::int32_t>((value ^ 0x80000u) - 0x80000u);
}

void EmitSel(EmitterContext& context, int rd, int ra, Operand* srcB, int srcPred, bool srcPredInv) {
    Operand* pred = InstEmitHelper::GetPredicate(context, srcPred, srcPredInv);
    Operand* srcA = Reg(ra);
    Operand* result = Insts::ConditionalSelect(context, pred, srcA, srcB);
    Insts::Copy(context, Reg(rd), result);
}

// The subgroup size of the host: masks and lane ids beyond 32 lanes are narrowed to a warp.
std::int32_t HostSubgroupSize(EmitterContext& context) {
    return context.GpuAccessor().QueryHostSubgroupSize();
}

// A MOV writes only the lanes of each 2x2 quad that its lane mask names and leaves Rd as it was
// in the others: the compiler moves one lane's value at a time this way (a per-lane gradient
// loop). The quad lane is the subgroup lane's low two bits, in every stage, as the warp lane's are
// on the hardware; a fragment quad numbers them upper left, upper right, lower left, lower right.
void EmitMove(EmitterContext& context, int rd, Operand* source, int laneMask) {
    constexpr int EveryLane = 0xF;
    Operand* dest = Reg(rd);
    if (laneMask == EveryLane) {
        Insts::Copy(context, dest, source);
        return;
    }
    if (laneMask == 0 || dest->Type() == IR::OperandType::Constant) {
        return;
    }
    Operand* laneId = Insts::Load(context, StorageKind::Input, IoVariable::SubgroupLaneId);
    Operand* quadLane = Insts::BitwiseAnd(context, laneId, Const(3));
    Operand* laneBits = Insts::ShiftRightU32(context, Const(laneMask), quadLane);
    // An integer condition: bit 0 says whether this lane takes the source.
    Operand* takes = Insts::BitwiseAnd(context, laneBits, Const(1));
    Operand* result = Insts::ConditionalSelect(context, takes, source, Reg(rd));
    Insts::Copy(context, dest, result);
}

} // namespace

void MovR(EmitterContext& context) {
    Decoders::InstMovR op = context.GetOp<Decoders::InstMovR>();
    EmitMove(context, op.Rd(), Reg(op.Rb()), op.QuadLaneMask());
}

void MovI(EmitterContext& context) {
    Decoders::InstMovI op = context.GetOp<Decoders::InstMovI>();
    // MOV takes its immediate zero-extended, unlike the other integer instructions.
    EmitMove(context, op.Rd(), Const(op.Imm20()), op.QuadLaneMask());
}

void MovC(EmitterContext& context) {
    Decoders::InstMovC op = context.GetOp<Decoders::InstMovC>();
    EmitMove(context, op.Rd(), OperandHelper::ConstantBuffer(op.CbufSlot(), op.CbufOffset()), op.QuadLaneMask());
}

void Mov32i(EmitterContext& context) {
    Decoders::InstMov32i op = context.GetOp<Decoders::InstMov32i>();
    EmitMove(context, op.Rd(), Const(static_cast<std::int32_t>(op.Imm32())), op.QuadLaneMask());
}

void SelR(EmitterContext& context) {
    Decoders::InstSelR op = context.GetOp<Decoders::InstSelR>();
    EmitSel(context, op.Rd(), op.Ra(), Reg(op.Rb()), op.SrcPred(), op.SrcPredInv());
}

void SelI(EmitterContext& context) {
    Decoders::InstSelI op = context.GetOp<Decoders::InstSelI>();
    EmitSel(context, op.Rd(), op.Ra(), Const(SignedImm20(op.Imm20())), op.SrcPred(), op.SrcPredInv());
}

void SelC(EmitterContext& context) {
    Decoders::InstSelC op = context.GetOp<Decoders::InstSelC>();
    EmitSel(context, op.Rd(), op.Ra(), OperandHelper::ConstantBuffer(op.CbufSlot(), op.CbufOffset()), op.SrcPred(),
            op.SrcPredInv());
}

void R2pR(EmitterContext& context) {
    Decoders::InstR2pR op = context.GetOp<Decoders::InstR2pR>();
    Operand* value = Reg(op.Ra());
    Operand* mask = Reg(op.Rb());
    EmitR2p(context, value, mask, op.ByteSel(), op.Ccpr());
}

void R2pI(EmitterContext& context) {
    Decoders::InstR2pI op = context.GetOp<Decoders::InstR2pI>();
    Operand* value = Reg(op.Ra());
    Operand* mask = Const(SignedImm20(op.Imm20()));
    EmitR2p(context, value, mask, op.ByteSel(), op.Ccpr());
}

void R2pC(EmitterContext& context) {
    Decoders::InstR2pC op = context.GetOp<Decoders::InstR2pC>();
    Operand* value = Reg(op.Ra());
    Operand* mask = OperandHelper::ConstantBuffer(op.CbufSlot(), op.CbufOffset());
    EmitR2p(context, value, mask, op.ByteSel(), op.Ccpr());
}

void P2rR(EmitterContext& context) {
    Decoders::InstP2rR op = context.GetOp<Decoders::InstP2rR>();
    Operand* value = Reg(op.Ra());
    Operand* mask = Reg(op.Rb());
    EmitP2r(context, value, Reg(op.Rd()), mask, op.ByteSel(), op.Ccpr());
}

void P2rI(EmitterContext& context) {
    Decoders::InstP2rI op = context.GetOp<Decoders::InstP2rI>();
    Operand* value = Reg(op.Ra());
    Operand* mask = Const(op.Imm20());
    EmitP2r(context, value, Reg(op.Rd()), mask, op.ByteSel(), op.Ccpr());
}

void P2rC(EmitterContext& context) {
    Decoders::InstP2rC op = context.GetOp<Decoders::InstP2rC>();
    Operand* value = Reg(op.Ra());
    Operand* mask = OperandHelper::ConstantBuffer(op.CbufSlot(), op.CbufOffset());
    EmitP2r(context, value, Reg(op.Rd()), mask, op.ByteSel(), op.Ccpr());
}

namespace {

void EmitR2p(EmitterContext& context, Operand* value, Operand* mask, ByteSel byteSel, bool ccpr) {
    const int count = ccpr ? 4 : 7;
    const int shift = 8 * (static_cast<int>(byteSel) & 3);
    for (int i = 0; i < count; i++) {
        // One operand is both the kept value and the destination.
        Operand* target = PredicateOrFlag(i, ccpr);
        Operand* maskBit = Insts::BitwiseAnd(context, mask, Const(1 << i));
        Operand* selected = Insts::ICompareNotEqual(context, maskBit, Const(0));
        Operand* valueBit = Insts::BitwiseAnd(context, value, Const(static_cast<std::int32_t>(1u << (shift + i))));
        Operand* bit = Insts::ICompareNotEqual(context, valueBit, Const(0));
        Operand* result = Insts::ConditionalSelect(context, selected, bit, target);
        Insts::Copy(context, target, result);
    }
}

void EmitP2r(EmitterContext& context, Operand* value, Operand* dest, Operand* mask, ByteSel byteSel, bool ccpr) {
    const int count = ccpr ? 4 : 7;
    const int shift = 8 * (static_cast<int>(byteSel) & 3);
    Operand* byteMask = Insts::BitwiseAnd(context, mask, Const(0xFF));
    Operand* bits = Const(0);
    for (int i = 0; i < count; i++) {
        Operand* bit = Insts::ConditionalSelect(context, PredicateOrFlag(i, ccpr),
                                                Const(static_cast<std::int32_t>(1u << (i + shift))), Const(0));
        bits = Insts::BitwiseOr(context, bits, bit);
    }
    Operand* shiftedMask = Insts::ShiftLeft(context, byteMask, Const(shift));
    Operand* keepMask = Insts::BitwiseNot(context, shiftedMask);
    Operand* kept = Insts::BitwiseAnd(context, value, keepMask);
    Operand* inserted = Insts::BitwiseAnd(context, bits, shiftedMask);
    Operand* result = Insts::BitwiseOr(context, kept, inserted);
    Insts::Copy(context, dest, result);
}

} // namespace

void S2r(EmitterContext& context) {
    Decoders::InstS2r op = context.GetOp<Decoders::InstS2r>();
    const ShaderStage stage = context.Definitions().Stage();
    const int sReg = op.SReg();
    // Thread and workgroup ids number the threads of a compute dispatch; hosts give the other
    // stages' threads no such ids.
    if (stage != ShaderStage::Compute && ((sReg >= 32 && sReg <= 35) || (sReg >= 37 && sReg <= 39))) {
        InstEmit::LogLeftOut(context,
                             "the " + ToString(stage) + " stage has no thread or group ids; the register gets 0");
        Insts::Copy(context, Reg(op.Rd()), Const(0));
        return;
    }
    Operand* value = nullptr;
    switch (sReg) {
    case 0:
        value = InstEmit::LoadLaneId(context);
        break;
    case 17:
        // Stages that run one invocation per primitive or patch vertex have an invocation id;
        // in the others the only invocation is number 0.
        value = stage == ShaderStage::TessellationControl || stage == ShaderStage::Geometry
                    ? Insts::Load(context, StorageKind::Input, IoVariable::InvocationId)
                    : Const(0);
        break;
    case 18:
        value = Const(0x3F800000);
        break;
    case 19:
        value = stage == ShaderStage::Fragment ? Insts::Load(context, StorageKind::Input, IoVariable::ThreadKill)
                                               : Const(0);
        break;
    case 29:
        // Vertices of the input patch or primitive, in bits 16 and up.
        if (stage == ShaderStage::TessellationControl || stage == ShaderStage::TessellationEvaluation) {
            Operand* vertices = Insts::Load(context, StorageKind::Input, IoVariable::PatchVertices);
            value = Insts::ShiftLeft(context, vertices, Const(16));
        } else if (stage == ShaderStage::Vertex || stage == ShaderStage::Geometry) {
            std::int32_t count =
                InputTopologyExtensions::get_InputVertexCount(context.Definitions().get_InputTopology());
            value = Const(static_cast<std::int32_t>(static_cast<std::uint32_t>(count) << 16));
        } else {
            value = Const(0);
        }
        break;
    case 32: {
        Operand* x = Insts::Load(context, StorageKind::Input, IoVariable::ThreadId, Const(0));
        Operand* y = Insts::Load(context, StorageKind::Input, IoVariable::ThreadId, Const(1));
        Operand* z = Insts::Load(context, StorageKind::Input, IoVariable::ThreadId, Const(2));
        Operand* yShifted = Insts::ShiftLeft(context, y, Const(16));
        Operand* zShifted = Insts::ShiftLeft(context, z, Const(26));
        Operand* yz = Insts::BitwiseOr(context, yShifted, zShifted);
        value = Insts::BitwiseOr(context, x, yz);
        break;
    }
    case 33:
    case 34:
    case 35:
        value = Insts::Load(context, StorageKind::Input, IoVariable::ThreadId, Const(op.SReg() - 33));
        break;
    case 37:
    case 38:
    case 39:
        value = Insts::Load(context, StorageKind::Input, IoVariable::CtaId, Const(op.SReg() - 37));
        break;
    case 56:
        value = EmitLoadSubgroupMask(context, IoVariable::SubgroupEqMask);
        break;
    case 57:
        value = EmitLoadSubgroupMask(context, IoVariable::SubgroupLtMask);
        break;
    case 58:
        value = EmitLoadSubgroupMask(context, IoVariable::SubgroupLeMask);
        break;
    case 59:
        value = EmitLoadSubgroupMask(context, IoVariable::SubgroupGtMask);
        break;
    case 60:
        value = EmitLoadSubgroupMask(context, IoVariable::SubgroupGeMask);
        break;
    default:
        value = Const(0);
        break;
    }
    Insts::Copy(context, Reg(op.Rd()), value);
}

namespace {

Operand* EmitLoadSubgroupMask(EmitterContext& context, IoVariable mask) {
    const std::int32_t subgroupSize = HostSubgroupSize(context);
    if (subgroupSize <= 32) {
        return Insts::Load(context, StorageKind::Input, mask, Const(0));
    }
    if (subgroupSize == 64) {
        Operand* laneId = Insts::Load(context, StorageKind::Input, IoVariable::SubgroupLaneId);
        Operand* low = Insts::Load(context, StorageKind::Input, mask, Const(0));
        Operand* high = Insts::Load(context, StorageKind::Input, mask, Const(1));
        // An integer condition: lane & 32 is non-zero for the upper half.
        Operand* upper = Insts::BitwiseAnd(context, laneId, Const(32));
        return Insts::ConditionalSelect(context, upper, high, low);
    }
    Operand* laneId = Insts::Load(context, StorageKind::Input, IoVariable::SubgroupLaneId);
    Operand* word = Insts::ShiftRightU32(context, laneId, Const(5));
    Operand* result = Insts::Load(context, StorageKind::Input, mask, Const(0));
    for (int i = 1; i < 4; i++) {
        Operand* isWord = Insts::ICompareEqual(context, word, Const(i));
        Operand* maskWord = Insts::Load(context, StorageKind::Input, mask, Const(i));
        result = Insts::ConditionalSelect(context, isWord, maskWord, result);
    }
    return result;
}

} // namespace

Operand* InstEmit::LoadLaneId(EmitterContext& context) {
    if (HostSubgroupSize(context) <= 32) {
        return Insts::Load(context, StorageKind::Input, IoVariable::SubgroupLaneId);
    }
    Operand* laneId = Insts::Load(context, StorageKind::Input, IoVariable::SubgroupLaneId);
    return Insts::BitwiseAnd(context, laneId, Const(31));
}

} // namespace Shader::Instructions
