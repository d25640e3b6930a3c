/*
 * Emits IR for the single- and double-precision minimum/maximum instructions. Each handler decodes
 * its op and loads two sources in the matching precision, then EmitMinMax computes both results,
 * picks one by predicate and writes the destination and flags.
 */
#include "Graphics.Shader/Instructions/InstEmitters.h"

#include "Graphics.Shader/Decoders/InstFormats.h"
#include "Graphics.Shader/Instructions/InstEmitAluHelper.h"
#include "Graphics.Shader/Instructions/InstEmitHelper.h"
#include "Graphics.Shader/Instructions/Operands.h"
#include "Graphics.Shader/Translation/EmitterContext.h"
#include "Graphics.Shader/Translation/EmitterContextInsts.h"

#include <cstdint>

namespace Shader::Instructions {

using IR::Instruction;
using IR::Operand;
using IR::OperandHelper;
using Translation::EmitterContext;
using Insts = Translation::EmitterContextInsts;

namespace {

// The minimum while the predicate holds, the maximum otherwise. FMNMX and DMNMX differ only in
// the precision and in writing one register or a pair.
template <typename Op> void EmitMinMax(EmitterContext& context, const Op& op, Operand* a, Operand* b, bool isFP64) {
    // A single flag decides the precision of the modifiers, the arithmetic, the destination and
    // the flags, so it must agree with how the caller loaded a and b.
    Instruction fpType = isFP64 ? Instruction::FP64 : Instruction::FP32;
    Operand* pred = InstEmitHelper::GetPredicate(context, op.SrcPred(), op.SrcPredInv());
    a = AbsNeg(context, a, op.AbsA(), op.NegA(), fpType);
    b = AbsNeg(context, b, op.AbsB(), op.NegB(), fpType);
    // Both candidates are computed and a select picks one, which avoids a branch. With a = 2.0 and
    // b = 5.0, a true predicate gives 2.0 and a false one 5.0.
    Operand* minimum = Insts::FPMinimum(context, a, b, fpType);
    Operand* maximum = Insts::FPMaximum(context, a, b, fpType);
    Operand* res = Insts::ConditionalSelect(context, pred, minimum, maximum);
    InstEmitHelper::SetDest(context, res, op.Rd(), isFP64);
    // The flags are taken from the selected value, in the precision of the operation.
    InstEmitAluHelper::SetFPZnFlags(context, res, op.WriteCC(), fpType);
}

} // namespace

void FmnmxR(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstFmnmxR>();
    Operand* a = Reg(op.Ra());
    Operand* b = Reg(op.Rb());
    EmitMinMax(context, op, a, b, false);
}

// The immediate also passes through the AbsB and NegB modifiers.
void FmnmxI(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstFmnmxI>();
    Operand* a = Reg(op.Ra());
    Operand* b = FloatImm20(op.Imm20());
    EmitMinMax(context, op, a, b, false);
}

void FmnmxC(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstFmnmxC>();
    Operand* a = Reg(op.Ra());
    Operand* b = Cbuf(op.CbufSlot(), op.CbufOffset());
    EmitMinMax(context, op, a, b, false);
}

// The sources are loaded as doubles, so the last argument must be true.
void DmnmxR(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstDmnmxR>();
    Operand* a = DoubleReg(context, op.Ra());
    Operand* b = DoubleReg(context, op.Rb());
    EmitMinMax(context, op, a, b, true);
}

void DmnmxI(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstDmnmxI>();
    Operand* a = DoubleReg(context, op.Ra());
    Operand* b = DoubleImm20(context, op.Imm20());
    EmitMinMax(context, op, a, b, true);
}

void DmnmxC(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstDmnmxC>();
    Operand* a = DoubleReg(context, op.Ra());
    Operand* b = DoubleCbuf(context, op.CbufSlot(), op.CbufOffset());
    EmitMinMax(context, op, a, b, true);
}

} // namespace Shader::Instructions
