/*
 * Builds the operand conversions and result writes that instruction emitters share, mostly by
 * appending IR operations through the context. Half-precision sources become pairs of
 * single-precision operands, either unpacked from a word or folded from immediates into constants,
 * and go back into one 32-bit value when packed. No state is kept between calls, so the order in
 * which a caller invokes the helpers is the order in which their operations are emitted.
 */
#include "Graphics.Shader/Instructions/InstEmitHelper.h"

#include "Common/Exception.h"
#include "Graphics.Shader/IntermediateRepresentation/Instruction.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Graphics.Shader/IntermediateRepresentation/Register.h"
#include "Graphics.Shader/Translation/EmitterContextInsts.h"

#include <bit>
#include <string>

namespace Shader::Instructions {

using Decoders::HalfSwizzle;
using Decoders::OFmt;
using IR::Instruction;
using IR::OperandHelper;
using IR::RegisterType;
using Insts = Translation::EmitterContextInsts;

namespace {

// Ends both switches below, for swizzles and output formats alike. Being noreturn, it lets those
// functions finish without a return value after the switch.
[[noreturn]] void ThrowInvalidSwizzle(const std::string& name) {
    throw Common::ArgumentException("Invalid swizzle \"" + name + "\".");
}

// Converts at translation time, so an immediate lane costs no unpack operation.
InstEmitHelper::Operand* HalfConstant(std::uint32_t halfBits) {
    std::uint32_t bits = InstEmitHelper::HalfToFloatBits(static_cast<std::uint16_t>(halfBits & 0xFFFFu));
    return OperandHelper::ConstantFloat(std::bit_cast<float>(bits));
}

} // namespace

// Widens by moving the sign from bit 15 to bit 31, rebiasing the exponent from 15 to 127 and
// shifting the mantissa up by 13. For 0x3C00 the exponent 15 becomes 127, giving 0x3F800000, which
// is 1.0.
std::uint32_t InstEmitHelper::HalfToFloatBits(std::uint16_t half) {
    std::uint32_t sign = static_cast<std::uint32_t>(half & 0x8000u) << 16;
    std::uint32_t exponent = (half >> 10) & 0x1Fu;
    std::uint32_t mantissa = half & 0x3FFu;

    if (exponent == 0x1F) {
        // Infinity keeps its zero mantissa; a NaN keeps its payload and becomes quiet.
        std::uint32_t bits = sign | 0x7F800000u | (mantissa << 13);
        // Setting the top mantissa bit makes the NaN quiet: 0x7D00 becomes 0x7FE00000.
        return mantissa != 0 ? (bits | 0x00400000u) : bits;
    }
    if (exponent == 0) {
        // Zero must leave here, keeping its sign, because the loop below would never find a
        // leading one.
        if (mantissa == 0) {
            return sign;
        }
        // Every subnormal half is a normal float: shift the leading one into the implicit bit.
        std::uint32_t floatExponent = 127 - 15 + 1;
        // Runs at most ten times. The smallest subnormal, 0x0001, takes ten shifts and lowers the
        // exponent from 113 to 103, giving 0x33800000, or 2^-24.
        while ((mantissa & 0x400u) == 0) {
            mantissa <<= 1;
            floatExponent--;
        }
        mantissa &= 0x3FFu;
        return sign | (floatExponent << 23) | (mantissa << 13);
    }
    return sign | ((exponent + 127u - 15u) << 23) | (mantissa << 13);
}

InstEmitHelper::HalfPair InstEmitHelper::GetHalfSrc(EmitterContext&, std::int32_t imm1, std::int32_t imm2) {
    // The 10 bits are the sign, the exponent and the top four mantissa bits of a half.
    std::uint32_t low = (static_cast<std::uint32_t>(imm1) << 6) & 0xFFFFu;
    // Shifting by 6 puts the ten bits at the top of the half and leaves the low mantissa bits
    // zero: 0xF0 becomes 0x3C00, which is 1.0.
    std::uint32_t high = (static_cast<std::uint32_t>(imm2) << 6) & 0xFFFFu;
    return {HalfConstant(low), HalfConstant(high)};
}

InstEmitHelper::HalfPair InstEmitHelper::GetHalfSrc(EmitterContext&, std::int32_t imm32) {
    std::uint32_t bits = static_cast<std::uint32_t>(imm32);
    // The shift is done on the unsigned value, so no sign bits spread into the high half.
    // 0xC0003C00 yields lanes 1.0 and -2.0.
    return {HalfConstant(bits & 0xFFFFu), HalfConstant(bits >> 16)};
}

std::span<InstEmitHelper::Operand*> InstEmitHelper::FPAbsNeg(EmitterContext& context, std::span<Operand*> operands,
                                                             bool abs, bool neg) {
    // Iterating by reference replaces the caller's elements. Absolute has to come first, since the
    // reverse order would discard the negation. If both lanes share one operand, each still gets
    // its own single negation.
    for (Operand*& operand : operands) {
        if (abs) {
            operand = Insts::FPAbsolute(context, operand, Instruction::FP32);
        }
        if (neg) {
            operand = Insts::FPNegate(context, operand, Instruction::FP32);
        }
    }
    return operands;
}

InstEmitHelper::HalfPair InstEmitHelper::GetHalfUnpacked(EmitterContext& context, Operand* src, HalfSwizzle swizzle) {
    switch (swizzle) {
    case HalfSwizzle::F16: {
        Operand* low = Insts::UnpackHalf2x16(context, src, 0);
        Operand* high = Insts::UnpackHalf2x16(context, src, 1);
        return {low, high};
    }
    case HalfSwizzle::F32:
        // The word is already single precision, so both lanes share it without any conversion.
        return {src, src};
    case HalfSwizzle::H0H0: {
        Operand* first = Insts::UnpackHalf2x16(context, src, 0);
        Operand* second = Insts::UnpackHalf2x16(context, src, 0);
        return {first, second};
    }
    case HalfSwizzle::H1H1: {
        Operand* first = Insts::UnpackHalf2x16(context, src, 1);
        Operand* second = Insts::UnpackHalf2x16(context, src, 1);
        return {first, second};
    }
    }
    ThrowInvalidSwizzle(Decoders::ToString(swizzle));
}

InstEmitHelper::Operand* InstEmitHelper::GetHalfPacked(EmitterContext& context, OFmt format, const HalfPair& results,
                                                       std::int32_t rd) {
    switch (format) {
    case OFmt::F16:
        return Insts::PackHalf2x16(context, results[0], results[1]);
    case OFmt::F32:
        // Only lane 0 survives and fills the whole register; the result of lane 1 is dropped.
        return results[0];
    // The merge formats replace one half and carry the other over from rd, so the caller must not
    // have written rd yet. If rd holds 0x40003C00 and lane 0 is 0.5, MrgH0 gives 0x40003800.
    case OFmt::MrgH0: {
        Operand* kept = Insts::UnpackHalf2x16(context, OperandHelper::Register(rd, RegisterType::Gpr), 1);
        return Insts::PackHalf2x16(context, results[0], kept);
    }
    case OFmt::MrgH1: {
        Operand* kept = Insts::UnpackHalf2x16(context, OperandHelper::Register(rd, RegisterType::Gpr), 0);
        return Insts::PackHalf2x16(context, kept, results[1]);
    }
    }
    ThrowInvalidSwizzle(Decoders::ToString(format));
}

InstEmitHelper::Operand* InstEmitHelper::Saturate(EmitterContext& context, Operand* value, Instruction fpType) {
    // The hardware gives +0 for a NaN, where a clamp's result is undefined, so the value is kept
    // only when it compares above +0 (false for a NaN and for -0) and is then capped at 1. Every
    // operation here is defined for every input, and constants fold through the comparison.
    const bool isFP64 = fpType == Instruction::FP64;
    Operand* zero = isFP64 ? Insts::PackDouble2x32(context, 0.0) : OperandHelper::ConstantFloat(0.0f);
    Operand* one = isFP64 ? Insts::PackDouble2x32(context, 1.0) : OperandHelper::ConstantFloat(1.0f);
    // The operand order matters: zero < value is false for a NaN, which then selects +0. For 2.5
    // it is true and the cap gives 1.0; for -3.0 it is false and the result is 0.0.
    Operand* isAboveZero = Insts::FPCompareLess(context, zero, value, fpType);
    Operand* capped = Insts::FPMinimum(context, value, one, fpType);
    Operand* otherwise = isFP64 ? zero : OperandHelper::ConstantFloat(0.0f);
    return Insts::ConditionalSelect(context, isAboveZero, capped, otherwise);
}

InstEmitHelper::Operand* InstEmitHelper::GetPredicate(EmitterContext& context, std::int32_t pred, bool notPred) {
    Operand* local = OperandHelper::Register(pred, RegisterType::Predicate);
    if (notPred) {
        local = Insts::BitwiseNot(context, local);
    }
    return local;
}

void InstEmitHelper::SetDest(EmitterContext& context, Operand* value, std::int32_t rd, bool isFP64) {
    if (!isFP64) {
        Insts::Copy(context, OperandHelper::Register(rd, RegisterType::Gpr), value);
        return;
    }
    // A double needs an even rd so that rd | 1 names the next register: rd 4 writes registers 4
    // and 5.
    Operand* low = Insts::UnpackDouble2x32(context, value, 0);
    Insts::Copy(context, OperandHelper::Register(rd, RegisterType::Gpr), low);
    Operand* high = Insts::UnpackDouble2x32(context, value, 1);
    Insts::Copy(context, OperandHelper::Register(rd | 1, RegisterType::Gpr), high);
}

InstEmitHelper::Operand* InstEmitHelper::ZeroExtendTo32(EmitterContext& context, Operand* src, std::int32_t size) {
    // Masking the shift count keeps it below 32, as a shift by the full width would be undefined.
    // Size 8 shifts by 24 and leaves 0xFF, while sizes 0 and 32 both shift by 0 and keep every
    // bit.
    std::uint32_t mask = 0xFFFFFFFFu >> ((32u - static_cast<std::uint32_t>(size)) & 31u);
    return Insts::BitwiseAnd(context, src, OperandHelper::Constant(static_cast<std::int32_t>(mask)));
}

} // namespace Shader::Instructions
