/*
 * Turns a condition-code test into IR operations on the zero, negative, carry and overflow flags,
 * and emits the two instructions that store such a test. GetCondition returns an operand holding
 * the truth of the test. Cset combines it with a source predicate and writes a general register,
 * while Csetp passes it on to be written to a pair of predicates. Truth is a full-width mask, 0
 * for false and -1 for true, and the bitwise operations used here depend on that.
 */
#include "Graphics.Shader/Instructions/InstEmitters.h"

#include "Graphics.Shader/Decoders/InstFormats.h"
#include "Graphics.Shader/Instructions/InstEmit.h"
#include "Graphics.Shader/Instructions/InstEmitAluHelper.h"
#include "Graphics.Shader/Instructions/InstEmitHelper.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Graphics.Shader/Translation/EmitterContext.h"
#include "Graphics.Shader/Translation/EmitterContextInsts.h"

#include <cstdint>

namespace Shader::Instructions {

using Decoders::Ccc;
using IR::Operand;
using IR::OperandHelper;
using IR::Register;
using IR::RegisterType;
using Translation::EmitterContext;
using Insts = Translation::EmitterContextInsts;

namespace {

// Every flag read is a new register operand.
Operand* Z() {
    return OperandHelper::Register(Register::FlagZero, RegisterType::Flag);
}

Operand* N() {
    return OperandHelper::Register(Register::FlagNegative, RegisterType::Flag);
}

Operand* C() {
    return OperandHelper::Register(Register::FlagCarry, RegisterType::Flag);
}

Operand* V() {
    return OperandHelper::Register(Register::FlagOverflow, RegisterType::Flag);
}

// Serves as a logical not only because truth is a mask: 0 becomes -1 and -1 becomes 0. A flag held
// as 1 would become -2, which is still nonzero.
Operand* Not(EmitterContext& context, Operand* value) {
    return Insts::BitwiseNot(context, value);
}

Operand* And(EmitterContext& context, Operand* a, Operand* b) {
    return Insts::BitwiseAnd(context, a, b);
}

Operand* Or(EmitterContext& context, Operand* a, Operand* b) {
    return Insts::BitwiseOr(context, a, b);
}

Operand* Xor(EmitterContext& context, Operand* a, Operand* b) {
    return Insts::BitwiseExclusiveOr(context, a, b);
}

} // namespace

// Tests without a flag expression return defaultCond as a constant, so the caller decides their
// outcome. The caller also has to append whatever uses the result after this call, since the
// operations are added to the context here.
Operand* InstEmit::GetCondition(EmitterContext& context, Decoders::Ccc cond, int defaultCond) {
    // The operations are appended innermost first, operands in the order the test names them;
    // each flag is read into a named operand first.
    switch (cond) {
    case Ccc::F:
        return OperandHelper::Constant(0);
    // N and Z set together mean unordered, as the Nan case shows, and the ordered tests must then
    // fail. With N=1, Z=1, V=0 this gives (1 AND 0) XOR 0 = 0, while Ltu gives 1 XOR 0 = 1.
    case Ccc::Lt: { // (N AND NOT Z) XOR V
        // Calls that append operations are not nested as arguments of one call, because C++ leaves
        // the evaluation order of arguments open and the order of the IR could then differ between
        // compilers.
        Operand* notZ = Not(context, Z());
        Operand* n = N();
        Operand* nAndNotZ = And(context, n, notZ);
        Operand* v = V();
        return Xor(context, nAndNotZ, v);
    }
    case Ccc::Eq: { // NOT N AND Z
        Operand* notN = Not(context, N());
        Operand* z = Z();
        return And(context, notN, z);
    }
    // V inverts the sign: N=1, Z=0, V=0 gives 1, but N=1, Z=0, V=1 gives 0, since the overflowed
    // result was really positive.
    case Ccc::Le: { // N XOR (Z OR V)
        Operand* z = Z();
        Operand* v = V();
        Operand* zOrV = Or(context, z, v);
        Operand* n = N();
        return Xor(context, n, zOrV);
    }
    case Ccc::Gt: { // NOT ((N XOR V) OR Z)
        Operand* n = N();
        Operand* v = V();
        Operand* nXorV = Xor(context, n, v);
        Operand* z = Z();
        Operand* orZ = Or(context, nXorV, z);
        return Not(context, orZ);
    }
    // Fails for unordered, where Z is set; Neu adds N to accept that case.
    case Ccc::Ne:
        return Not(context, Z());
    case Ccc::Ge: { // NOT (N XOR V)
        Operand* n = N();
        Operand* v = V();
        Operand* nXorV = Xor(context, n, v);
        return Not(context, nXorV);
    }
    case Ccc::Num: { // NOT (N AND Z)
        Operand* n = N();
        Operand* z = Z();
        Operand* nAndZ = And(context, n, z);
        return Not(context, nAndZ);
    }
    case Ccc::Nan: {
        Operand* n = N();
        Operand* z = Z();
        return And(context, n, z);
    }
    case Ccc::Ltu: {
        Operand* n = N();
        Operand* v = V();
        return Xor(context, n, v);
    }
    // Z alone also accepts unordered, which Eq rules out by requiring N to be clear.
    case Ccc::Equ:
        return Z();
    case Ccc::Leu: { // (N XOR V) OR Z
        Operand* n = N();
        Operand* v = V();
        Operand* nXorV = Xor(context, n, v);
        Operand* z = Z();
        return Or(context, nXorV, z);
    }
    // For unordered, N=1, Z=1, V=0 gives 0 XOR 1 = 1; for equal, N=0, Z=1, V=0 gives 1 XOR 1 = 0.
    case Ccc::Gtu: { // NOT N XOR (V OR Z)
        Operand* notN = Not(context, N());
        Operand* v = V();
        Operand* z = Z();
        Operand* vOrZ = Or(context, v, z);
        return Xor(context, notN, vOrZ);
    }
    case Ccc::Neu: { // N OR NOT Z
        Operand* notZ = Not(context, Z());
        Operand* n = N();
        return Or(context, n, notZ);
    }
    // Z keeps the unordered case true: N=1, Z=1, V=0 gives (0 OR 1) XOR 0 = 1.
    case Ccc::Geu: { // (NOT N OR Z) XOR V
        Operand* notN = Not(context, N());
        Operand* z = Z();
        Operand* notNOrZ = Or(context, notN, z);
        Operand* v = V();
        return Xor(context, notNOrZ, v);
    }
    case Ccc::T:
        return OperandHelper::Constant(-1);
    case Ccc::Off:
        return Not(context, V());
    case Ccc::Lo:
        return Not(context, C());
    case Ccc::Sff:
        return Not(context, N());
    // The exact complement of Hi, so the two must change together.
    case Ccc::Ls: { // Z OR NOT C
        Operand* notC = Not(context, C());
        Operand* z = Z();
        return Or(context, z, notC);
    }
    case Ccc::Hi: { // C AND NOT Z
        Operand* notZ = Not(context, Z());
        Operand* c = C();
        return And(context, c, notZ);
    }
    case Ccc::Sft:
        return N();
    case Ccc::Hs:
        return C();
    case Ccc::Oft:
        return V();
    // Unlike Le, this ignores V and also holds for unordered; Rgt is its complement.
    case Ccc::Rle: {
        Operand* n = N();
        Operand* z = Z();
        return Or(context, n, z);
    }
    case Ccc::Rgt: { // NOT (N OR Z)
        Operand* n = N();
        Operand* z = Z();
        Operand* nOrZ = Or(context, n, z);
        return Not(context, nOrZ);
    }
    default: // the Csm and Fcsm tests have no flag expression
        return OperandHelper::Constant(defaultCond);
    }
}

void Cset(EmitterContext& context) {
    Decoders::InstCset op = context.GetOp<Decoders::InstCset>();
    // The default of -1 makes a test without a flag expression count as true, leaving the outcome
    // to the predicate and the logical operation.
    Operand* test = InstEmit::GetCondition(context, op.Ccc(), -1);
    Operand* pred = InstEmitHelper::GetPredicate(context, op.SrcPred(), op.SrcPredInv());
    Operand* result = InstEmitAluHelper::GetPredLogicalOp(context, op.BoolOp(), test, pred);
    // Without BVal the register receives the combined value itself; with it, the bits of 1.0f or
    // an integer 0, which has the same bits as 0.0f.
    if (op.BVal()) {
        result =
            Insts::ConditionalSelect(context, result, OperandHelper::ConstantFloat(1.0f), OperandHelper::Constant(0));
    }
    Insts::Copy(context, OperandHelper::Register(op.Rd(), RegisterType::Gpr), result);
}

void Csetp(EmitterContext& context) {
    Decoders::InstCsetp op = context.GetOp<Decoders::InstCsetp>();
    Operand* test = InstEmit::GetCondition(context, op.Ccc(), -1);
    // The predicate goes in as its index and inversion, not as an operand as in Cset, because the
    // helper does the combining for both destinations.
    InstEmitAluHelper::SetPredicatePair(context, op.BoolOp(), test, op.SrcPred(), op.SrcPredInv(), op.Pd(), op.Pdn());
}

} // namespace Shader::Instructions
