#include "Graphics.Shader/Instructions/InstEmitters.h"

#include "Common/Exception.h"
#include "Graphics.Shader/Decoders/InstF2fC.h"
#include "Graphics.Shader/Decoders/InstF2fI.h"
#include "Graphics.Shader/Decoders/InstF2fR.h"
#include "Graphics.Shader/Decoders/InstF2iC.h"
#include "Graphics.Shader/Decoders/InstF2iI.h"
#include "Graphics.Shader/Decoders/InstF2iR.h"
#include "Graphics.Shader/Decoders/InstI2fC.h"
#include "Graphics.Shader/Decoders/InstI2fI.h"
#include "Graphics.Shader/Decoders/InstI2fR.h"
#include "Graphics.Shader/Decoders/InstI2iC.h"
#include "Graphics.Shader/Decoders/InstI2iI.h"
#include "Graphics.Shader/Decoders/InstI2iR.h"
#include "Graphics.Shader/IGpuAccessor.h"
#include "Graphics.Shader/Instructions/InstEmitAluHelper.h"
#include "Graphics.Shader/Instructions/InstEmitHelper.h"
#include "Graphics.Shader/Instructions/Operands.h"
#include "Graphics.Shader/Translation/EmitterContext.h"
#include "Graphics.Shader/Translation/EmitterContextInsts.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace Shader::Instructions {

using Decoders::ByteSel;
using Decoders::DstFmt;
using Decoders::HalfSwizzle;
using Decoders::IDstFmt;
using Decoders::IntegerRound;
using Decoders::ISrcDstFmt;
using Decoders::ISrcFmt;
using Decoders::RoundMode2;
using IR::Instruction;
using IR::Operand;
using IR::OperandHelper;
using Translation::EmitterContext;
using Insts = Translation::EmitterContextInsts;

namespace {

// Workers of the conversion emitters.
void EmitF2F(Translation::EmitterContext& context, Decoders::DstFmt srcType, Decoders::DstFmt dstType,
             Decoders::IntegerRound roundingMode, IR::Operand* src, int rd, bool absolute, bool negate, bool saturate);
void EmitF2I(Translation::EmitterContext& context, Decoders::DstFmt srcType, Decoders::IDstFmt dstType,
             Decoders::RoundMode2 roundingMode, IR::Operand* src, int rd, bool absolute, bool negate);
void EmitI2F(Translation::EmitterContext& context, Decoders::ISrcFmt srcType, Decoders::DstFmt dstType,
             IR::Operand* src, Decoders::ByteSel byteSelection, int rd, bool absolute, bool negate);
void EmitI2I(Translation::EmitterContext& context, Decoders::ISrcDstFmt srcType, Decoders::ISrcDstFmt dstType,
             IR::Operand* src, Decoders::ByteSel byteSelection, int rd, bool absolute, bool negate, bool saturate,
             bool writeCC);
// A floating-point source of F2F and F2I in the given format (h picks the half of an F16
// source); format 0 fails with ArgumentException.
IR::Operand* UnpackReg(Translation::EmitterContext& context, Decoders::DstFmt floatType, bool h, int reg);
IR::Operand* UnpackCbuf(Translation::EmitterContext& context, Decoders::DstFmt floatType, bool h, int cbufSlot,
                        int cbufOffset);
IR::Operand* UnpackImm(Translation::EmitterContext& context, Decoders::DstFmt floatType, bool h, int imm);
// Writes a floating-point result in the given format to rd (a double to the pair rd, rd | 1).
void WriteFP(Translation::EmitterContext& context, Decoders::DstFmt type, IR::Operand* value, int rd);

// The floating-point I-form immediate: the top 20 bits of a float (or of a double's high word).
std::int32_t FloatImm20Bits(std::int32_t imm20) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(imm20) << 12);
}

[[noreturn]] void ThrowInvalidFloatType(DstFmt type) {
    throw Common::ArgumentException("Invalid floating point type \"" + Decoders::ToString(type) + "\".");
}

Instruction FloatType(DstFmt type) {
    return type == DstFmt::F64 ? Instruction::FP64 : Instruction::FP32;
}

// A half-precision source appends both lanes and uses the one h picks.
Operand* HalfLane(EmitterContext& context, Operand* source, bool h) {
    InstEmitHelper::HalfPair lanes = InstEmitHelper::GetHalfUnpacked(context, source, HalfSwizzle::F16);
    return lanes[h ? 1 : 0];
}

Operand* Pack(EmitterContext& context, Operand* low, Operand* high) {
    return Insts::PackDouble2x32(context, low, high);
}

// Whether an integer format of the conversions (bit 2 the sign, bits 0-1 the width index:
// 8, 16, 32, 64 bits) is narrower than a word.
bool IsNarrow(std::int32_t format) {
    return (format & 3) <= 1;
}

// The byte or half-word of an 8- or 16-bit source, widened to 32 bits; wider sources unchanged.
Operand* SelectNarrow(EmitterContext& context, Operand* value, std::int32_t format, ByteSel byteSelection) {
    if (!IsNarrow(format)) {
        return value;
    }
    Operand* offset = Const(static_cast<std::int32_t>(byteSelection) * 8);
    Operand* size = Const((format & 3) == 1 ? 16 : 8);
    return (format & 4) != 0 ? Insts::BitfieldExtractS32(context, value, offset, size)
                             : Insts::BitfieldExtractU32(context, value, offset, size);
}

Operand* IntAbsNeg(EmitterContext& context, Operand* value, bool absolute, bool negate) {
    if (absolute) {
        value = Insts::IAbsolute(context, value);
    }
    if (negate) {
        value = Insts::INegate(context, value);
    }
    return value;
}

} // namespace

// Sources and destinations of the floating-point conversions

namespace {

Operand* UnpackReg(EmitterContext& context, DstFmt floatType, bool h, int reg) {
    switch (floatType) {
    case DstFmt::F32:
        return Reg(reg);
    case DstFmt::F16:
        return HalfLane(context, Reg(reg), h);
    case DstFmt::F64: {
        Operand* low = Reg(reg);
        Operand* high = Reg(reg | 1);
        return Pack(context, low, high);
    }
    }
    ThrowInvalidFloatType(floatType);
}

Operand* UnpackCbuf(EmitterContext& context, DstFmt floatType, bool h, int cbufSlot, int cbufOffset) {
    switch (floatType) {
    case DstFmt::F32:
        return Cbuf(cbufSlot, cbufOffset);
    case DstFmt::F16:
        return HalfLane(context, Cbuf(cbufSlot, cbufOffset), h);
    case DstFmt::F64: {
        Operand* low = Cbuf(cbufSlot, cbufOffset);
        Operand* high = Cbuf(cbufSlot, cbufOffset + 1);
        return Pack(context, low, high);
    }
    }
    ThrowInvalidFloatType(floatType);
}

Operand* UnpackImm(EmitterContext& context, DstFmt floatType, bool h, int imm) {
    switch (floatType) {
    case DstFmt::F32:
        return Const(imm);
    case DstFmt::F16:
        return HalfLane(context, Const(imm), h);
    case DstFmt::F64: {
        Operand* low = Const(0);
        Operand* high = Const(imm);
        return Pack(context, low, high);
    }
    }
    ThrowInvalidFloatType(floatType);
}

// Format 0 names no precision; writing it as some other one would store a value the program
// cannot read back, so it fails like a source of that format does.
void WriteFP(EmitterContext& context, DstFmt type, Operand* value, int rd) {
    switch (type) {
    case DstFmt::F32:
        Insts::Copy(context, Reg(rd), value);
        return;
    case DstFmt::F16: {
        Operand* packed = Insts::PackHalf2x16(context, value, Const(0));
        Insts::Copy(context, Reg(rd), packed);
        return;
    }
    case DstFmt::F64:
        InstEmitHelper::SetDest(context, value, rd, true);
        return;
    }
    ThrowInvalidFloatType(type);
}

} // namespace

// F2F

namespace {

void EmitF2F(EmitterContext& context, DstFmt srcType, DstFmt dstType, IntegerRound roundingMode, Operand* src, int rd,
             bool absolute, bool negate, bool saturate) {
    Instruction srcFpType = FloatType(srcType);
    Instruction dstFpType = FloatType(dstType);

    Operand* value = src;
    if (absolute) {
        value = Insts::FPAbsolute(context, value, srcFpType);
    }
    if (negate) {
        value = Insts::FPNegate(context, value, srcFpType);
    }

    if (srcType == dstType) {
        switch (static_cast<std::int32_t>(roundingMode)) {
        case 4:
            value = Insts::FPRound(context, value, dstFpType);
            break;
        case 5:
            value = Insts::FPFloor(context, value, dstFpType);
            break;
        case 6:
            value = Insts::FPCeiling(context, value, dstFpType);
            break;
        case 7:
            value = Insts::FPTruncate(context, value, dstFpType);
            break;
        default:
            break;
        }
    }

    // A half-precision value is single precision between its unpack and its pack, so half and
    // double convert through single precision.
    if (srcFpType == Instruction::FP32 && dstFpType == Instruction::FP64) {
        value = Insts::FP32ConvertToFP64(context, value);
    } else if (srcFpType == Instruction::FP64 && dstFpType == Instruction::FP32) {
        value = Insts::FP64ConvertToFP32(context, value);
    }

    if (saturate) {
        value = InstEmitHelper::Saturate(context, value, dstFpType);
    }
    WriteFP(context, dstType, value, rd);
}

} // namespace

void F2fR(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstF2fR>();
    Operand* src = UnpackReg(context, op.SrcFmt(), op.Sh(), op.Rb());
    EmitF2F(context, op.SrcFmt(), op.DstFmt(), op.RoundMode(), src, op.Rd(), op.AbsB(), op.NegB(), op.Sat());
}

void F2fI(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstF2fI>();
    Operand* src = UnpackImm(context, op.SrcFmt(), op.Sh(), FloatImm20Bits(op.Imm20()));
    EmitF2F(context, op.SrcFmt(), op.DstFmt(), op.RoundMode(), src, op.Rd(), op.AbsB(), op.NegB(), op.Sat());
}

void F2fC(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstF2fC>();
    Operand* src = UnpackCbuf(context, op.SrcFmt(), op.Sh(), op.CbufSlot(), op.CbufOffset());
    EmitF2F(context, op.SrcFmt(), op.DstFmt(), op.RoundMode(), src, op.Rd(), op.AbsB(), op.NegB(), op.Sat());
}

// F2I

namespace {

void EmitF2I(EmitterContext& context, DstFmt srcType, IDstFmt dstType, RoundMode2 roundingMode, Operand* src, int rd,
             bool absolute, bool negate) {
    auto dst = static_cast<std::int32_t>(dstType);
    bool is64Bits = dstType == IDstFmt::U64 || dstType == IDstFmt::S64;
    if (is64Bits) {
        context.GpuAccessor().Log("F2I to " + Decoders::ToString(dstType) +
                                  " converts only values in the 32-bit range.");
    }

    Instruction srcFpType = FloatType(srcType);
    Operand* value = src;
    if (absolute) {
        value = Insts::FPAbsolute(context, value, srcFpType);
    }
    if (negate) {
        value = Insts::FPNegate(context, value, srcFpType);
    }

    switch (static_cast<std::int32_t>(roundingMode) & 3) {
    case 0:
        value = Insts::FPRound(context, value, srcFpType);
        break;
    case 1:
        value = Insts::FPFloor(context, value, srcFpType);
        break;
    case 2:
        value = Insts::FPCeiling(context, value, srcFpType);
        break;
    default:
        value = Insts::FPTruncate(context, value, srcFpType);
        break;
    }

    bool isSigned = dst == 5 || dst == 6 || dst == 7;
    if (!isSigned) {
        // Negative values convert to 0.
        Operand* zero = srcFpType == Instruction::FP64 ? Insts::PackDouble2x32(context, 0.0) : Const(0);
        value = Insts::FPMaximum(context, value, zero, srcFpType);
    }

    if (srcFpType == Instruction::FP64) {
        value = isSigned ? Insts::FP64ConvertToS32(context, value) : Insts::FP64ConvertToU32(context, value);
    } else {
        value = isSigned ? Insts::FP32ConvertToS32(context, value) : Insts::FP32ConvertToU32(context, value);
    }

    if (dstType == IDstFmt::U16 || dstType == IDstFmt::S16) {
        Operand* min = Const(static_cast<std::int32_t>(InstEmitAluHelper::GetIntMin(dstType)));
        Operand* max = Const(static_cast<std::int32_t>(InstEmitAluHelper::GetIntMax(dstType)));
        value = isSigned ? Insts::IClampS32(context, value, min, max) : Insts::IClampU32(context, value, min, max);
    }

    Insts::Copy(context, Reg(rd), value);

    // A 64-bit result occupies the pair rd, rd + 1: its high word is the 32-bit result's
    // extension, so the pair reads back as the converted value rather than keeping a stale word.
    // An odd rd names no pair; it keeps the low word.
    if (is64Bits && (rd & 1) == 0) {
        Operand* high = dstType == IDstFmt::S64 ? Insts::ShiftRightS32(context, value, Const(31)) : Const(0);
        Insts::Copy(context, Reg(rd | 1), high);
    }
}

} // namespace

void F2iR(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstF2iR>();
    Operand* src = UnpackReg(context, op.SrcFmt(), op.Sh(), op.Rb());
    EmitF2I(context, op.SrcFmt(), op.IDstFmt(), op.RoundMode(), src, op.Rd(), op.AbsB(), op.NegB());
}

void F2iI(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstF2iI>();
    Operand* src = UnpackImm(context, op.SrcFmt(), op.Sh(), FloatImm20Bits(op.Imm20()));
    EmitF2I(context, op.SrcFmt(), op.IDstFmt(), op.RoundMode(), src, op.Rd(), op.AbsB(), op.NegB());
}

void F2iC(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstF2iC>();
    Operand* src = UnpackCbuf(context, op.SrcFmt(), op.Sh(), op.CbufSlot(), op.CbufOffset());
    EmitF2I(context, op.SrcFmt(), op.IDstFmt(), op.RoundMode(), src, op.Rd(), op.AbsB(), op.NegB());
}

// I2F

namespace {

void EmitI2F(EmitterContext& context, ISrcFmt srcType, DstFmt dstType, Operand* src, ByteSel byteSelection, int rd,
             bool absolute, bool negate) {
    auto format = static_cast<std::int32_t>(srcType) & 7;
    bool isSigned = (format & 4) != 0;

    Operand* value = IntAbsNeg(context, src, absolute, negate);
    value = SelectNarrow(context, value, format, byteSelection);

    // A 64-bit source converts its low word alone.
    if (dstType == DstFmt::F64) {
        value = isSigned ? Insts::IConvertS32ToFP64(context, value) : Insts::IConvertU32ToFP64(context, value);
    } else {
        value = isSigned ? Insts::IConvertS32ToFP32(context, value) : Insts::IConvertU32ToFP32(context, value);
    }
    WriteFP(context, dstType, value, rd);
}

} // namespace

void I2fR(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstI2fR>();
    EmitI2F(context, op.ISrcFmt(), op.DstFmt(), Reg(op.Rb()), op.ByteSel(), op.Rd(), op.AbsB(), op.NegB());
}

void I2fI(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstI2fI>();
    EmitI2F(context, op.ISrcFmt(), op.DstFmt(), Imm20(op.Imm20()), op.ByteSel(), op.Rd(), op.AbsB(), op.NegB());
}

void I2fC(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstI2fC>();
    EmitI2F(context, op.ISrcFmt(), op.DstFmt(), Cbuf(op.CbufSlot(), op.CbufOffset()), op.ByteSel(), op.Rd(), op.AbsB(),
            op.NegB());
}

// I2I

namespace {

void EmitI2I(EmitterContext& context, ISrcDstFmt srcType, ISrcDstFmt dstType, Operand* src, ByteSel byteSelection,
             int rd, bool absolute, bool negate, bool saturate, bool writeCC) {
    auto srcFormat = static_cast<std::int32_t>(srcType);
    auto dstFormat = static_cast<std::int32_t>(dstType);
    if ((srcFormat & ~4) > 2 || (dstFormat & ~4) > 2) {
        context.GpuAccessor().Log("I2I with the 64-bit formats " + Decoders::ToString(srcType) + " and " +
                                  Decoders::ToString(dstType) + " is not supported.");
        return;
    }

    Operand* value = SelectNarrow(context, src, srcFormat, byteSelection);
    value = IntAbsNeg(context, value, absolute, negate);

    if (saturate) {
        // The comparison follows the signedness of the value (a negated one is signed) and the
        // bounds are those of the destination within the source's range: a negative source
        // saturates to 0 in an unsigned destination, a large unsigned one to the signed maximum.
        std::int64_t min = InstEmitAluHelper::GetIntMin(dstType);
        std::int64_t max = InstEmitAluHelper::GetIntMax(dstType);
        bool signedValue = (srcFormat & 4) != 0 || negate;
        if (signedValue) {
            min = std::max<std::int64_t>(min, std::numeric_limits<std::int32_t>::min());
            max = std::min<std::int64_t>(max, std::numeric_limits<std::int32_t>::max());
        } else {
            min = std::max<std::int64_t>(min, 0);
        }
        Operand* minOperand = Const(static_cast<std::int32_t>(static_cast<std::uint32_t>(min)));
        Operand* maxOperand = Const(static_cast<std::int32_t>(static_cast<std::uint32_t>(max)));
        value = signedValue ? Insts::IClampS32(context, value, minOperand, maxOperand)
                            : Insts::IClampU32(context, value, minOperand, maxOperand);
    }

    Insts::Copy(context, Reg(rd), value);
    InstEmitAluHelper::SetZnFlags(context, value, writeCC, false);
}

} // namespace

void I2iR(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstI2iR>();
    EmitI2I(context, op.ISrcFmt(), op.IDstFmt(), Reg(op.Rb()), op.ByteSel(), op.Rd(), op.AbsB(), op.NegB(), op.Sat(),
            op.WriteCC());
}

void I2iI(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstI2iI>();
    EmitI2I(context, op.ISrcFmt(), op.IDstFmt(), Imm20(op.Imm20()), op.ByteSel(), op.Rd(), op.AbsB(), op.NegB(),
            op.Sat(), op.WriteCC());
}

void I2iC(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstI2iC>();
    EmitI2I(context, op.ISrcFmt(), op.IDstFmt(), Cbuf(op.CbufSlot(), op.CbufOffset()), op.ByteSel(), op.Rd(), op.AbsB(),
            op.NegB(), op.Sat(), op.WriteCC());
}

} // namespace Shader::Instructions
