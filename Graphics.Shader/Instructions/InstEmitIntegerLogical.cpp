#include "Graphics.Shader/Instructions/InstEmit.h"

#include "Graphics.Shader/Decoders/InstLop32i.h"
#include "Graphics.Shader/Decoders/InstLop3C.h"
#include "Graphics.Shader/Decoders/InstLop3I.h"
#include "Graphics.Shader/Decoders/InstLop3R.h"
#include "Graphics.Shader/Decoders/InstLopC.h"
#include "Graphics.Shader/Decoders/InstLopI.h"
#include "Graphics.Shader/Decoders/InstLopR.h"
#include "Graphics.Shader/Instructions/InstEmitAluHelper.h"
#include "Graphics.Shader/Instructions/Lop3Expression.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Graphics.Shader/Translation/EmitterContext.h"
#include "Graphics.Shader/Translation/EmitterContextInsts.h"

namespace Shader::Instructions {

using Decoders::LogicOp;
using Decoders::PredicateOp;
using IR::Operand;
using IR::OperandHelper;
using IR::RegisterType;
using Translation::EmitterContext;
using Insts = Translation::EmitterContextInsts;

namespace {

constexpr int NoPredicate = IR::Register::PredicateTrueIndex;

Operand* Reg(std::int32_t index) {
    return OperandHelper::Register(index, RegisterType::Gpr);
}

Operand* Cbuf(std::int32_t slot, std::int32_t offset) {
    return OperandHelper::ConstantBuffer(slot, offset);
}

// The 20-bit immediate of the integer forms, sign-extended from its bit 19.
Operand* Imm20(std::int32_t imm20) {
    std::int32_t value = static_cast<std::int32_t>(static_cast<std::uint32_t>(imm20) << 12) >> 12;
    return OperandHelper::Constant(value);
}

void EmitLop3(EmitterContext& context, Operand* srcA, Operand* srcB, Operand* srcC, int table, PredicateOp predOp,
              int pred, int rd, bool extended, bool writeCC) {
    Operand* res = Lop3Expression::GetFromTruthTable(context, srcA, srcB, srcC, table);
    InstEmit::EmitLopPredWrite(context, res, predOp, pred);
    Insts::Copy(context, Reg(rd), res);
    InstEmitAluHelper::SetZnFlags(context, res, writeCC, extended);
}

} // namespace

// LOP, LOP32I

void InstEmit::EmitLop(EmitterContext& context, LogicOp op, PredicateOp predOp, Operand* srcA, Operand* srcB, int rd,
                       int destPred, bool invertA, bool invertB, bool extended, bool writeCC) {
    Operand* a = srcA;
    Operand* b = srcB;
    if (invertA) {
        a = Insts::BitwiseNot(context, a);
    }
    if (invertB) {
        b = Insts::BitwiseNot(context, b);
    }

    Operand* res = nullptr;
    switch (op) {
    case LogicOp::And:
        res = Insts::BitwiseAnd(context, a, b);
        break;
    case LogicOp::Or:
        res = Insts::BitwiseOr(context, a, b);
        break;
    case LogicOp::Xor:
        res = Insts::BitwiseExclusiveOr(context, a, b);
        break;
    default:
        res = b;
        break;
    }

    EmitLopPredWrite(context, res, predOp, destPred);
    Insts::Copy(context, Reg(rd), res);
    InstEmitAluHelper::SetZnFlags(context, res, writeCC, extended);
}

void InstEmit::EmitLopPredWrite(EmitterContext& context, Operand* result, PredicateOp predOp, int pred) {
    if (pred == NoPredicate) {
        return;
    }
    Operand* value = nullptr;
    switch (predOp) {
    case PredicateOp::F:
        value = OperandHelper::Constant(0);
        break;
    case PredicateOp::T:
        value = OperandHelper::Constant(-1);
        break;
    case PredicateOp::Z:
        value = Insts::ICompareEqual(context, result, OperandHelper::Constant(0));
        break;
    default:
        value = Insts::ICompareNotEqual(context, result, OperandHelper::Constant(0));
        break;
    }
    Insts::Copy(context, OperandHelper::Register(pred, RegisterType::Predicate), value);
}

void InstEmit::LopR(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstLopR>();
    Operand* srcA = Reg(op.Ra());
    Operand* srcB = Reg(op.Rb());
    EmitLop(context, op.LogicOp(), op.PredicateOp(), srcA, srcB, op.Rd(), op.Pd(), op.NegA(), op.NegB(), op.X(),
            op.WriteCC());
}

void InstEmit::LopI(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstLopI>();
    Operand* srcA = Reg(op.Ra());
    Operand* srcB = Imm20(op.Imm20());
    EmitLop(context, op.LogicOp(), op.PredicateOp(), srcA, srcB, op.Rd(), op.Pd(), op.NegA(), op.NegB(), op.X(),
            op.WriteCC());
}

void InstEmit::LopC(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstLopC>();
    Operand* srcA = Reg(op.Ra());
    Operand* srcB = Cbuf(op.CbufSlot(), op.CbufOffset());
    EmitLop(context, op.LogicOp(), op.PredicateOp(), srcA, srcB, op.Rd(), op.Pd(), op.NegA(), op.NegB(), op.X(),
            op.WriteCC());
}

void InstEmit::Lop32i(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstLop32i>();
    Operand* srcA = Reg(op.Ra());
    Operand* srcB = OperandHelper::Constant(static_cast<std::int32_t>(op.Imm32()));
    EmitLop(context, op.LogicOp(), PredicateOp::F, srcA, srcB, op.Rd(), NoPredicate, op.NegA(), op.NegB(), op.X(),
            op.WriteCC());
}

// LOP3

void InstEmit::Lop3R(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstLop3R>();
    Operand* srcA = Reg(op.Ra());
    Operand* srcB = Reg(op.Rb());
    Operand* srcC = Reg(op.Rc());
    EmitLop3(context, srcA, srcB, srcC, op.Imm(), op.PredicateOp(), op.Pd(), op.Rd(), op.X(), op.WriteCC());
}

void InstEmit::Lop3I(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstLop3I>();
    Operand* srcA = Reg(op.Ra());
    Operand* srcB = Imm20(op.Imm20());
    Operand* srcC = Reg(op.Rc());
    EmitLop3(context, srcA, srcB, srcC, op.Imm(), PredicateOp::F, NoPredicate, op.Rd(), false, op.WriteCC());
}

void InstEmit::Lop3C(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstLop3C>();
    Operand* srcA = Reg(op.Ra());
    Operand* srcB = Cbuf(op.CbufSlot(), op.CbufOffset());
    Operand* srcC = Reg(op.Rc());
    EmitLop3(context, srcA, srcB, srcC, op.Imm(), PredicateOp::F, NoPredicate, op.Rd(), false, op.WriteCC());
}

} // namespace Shader::Instructions
