#include "Graphics.Shader/Instructions/InstEmit.h"

#include "Graphics.Shader/Decoders/InstDmnmxC.h"
#include "Graphics.Shader/Decoders/InstDmnmxI.h"
#include "Graphics.Shader/Decoders/InstDmnmxR.h"
#include "Graphics.Shader/Decoders/InstFmnmxC.h"
#include "Graphics.Shader/Decoders/InstFmnmxI.h"
#include "Graphics.Shader/Decoders/InstFmnmxR.h"
#include "Graphics.Shader/Instructions/InstEmitAluHelper.h"
#include "Graphics.Shader/Instructions/InstEmitHelper.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Graphics.Shader/Translation/EmitterContext.h"
#include "Graphics.Shader/Translation/EmitterContextInsts.h"

#include <cstdint>

namespace Shader::Instructions {

using IR::Instruction;
using IR::Operand;
using IR::OperandHelper;
using IR::RegisterType;
using Translation::EmitterContext;
using Insts = Translation::EmitterContextInsts;

namespace {

Operand* Reg(std::int32_t index) {
    return OperandHelper::Register(index, RegisterType::Gpr);
}

Operand* Const(std::int32_t value) {
    return OperandHelper::Constant(value);
}

Operand* Cbuf(std::int32_t slot, std::int32_t offset) {
    return OperandHelper::ConstantBuffer(slot, offset);
}

Operand* FloatImm20(std::int32_t imm20) {
    return Const(static_cast<std::int32_t>(static_cast<std::uint32_t>(imm20) << 12));
}

Operand* DoubleReg(EmitterContext& context, std::int32_t r) {
    Operand* low = Reg(r);
    Operand* high = Reg(r | 1);
    return Insts::PackDouble2x32(context, low, high);
}

Operand* DoubleImm20(EmitterContext& context, std::int32_t imm20) {
    Operand* low = Const(0);
    Operand* high = FloatImm20(imm20);
    return Insts::PackDouble2x32(context, low, high);
}

Operand* DoubleCbuf(EmitterContext& context, std::int32_t slot, std::int32_t offset) {
    Operand* low = Cbuf(slot, offset);
    Operand* high = Cbuf(slot, offset + 1);
    return Insts::PackDouble2x32(context, low, high);
}

Operand* AbsNeg(EmitterContext& context, Operand* value, bool absolute, bool negate, Instruction fpType) {
    if (absolute) {
        value = Insts::FPAbsolute(context, value, fpType);
    }
    if (negate) {
        value = Insts::FPNegate(context, value, fpType);
    }
    return value;
}

// The minimum while the predicate holds, the maximum otherwise. FMNMX and DMNMX differ only in
// the precision and in writing one register or a pair.
template <typename Op> void EmitMinMax(EmitterContext& context, const Op& op, Operand* a, Operand* b, bool isFP64) {
    Instruction fpType = isFP64 ? Instruction::FP64 : Instruction::FP32;
    Operand* pred = InstEmitHelper::GetPredicate(context, op.SrcPred(), op.SrcPredInv());
    a = AbsNeg(context, a, op.AbsA(), op.NegA(), fpType);
    b = AbsNeg(context, b, op.AbsB(), op.NegB(), fpType);
    Operand* minimum = Insts::FPMinimum(context, a, b, fpType);
    Operand* maximum = Insts::FPMaximum(context, a, b, fpType);
    Operand* res = Insts::ConditionalSelect(context, pred, minimum, maximum);
    InstEmitHelper::SetDest(context, res, op.Rd(), isFP64);
    InstEmitAluHelper::SetFPZnFlags(context, res, op.WriteCC(), fpType);
}

} // namespace

void InstEmit::FmnmxR(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstFmnmxR>();
    Operand* a = Reg(op.Ra());
    Operand* b = Reg(op.Rb());
    EmitMinMax(context, op, a, b, false);
}

void InstEmit::FmnmxI(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstFmnmxI>();
    Operand* a = Reg(op.Ra());
    Operand* b = FloatImm20(op.Imm20());
    EmitMinMax(context, op, a, b, false);
}

void InstEmit::FmnmxC(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstFmnmxC>();
    Operand* a = Reg(op.Ra());
    Operand* b = Cbuf(op.CbufSlot(), op.CbufOffset());
    EmitMinMax(context, op, a, b, false);
}

void InstEmit::DmnmxR(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstDmnmxR>();
    Operand* a = DoubleReg(context, op.Ra());
    Operand* b = DoubleReg(context, op.Rb());
    EmitMinMax(context, op, a, b, true);
}

void InstEmit::DmnmxI(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstDmnmxI>();
    Operand* a = DoubleReg(context, op.Ra());
    Operand* b = DoubleImm20(context, op.Imm20());
    EmitMinMax(context, op, a, b, true);
}

void InstEmit::DmnmxC(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstDmnmxC>();
    Operand* a = DoubleReg(context, op.Ra());
    Operand* b = DoubleCbuf(context, op.CbufSlot(), op.CbufOffset());
    EmitMinMax(context, op, a, b, true);
}

} // namespace Shader::Instructions
