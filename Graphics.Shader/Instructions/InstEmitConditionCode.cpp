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

Operand* InstEmit::GetCondition(EmitterContext& context, Decoders::Ccc cond, int defaultCond) {
    // The operations are appended innermost first, operands in the order the test names them;
    // each flag is read into a named operand first.
    switch (static_cast<std::int32_t>(cond)) {
    case 0:
        return OperandHelper::Constant(0);
    case 1: { // (N AND NOT Z) XOR V
        Operand* notZ = Not(context, Z());
        Operand* n = N();
        Operand* nAndNotZ = And(context, n, notZ);
        Operand* v = V();
        return Xor(context, nAndNotZ, v);
    }
    case 2: { // NOT N AND Z
        Operand* notN = Not(context, N());
        Operand* z = Z();
        return And(context, notN, z);
    }
    case 3: { // N XOR (Z OR V)
        Operand* z = Z();
        Operand* v = V();
        Operand* zOrV = Or(context, z, v);
        Operand* n = N();
        return Xor(context, n, zOrV);
    }
    case 4: { // NOT ((N XOR V) OR Z)
        Operand* n = N();
        Operand* v = V();
        Operand* nXorV = Xor(context, n, v);
        Operand* z = Z();
        Operand* orZ = Or(context, nXorV, z);
        return Not(context, orZ);
    }
    case 5:
        return Not(context, Z());
    case 6: { // NOT (N XOR V)
        Operand* n = N();
        Operand* v = V();
        Operand* nXorV = Xor(context, n, v);
        return Not(context, nXorV);
    }
    case 7: { // NOT (N AND Z)
        Operand* n = N();
        Operand* z = Z();
        Operand* nAndZ = And(context, n, z);
        return Not(context, nAndZ);
    }
    case 8: {
        Operand* n = N();
        Operand* z = Z();
        return And(context, n, z);
    }
    case 9: {
        Operand* n = N();
        Operand* v = V();
        return Xor(context, n, v);
    }
    case 10:
        return Z();
    case 11: { // (N XOR V) OR Z
        Operand* n = N();
        Operand* v = V();
        Operand* nXorV = Xor(context, n, v);
        Operand* z = Z();
        return Or(context, nXorV, z);
    }
    case 12: { // NOT N XOR (V OR Z)
        Operand* notN = Not(context, N());
        Operand* v = V();
        Operand* z = Z();
        Operand* vOrZ = Or(context, v, z);
        return Xor(context, notN, vOrZ);
    }
    case 13: { // N OR NOT Z
        Operand* notZ = Not(context, Z());
        Operand* n = N();
        return Or(context, n, notZ);
    }
    case 14: { // (NOT N OR Z) XOR V
        Operand* notN = Not(context, N());
        Operand* z = Z();
        Operand* notNOrZ = Or(context, notN, z);
        Operand* v = V();
        return Xor(context, notNOrZ, v);
    }
    case 15:
        return OperandHelper::Constant(-1);
    case 16:
        return Not(context, V());
    case 17:
        return Not(context, C());
    case 18:
        return Not(context, N());
    case 19: { // Z OR NOT C
        Operand* notC = Not(context, C());
        Operand* z = Z();
        return Or(context, z, notC);
    }
    case 20: { // C AND NOT Z
        Operand* notZ = Not(context, Z());
        Operand* c = C();
        return And(context, c, notZ);
    }
    case 21:
        return N();
    case 22:
        return C();
    case 23:
        return V();
    case 30: {
        Operand* n = N();
        Operand* z = Z();
        return Or(context, n, z);
    }
    case 31: { // NOT (N OR Z)
        Operand* n = N();
        Operand* z = Z();
        Operand* nOrZ = Or(context, n, z);
        return Not(context, nOrZ);
    }
    default: // 24 to 29 have no expression
        return OperandHelper::Constant(defaultCond);
    }
}

void Cset(EmitterContext& context) {
    Decoders::InstCset op = context.GetOp<Decoders::InstCset>();
    Operand* test = InstEmit::GetCondition(context, op.Ccc(), -1);
    Operand* pred = InstEmitHelper::GetPredicate(context, op.SrcPred(), op.SrcPredInv());
    Operand* result = InstEmitAluHelper::GetPredLogicalOp(context, op.BoolOp(), test, pred);
    if (op.BVal()) {
        result =
            Insts::ConditionalSelect(context, result, OperandHelper::ConstantFloat(1.0f), OperandHelper::Constant(0));
    }
    Insts::Copy(context, OperandHelper::Register(op.Rd(), RegisterType::Gpr), result);
}

void Csetp(EmitterContext& context) {
    Decoders::InstCsetp op = context.GetOp<Decoders::InstCsetp>();
    Operand* test = InstEmit::GetCondition(context, op.Ccc(), -1);
    InstEmitAluHelper::SetPredicatePair(context, op.BoolOp(), test, op.SrcPred(), op.SrcPredInv(), op.Pd(), op.Pdn());
}

} // namespace Shader::Instructions
