/*
 * Emits the two instructions that combine three predicates, each with its own inversion, as (A
 * opAB B) op C. Pset computes the whole expression and writes it to a general register, while
 * Psetp computes the first half and leaves the rest to the helper that sets a pair of predicates.
 */
#include "Graphics.Shader/Instructions/InstEmitters.h"

#include "Graphics.Shader/Decoders/InstFormats.h"
#include "Graphics.Shader/Instructions/InstEmitAluHelper.h"
#include "Graphics.Shader/Instructions/InstEmitHelper.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Graphics.Shader/Translation/EmitterContext.h"
#include "Graphics.Shader/Translation/EmitterContextInsts.h"

namespace Shader::Instructions {

using IR::Operand;
using IR::OperandHelper;
using IR::RegisterType;
using Translation::EmitterContext;
using Insts = Translation::EmitterContextInsts;

void Pset(EmitterContext& context) {
    Decoders::InstPset op = context.GetOp<Decoders::InstPset>();
    // The field numbers run against the order of evaluation: Src2Pred is A, Src1Pred is B, and
    // SrcPred is C, joined last.
    Operand* srcA = InstEmitHelper::GetPredicate(context, op.Src2Pred(), op.Src2PredInv());
    Operand* srcB = InstEmitHelper::GetPredicate(context, op.Src1Pred(), op.Src1PredInv());
    Operand* srcC = InstEmitHelper::GetPredicate(context, op.SrcPred(), op.SrcPredInv());
    Operand* result = InstEmitAluHelper::GetPredLogicalOp(context, op.BoolOpAB(), srcA, srcB);
    result = InstEmitAluHelper::GetPredLogicalOp(context, op.BoolOp(), result, srcC);
    // With BVal the register gets a float: 1.0f for true, and 0 for false, whose bits are also
    // those of 0.0f.
    if (op.BVal()) {
        result =
            Insts::ConditionalSelect(context, result, OperandHelper::ConstantFloat(1.0f), OperandHelper::Constant(0));
    }
    Insts::Copy(context, OperandHelper::Register(op.Rd(), RegisterType::Gpr), result);
}

void Psetp(EmitterContext& context) {
    Decoders::InstPsetp op = context.GetOp<Decoders::InstPsetp>();
    Operand* srcA = InstEmitHelper::GetPredicate(context, op.Src2Pred(), op.Src2PredInv());
    Operand* srcB = InstEmitHelper::GetPredicate(context, op.Src1Pred(), op.Src1PredInv());
    Operand* result = InstEmitAluHelper::GetPredLogicalOp(context, op.BoolOpAB(), srcA, srcB);
    // The third predicate goes over as an index and an inversion, not as an operand, along with
    // both destinations.
    InstEmitAluHelper::SetPredicatePair(context, op.BoolOp(), result, op.SrcPred(), op.SrcPredInv(), op.Pd(), op.Pdn());
}

} // namespace Shader::Instructions
