#include "Graphics.Shader/Instructions/InstEmitters.h"

#include "Graphics.Shader/Decoders/InstBfeC.h"
#include "Graphics.Shader/Decoders/InstBfeI.h"
#include "Graphics.Shader/Decoders/InstBfeR.h"
#include "Graphics.Shader/Decoders/InstBfiC.h"
#include "Graphics.Shader/Decoders/InstBfiI.h"
#include "Graphics.Shader/Decoders/InstBfiR.h"
#include "Graphics.Shader/Decoders/InstBfiRc.h"
#include "Graphics.Shader/Decoders/InstFloC.h"
#include "Graphics.Shader/Decoders/InstFloI.h"
#include "Graphics.Shader/Decoders/InstFloR.h"
#include "Graphics.Shader/Decoders/InstPopcC.h"
#include "Graphics.Shader/Decoders/InstPopcI.h"
#include "Graphics.Shader/Decoders/InstPopcR.h"
#include "Graphics.Shader/Instructions/Operands.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/Translation/EmitterContext.h"
#include "Graphics.Shader/Translation/EmitterContextInsts.h"

namespace Shader::Instructions {

using IR::Operand;
using IR::OperandHelper;
using Translation::EmitterContext;
using Insts = Translation::EmitterContextInsts;

namespace {

// Workers of the bit-field emitters; the form emitters read the fields and call them.
void EmitBfe(Translation::EmitterContext& context, IR::Operand* srcA, IR::Operand* srcB, int rd, bool bitReverse,
             bool isSigned);
void EmitBfi(Translation::EmitterContext& context, IR::Operand* srcA, IR::Operand* srcB, IR::Operand* srcC, int rd);
void EmitFlo(Translation::EmitterContext& context, IR::Operand* src, int rd, bool invert, bool shift, bool isSigned);
void EmitPopc(Translation::EmitterContext& context, IR::Operand* src, int rd, bool invert);

// The field position (bits 0-7) and length (bits 8-15) that BFE and BFI take from one operand.
std::pair<Operand*, Operand*> FieldOf(EmitterContext& context, Operand* field) {
    Operand* position = Insts::BitwiseAnd(context, field, Const(0xFF));
    Operand* length = Insts::BitfieldExtractU32(context, field, Const(8), Const(8));
    return {position, length};
}

} // namespace

// BFE

namespace {

void EmitBfe(EmitterContext& context, Operand* srcA, Operand* srcB, int rd, bool bitReverse, bool isSigned) {
    Operand* a = srcA;
    if (bitReverse) {
        a = Insts::BitfieldReverse(context, a);
    }
    auto [position, length] = FieldOf(context, srcB);
    Operand* res = isSigned ? Insts::BitfieldExtractS32(context, a, position, length)
                            : Insts::BitfieldExtractU32(context, a, position, length);
    Insts::Copy(context, Reg(rd), res);
}

} // namespace

void BfeR(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstBfeR>();
    Operand* srcA = Reg(op.Ra());
    Operand* srcB = Reg(op.Rb());
    EmitBfe(context, srcA, srcB, op.Rd(), op.Brev(), op.Signed());
}

void BfeI(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstBfeI>();
    Operand* srcA = Reg(op.Ra());
    Operand* srcB = Imm20(op.Imm20());
    EmitBfe(context, srcA, srcB, op.Rd(), op.Brev(), op.Signed());
}

void BfeC(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstBfeC>();
    Operand* srcA = Reg(op.Ra());
    Operand* srcB = Cbuf(op.CbufSlot(), op.CbufOffset());
    EmitBfe(context, srcA, srcB, op.Rd(), op.Brev(), op.Signed());
}

// BFI

namespace {

void EmitBfi(EmitterContext& context, Operand* srcA, Operand* srcB, Operand* srcC, int rd) {
    auto [position, length] = FieldOf(context, srcB);
    Operand* res = Insts::BitfieldInsert(context, srcC, srcA, position, length);
    Insts::Copy(context, Reg(rd), res);
}

} // namespace

void BfiR(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstBfiR>();
    Operand* srcA = Reg(op.Ra());
    Operand* srcB = Reg(op.Rb());
    Operand* srcC = Reg(op.Rc());
    EmitBfi(context, srcA, srcB, srcC, op.Rd());
}

void BfiI(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstBfiI>();
    Operand* srcA = Reg(op.Ra());
    Operand* srcB = Imm20(op.Imm20());
    Operand* srcC = Reg(op.Rc());
    EmitBfi(context, srcA, srcB, srcC, op.Rd());
}

void BfiC(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstBfiC>();
    Operand* srcA = Reg(op.Ra());
    Operand* srcB = Cbuf(op.CbufSlot(), op.CbufOffset());
    Operand* srcC = Reg(op.Rc());
    EmitBfi(context, srcA, srcB, srcC, op.Rd());
}

void BfiRc(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstBfiRc>();
    Operand* srcA = Reg(op.Ra());
    Operand* srcB = Reg(op.Rc());
    Operand* srcC = Cbuf(op.CbufSlot(), op.CbufOffset());
    EmitBfi(context, srcA, srcB, srcC, op.Rd());
}

// FLO

namespace {

void EmitFlo(EmitterContext& context, Operand* src, int rd, bool invert, bool shift, bool isSigned) {
    Operand* value = src;
    if (invert) {
        value = Insts::BitwiseNot(context, value);
    }
    Operand* res = nullptr;
    if (shift) {
        // The distance of the highest set bit from bit 31.
        Operand* reversed = Insts::BitfieldReverse(context, value);
        res = Insts::FindLSB(context, reversed);
    } else {
        res = isSigned ? Insts::FindMSBS32(context, value) : Insts::FindMSBU32(context, value);
    }
    Insts::Copy(context, Reg(rd), res);
}

} // namespace

void FloR(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstFloR>();
    EmitFlo(context, Reg(op.Rb()), op.Rd(), op.NegB(), op.Sh(), op.Signed());
}

void FloI(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstFloI>();
    EmitFlo(context, Imm20(op.Imm20()), op.Rd(), op.NegB(), op.Sh(), op.Signed());
}

void FloC(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstFloC>();
    EmitFlo(context, Cbuf(op.CbufSlot(), op.CbufOffset()), op.Rd(), op.NegB(), op.Sh(), op.Signed());
}

// POPC

namespace {

void EmitPopc(EmitterContext& context, Operand* src, int rd, bool invert) {
    Operand* value = src;
    if (invert) {
        value = Insts::BitwiseNot(context, value);
    }
    Operand* res = Insts::BitCount(context, value);
    Insts::Copy(context, Reg(rd), res);
}

} // namespace

void PopcR(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstPopcR>();
    EmitPopc(context, Reg(op.Rb()), op.Rd(), op.NegB());
}

void PopcI(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstPopcI>();
    EmitPopc(context, Imm20(op.Imm20()), op.Rd(), op.NegB());
}

void PopcC(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstPopcC>();
    EmitPopc(context, Cbuf(op.CbufSlot(), op.CbufOffset()), op.Rd(), op.NegB());
}

} // namespace Shader::Instructions
