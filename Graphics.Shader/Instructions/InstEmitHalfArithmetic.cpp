/*
 * Translates the paired half-precision add, multiply and fused multiply-add instructions into IR
 * operations. Each emitter fetches its decoded instruction from the context, turns its sources
 * into two-lane operands and hands them to one of two workers. The worker emits the arithmetic
 * lane by lane, saturates if asked, has InstEmitHelper combine the lanes and copies the result to
 * the destination register. The emitters differ in where their operands come from, in which
 * modifier bits reach which operand and in whether the output format is decoded or fixed. Sources
 * are read before the worker writes, because the destination can also be a source.
 */
#include "Graphics.Shader/Instructions/InstEmitters.h"

#include "Graphics.Shader/Decoders/InstFormats.h"
#include "Graphics.Shader/Instructions/InstEmitHelper.h"
#include "Graphics.Shader/Instructions/Operands.h"
#include "Graphics.Shader/Translation/EmitterContext.h"
#include "Graphics.Shader/Translation/EmitterContextInsts.h"

#include <cstdint>

// The paired half-precision instructions compute lane by lane in single precision and pack the
// two results again; they never write condition flags.

namespace Shader::Instructions {

using Decoders::HalfSwizzle;
using Decoders::OFmt;
using IR::Instruction;
using IR::Operand;
using IR::OperandHelper;
using Translation::EmitterContext;
using Insts = Translation::EmitterContextInsts;
using HalfLanes = InstEmitHelper::HalfPair;

namespace {

// Workers of the half-precision emitters. Half-precision operands are two single-precision lanes,
// lane 0 (bits 0-15) first.
void EmitHadd2Hmul2(Translation::EmitterContext& context, Decoders::OFmt outputFormat, const HalfLanes& srcA,
                    const HalfLanes& srcB, bool isAdd, int rd, bool saturate);
// Both unnamed namespace blocks are one namespace within a source file, so the definitions below
// complete these declarations. Change a parameter type in both places, or the definition becomes a
// separate overload.
void EmitHfma2(Translation::EmitterContext& context, Decoders::OFmt outputFormat, const HalfLanes& srcA,
               const HalfLanes& srcB, const HalfLanes& srcC, int rd, bool saturate);

// The lanes of a register or constant-buffer word, then their absolute value and negation.
HalfLanes Lanes(EmitterContext& context, Operand* source, HalfSwizzle swizzle, bool absolute, bool negate) {
    // Unpacking comes first so that the modifiers act on single-precision lanes. With the word
    // 0xC0003C00 and H1H1, both lanes start at -2.0; absolute then gives 2.0 and negate gives
    // -2.0.
    HalfLanes lanes = InstEmitHelper::GetHalfUnpacked(context, source, swizzle);
    // The helper receives a span over the local array and replaces its elements, so the return
    // value isn't needed.
    InstEmitHelper::FPAbsNeg(context, lanes, absolute, negate);
    return lanes;
}

// A constant-buffer word is one single-precision value taken for both lanes.
HalfLanes CbufLanes(EmitterContext& context, std::int32_t slot, std::int32_t offset, bool absolute, bool negate) {
    return Lanes(context, Cbuf(slot, offset), HalfSwizzle::F32, absolute, negate);
}

} // namespace

namespace {

// Serves both instructions, with isAdd choosing the operation. Lanes {1.5, 2.0} and {0.25, -3.0}
// add to {1.75, -1.0}, which saturation turns into {1.0, 0.0}.
void EmitHadd2Hmul2(EmitterContext& context, OFmt outputFormat, const HalfLanes& srcA, const HalfLanes& srcB,
                    bool isAdd, int rd, bool saturate) {
    HalfLanes res{};
    for (std::size_t lane = 0; lane < res.size(); lane++) {
        res[lane] = isAdd ? Insts::FPAdd(context, srcA[lane], srcB[lane], Instruction::FP32)
                          : Insts::FPMultiply(context, srcA[lane], srcB[lane], Instruction::FP32);
        // Saturation must come before packing, while each lane is still a separate
        // single-precision value.
        if (saturate) {
            res[lane] = InstEmitHelper::Saturate(context, res[lane], Instruction::FP32);
        }
    }
    // The merging formats read the old rd here to keep one of its halves, so this has to precede
    // the copy that overwrites rd.
    Operand* packed = InstEmitHelper::GetHalfPacked(context, outputFormat, res, rd);
    Insts::Copy(context, Reg(rd), packed);
}

// Computes A * B + C with one rounding per lane, so it can't be split into a multiply and an add
// without changing results. Saturation applies to the final sum, not to the product: 2.0 * 0.75 +
// -1.0 gives 0.5 even when saturating.
void EmitHfma2(EmitterContext& context, OFmt outputFormat, const HalfLanes& srcA, const HalfLanes& srcB,
               const HalfLanes& srcC, int rd, bool saturate) {
    HalfLanes res{};
    for (std::size_t lane = 0; lane < res.size(); lane++) {
        res[lane] = Insts::FPFusedMultiplyAdd(context, srcA[lane], srcB[lane], srcC[lane], Instruction::FP32);
        if (saturate) {
            res[lane] = InstEmitHelper::Saturate(context, res[lane], Instruction::FP32);
        }
    }
    // As in the other worker, packing may read the old rd and so stays ahead of the copy.
    Operand* packed = InstEmitHelper::GetHalfPacked(context, outputFormat, res, rd);
    Insts::Copy(context, Reg(rd), packed);
}

} // namespace

// HADD2

void Hadd2R(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstHadd2R>();
    HalfLanes a = Lanes(context, Reg(op.Ra()), op.ASwizzle(), op.AbsA(), op.NegA());
    HalfLanes b = Lanes(context, Reg(op.Rb()), op.BSwizzle(), op.AbsB(), op.NegB());
    EmitHadd2Hmul2(context, op.OFmt(), a, b, true, op.Rd(), op.Sat());
}

void Hadd2I(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstHadd2I>();
    HalfLanes a = Lanes(context, Reg(op.Ra()), op.ASwizzle(), op.AbsA(), op.NegA());
    // The immediate carries its own sign bits, so B takes no modifiers. The two-immediate overload
    // expects 10-bit values, unlike the 32-bit one used by Hadd232i.
    HalfLanes b = InstEmitHelper::GetHalfSrc(context, op.BimmH0(), op.BimmH1());
    EmitHadd2Hmul2(context, op.OFmt(), a, b, true, op.Rd(), op.Sat());
}

void Hadd2C(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstHadd2C>();
    HalfLanes a = Lanes(context, Reg(op.Ra()), op.ASwizzle(), op.AbsA(), op.NegA());
    HalfLanes b = CbufLanes(context, op.CbufSlot(), op.CbufOffset(), op.AbsB(), op.NegB());
    EmitHadd2Hmul2(context, op.OFmt(), a, b, true, op.Rd(), op.Sat());
}

// The full 32-bit immediate supplies a complete half for each lane. The output format is fixed to
// F16, so both halves of Rd are replaced and nothing is merged.
void Hadd232i(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstHadd232i>();
    HalfLanes a = Lanes(context, Reg(op.Ra()), op.ASwizzle(), false, op.NegA());
    HalfLanes b = InstEmitHelper::GetHalfSrc(context, static_cast<std::int32_t>(op.Imm32()));
    EmitHadd2Hmul2(context, OFmt::F16, a, b, true, op.Rd(), op.Sat());
}

// HMUL2

void Hmul2R(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstHmul2R>();
    // A is never negated in this form: one sign flip on B is enough to set the sign of the
    // product.
    HalfLanes a = Lanes(context, Reg(op.Ra()), op.ASwizzle(), op.AbsA(), false);
    HalfLanes b = Lanes(context, Reg(op.Rb()), op.BSwizzle(), op.AbsB(), op.NegB());
    EmitHadd2Hmul2(context, op.OFmt(), a, b, false, op.Rd(), op.Sat());
}

void Hmul2I(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstHmul2I>();
    // B is an immediate here, so the negation bit is applied to A itself.
    HalfLanes a = Lanes(context, Reg(op.Ra()), op.ASwizzle(), op.AbsA(), op.NegA());
    HalfLanes b = InstEmitHelper::GetHalfSrc(context, op.BimmH0(), op.BimmH1());
    EmitHadd2Hmul2(context, op.OFmt(), a, b, false, op.Rd(), op.Sat());
}

// The negation bit of this form negates B, which negates the product as negating A would.
void Hmul2C(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstHmul2C>();
    HalfLanes a = Lanes(context, Reg(op.Ra()), op.ASwizzle(), op.AbsA(), false);
    HalfLanes b = CbufLanes(context, op.CbufSlot(), op.CbufOffset(), op.AbsB(), op.NegA());
    EmitHadd2Hmul2(context, op.OFmt(), a, b, false, op.Rd(), op.Sat());
}

void Hmul232i(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstHmul232i>();
    // A takes no modifiers; a sign change has to come from the immediate. For example, 0xBC00BC00
    // multiplies both lanes by -1.0.
    HalfLanes a = Lanes(context, Reg(op.Ra()), op.ASwizzle(), false, false);
    HalfLanes b = InstEmitHelper::GetHalfSrc(context, static_cast<std::int32_t>(op.Imm32()));
    EmitHadd2Hmul2(context, OFmt::F16, a, b, false, op.Rd(), op.Sat());
}

// HFMA2. No form takes absolute values, and the negation named for A negates B.

void Hfma2R(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstHfma2R>();
    HalfLanes a = Lanes(context, Reg(op.Ra()), op.ASwizzle(), false, false);
    // Negating B negates the product only, giving C - A * B; NegC independently changes the sign
    // of the addend.
    HalfLanes b = Lanes(context, Reg(op.Rb()), op.BSwizzle(), false, op.NegB());
    HalfLanes c = Lanes(context, Reg(op.Rc()), op.CSwizzle(), false, op.NegC());
    EmitHfma2(context, op.OFmt(), a, b, c, op.Rd(), op.Sat());
}

void Hfma2I(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstHfma2I>();
    HalfLanes a = Lanes(context, Reg(op.Ra()), op.ASwizzle(), false, false);
    HalfLanes b = InstEmitHelper::GetHalfSrc(context, op.BimmH0(), op.BimmH1());
    HalfLanes c = Lanes(context, Reg(op.Rc()), op.CSwizzle(), false, op.NegC());
    EmitHfma2(context, op.OFmt(), a, b, c, op.Rd(), op.Sat());
}

void Hfma2C(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstHfma2C>();
    HalfLanes a = Lanes(context, Reg(op.Ra()), op.ASwizzle(), false, false);
    HalfLanes b = CbufLanes(context, op.CbufSlot(), op.CbufOffset(), false, op.NegA());
    HalfLanes c = Lanes(context, Reg(op.Rc()), op.CSwizzle(), false, op.NegC());
    EmitHfma2(context, op.OFmt(), a, b, c, op.Rd(), op.Sat());
}

// The operand roles differ from Hfma2C: register Rc is the multiplier and the constant-buffer word
// is the addend. The negation bits follow the roles, so NegA goes to the Rc lanes and NegC to the
// constant.
void Hfma2Rc(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstHfma2Rc>();
    HalfLanes a = Lanes(context, Reg(op.Ra()), op.ASwizzle(), false, false);
    HalfLanes b = Lanes(context, Reg(op.Rc()), op.CSwizzle(), false, op.NegA());
    HalfLanes c = CbufLanes(context, op.CbufSlot(), op.CbufOffset(), false, op.NegC());
    EmitHfma2(context, op.OFmt(), a, b, c, op.Rd(), op.Sat());
}

void Hfma232i(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstHfma232i>();
    HalfLanes a = Lanes(context, Reg(op.Ra()), op.ASwizzle(), false, false);
    HalfLanes b = InstEmitHelper::GetHalfSrc(context, static_cast<std::int32_t>(op.Imm32()));
    // Rd is both addend and destination, always read as two separate halves. Its old value must be
    // unpacked before the worker overwrites it.
    HalfLanes c = Lanes(context, Reg(op.Rd()), HalfSwizzle::F16, false, op.NegC());
    // This form passes no saturation, and its fixed F16 format replaces both halves of Rd.
    EmitHfma2(context, OFmt::F16, a, b, c, op.Rd(), false);
}

} // namespace Shader::Instructions
