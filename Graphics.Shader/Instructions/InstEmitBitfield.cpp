#include "Graphics.Shader/Instructions/InstEmitters.h"

#include "Graphics.Shader/Decoders/InstFormats.h"
#include "Graphics.Shader/Instructions/Operands.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/Translation/EmitterContext.h"
#include "Graphics.Shader/Translation/EmitterContextInsts.h"

#include <algorithm>
#include <cstdint>
#include <utility>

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

// The field position (bits 0-7) and length (bits 8-15) that BFE and BFI take from one operand,
// cut to the bits below 32 the way the hardware cuts them: the position goes no higher than
// positionLimit and the length no further than bit 32. The host's extract and insert are
// undefined once position + length passes 32, so they only ever see fields that fit.
// A constant field that fits already is passed on as the instruction gives it; one that does
// not becomes the clamped constants.
std::pair<Operand*, Operand*> FieldOf(EmitterContext& context, Operand* field, std::uint32_t positionLimit) {
    if (field->Type() == IR::OperandType::Constant) {
        auto bits = static_cast<std::uint32_t>(field->Value());
        std::uint32_t position = bits & 0xFFu;
        std::uint32_t length = (bits >> 8) & 0xFFu;
        if (position + length > 32) {
            position = std::min(position, positionLimit);
            length = std::min(length, 32 - position);
            return {Const(static_cast<std::int32_t>(position)), Const(static_cast<std::int32_t>(length))};
        }
    }
    Operand* position = Insts::BitwiseAnd(context, field, Const(0xFF));
    Operand* length = Insts::BitfieldExtractU32(context, field, Const(8), Const(8));
    if (field->Type() == IR::OperandType::Constant) {
        return {position, length};
    }
    position = Insts::IMinimumU32(context, position, Const(static_cast<std::int32_t>(positionLimit)));
    Operand* room = Insts::ISubtract(context, Const(32), position);
    length = Insts::IMinimumU32(context, length, room);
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
    // A field that starts at bit 32 or above extracts nothing: 0 unsigned. Signed, it is bit 31
    // repeated, which is what a one-bit field at bit 31 gives; the sign of any field is its
    // highest bit below 32, so the cut field sign-extends from the right bit.
    auto [position, length] = FieldOf(context, srcB, isSigned ? 31u : 32u);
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
    // Only the bits of the field below bit 32 are inserted; a field at bit 32 or above, like
    // one of length 0, leaves the base as it is.
    auto [position, length] = FieldOf(context, srcB, 32u);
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
