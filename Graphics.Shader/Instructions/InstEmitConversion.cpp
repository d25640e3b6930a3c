#include "Graphics.Shader/Instructions/InstEmitters.h"

#include "Common/Exception.h"
#include "Graphics.Shader/Decoders/InstFormats.h"
#include "Graphics.Shader/IGpuAccessor.h"
#include "Graphics.Shader/Instructions/InstEmit.h"
#include "Graphics.Shader/Instructions/InstEmitAluHelper.h"
#include "Graphics.Shader/Instructions/InstEmitHelper.h"
#include "Graphics.Shader/Instructions/Operands.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/Translation/EmitterContext.h"
#include "Graphics.Shader/Translation/EmitterContextInsts.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <tuple>
#include <utility>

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
// srcHigh is the high word of a 64-bit source, null for the narrower ones.
void EmitI2F(Translation::EmitterContext& context, Decoders::ISrcFmt srcType, Decoders::DstFmt dstType,
             IR::Operand* src, IR::Operand* srcHigh, Decoders::ByteSel byteSelection, int rd, bool absolute,
             bool negate);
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
        switch (roundingMode) {
        case IntegerRound::Round:
            value = Insts::FPRound(context, value, dstFpType);
            break;
        case IntegerRound::Floor:
            value = Insts::FPFloor(context, value, dstFpType);
            break;
        case IntegerRound::Ceil:
            value = Insts::FPCeiling(context, value, dstFpType);
            break;
        case IntegerRound::Trunc:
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

// The integer range of an F2I destination: its smallest value, the power of two just above its
// largest (both exact in single and double precision), and its largest value as a bit pattern.
struct IntRange {
    double Min;
    double End;
    std::uint64_t Max;
    int Bits;
    bool Signed;
};

// The formats no member names (0 and 4) convert as U32.
IntRange RangeOf(IDstFmt type) {
    switch (type) {
    case IDstFmt::U16:
        return {0.0, 65536.0, 0xFFFFu, 16, false};
    case IDstFmt::S16:
        return {-32768.0, 32768.0, 0x7FFFu, 16, true};
    case IDstFmt::S32:
        return {-2147483648.0, 2147483648.0, 0x7FFFFFFFu, 32, true};
    case IDstFmt::U64:
        return {0.0, 18446744073709551616.0, 0xFFFFFFFFFFFFFFFFu, 64, false};
    case IDstFmt::S64:
        return {-9223372036854775808.0, 9223372036854775808.0, 0x7FFFFFFFFFFFFFFFu, 64, true};
    default:
        return {0.0, 4294967296.0, 0xFFFFFFFFu, 32, false};
    }
}

// A floating-point constant of the given precision, holding a value exact in both.
Operand* FloatConst(EmitterContext& context, double value, Instruction fpType) {
    if (fpType == Instruction::FP64) {
        return Insts::PackDouble2x32(context, value);
    }
    return Const(static_cast<std::int32_t>(std::bit_cast<std::uint32_t>(static_cast<float>(value))));
}

// One word (0 low, 1 high) of a value within the integer's range converted to a 64-bit integer.
Operand* ConvertToInt64Word(EmitterContext& context, Operand* value, bool isDouble, bool isSigned, std::int32_t word) {
    if (isSigned) {
        return isDouble ? Insts::FP64ConvertToS64(context, value, word) : Insts::FP32ConvertToS64(context, value, word);
    }
    return isDouble ? Insts::FP64ConvertToU64(context, value, word) : Insts::FP32ConvertToU64(context, value, word);
}

void EmitF2I(EmitterContext& context, DstFmt srcType, IDstFmt dstType, RoundMode2 roundingMode, Operand* src, int rd,
             bool absolute, bool negate) {
    Instruction srcFpType = FloatType(srcType);
    Operand* value = src;
    if (absolute) {
        value = Insts::FPAbsolute(context, value, srcFpType);
    }
    if (negate) {
        value = Insts::FPNegate(context, value, srcFpType);
    }

    switch (roundingMode) {
    case RoundMode2::Round:
        value = Insts::FPRound(context, value, srcFpType);
        break;
    case RoundMode2::Floor:
        value = Insts::FPFloor(context, value, srcFpType);
        break;
    case RoundMode2::Ceil:
        value = Insts::FPCeiling(context, value, srcFpType);
        break;
    default:
        value = Insts::FPTruncate(context, value, srcFpType);
        break;
    }

    // The hardware saturates: NaN gives 0, values below the range (-inf too) its smallest value,
    // values above it (+inf too) its largest. The host's conversion is undefined outside the
    // range, so the value is brought into [min, end) in floating point first, where min and end
    // are exact, with NaN and everything from end up replaced by 0; the ordered comparisons are
    // false for NaN. The converted value then gives way to the largest integer where the source
    // was at least end, which no float below end reaches when the largest integer has no exact
    // float.
    IntRange range = RangeOf(dstType);
    Operand* min = FloatConst(context, range.Min, srcFpType);
    Operand* end = FloatConst(context, range.End, srcFpType);
    Operand* zero = range.Min == 0.0 ? min : FloatConst(context, 0.0, srcFpType);
    Operand* below = Insts::FPCompareLess(context, value, min, srcFpType);
    Operand* clamped = Insts::ConditionalSelect(context, below, min, value, srcFpType);
    Operand* inRange = Insts::FPCompareLess(context, clamped, end, srcFpType);
    clamped = Insts::ConditionalSelect(context, inRange, clamped, zero, srcFpType);

    // A 64-bit result occupies the pair rd, rd + 1. An odd rd names no pair; it keeps the low word.
    bool isDouble = srcFpType == Instruction::FP64;
    bool writesPair = range.Bits == 64 && (rd & 1) == 0;
    Operand* low = nullptr;
    Operand* high = nullptr;
    if (range.Bits == 64) {
        low = ConvertToInt64Word(context, clamped, isDouble, range.Signed, 0);
        if (writesPair) {
            high = ConvertToInt64Word(context, clamped, isDouble, range.Signed, 1);
        }
    } else if (isDouble) {
        low = range.Signed ? Insts::FP64ConvertToS32(context, clamped) : Insts::FP64ConvertToU32(context, clamped);
    } else {
        low = range.Signed ? Insts::FP32ConvertToS32(context, clamped) : Insts::FP32ConvertToU32(context, clamped);
    }

    Operand* above = InstEmit::GetFPComparison(context, Decoders::FComp::Ge, value, end, srcFpType);
    low = Insts::ConditionalSelect(context, above, Const(static_cast<std::int32_t>(range.Max & 0xFFFFFFFFu)), low);
    Insts::Copy(context, Reg(rd), low);
    if (writesPair) {
        high = Insts::ConditionalSelect(context, above, Const(static_cast<std::int32_t>(range.Max >> 32)), high);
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

// The absolute value, then the negation, of the 64-bit integer high:low, as the 32-bit forms
// take them of a word.
std::pair<Operand*, Operand*> LongAbsNeg(EmitterContext& context, Operand* low, Operand* high, bool absolute,
                                         bool negate) {
    if (absolute) {
        Operand* isNegative = Insts::ICompareLess(context, high, Const(0));
        auto [negatedLow, negatedHigh] = InstEmitAluHelper::NegateLong(context, low, high);
        low = Insts::ConditionalSelect(context, isNegative, negatedLow, low);
        high = Insts::ConditionalSelect(context, isNegative, negatedHigh, high);
    }
    if (negate) {
        std::tie(low, high) = InstEmitAluHelper::NegateLong(context, low, high);
    }
    return {low, high};
}

void EmitI2F(EmitterContext& context, ISrcFmt srcType, DstFmt dstType, Operand* src, Operand* srcHigh,
             ByteSel byteSelection, int rd, bool absolute, bool negate) {
    auto format = static_cast<std::int32_t>(srcType) & 7;
    bool isSigned = (format & 4) != 0;
    bool isDouble = dstType == DstFmt::F64;

    Operand* value = nullptr;
    if (srcHigh != nullptr) {
        // A 64-bit source converts whole, rounded once.
        auto [low, high] = LongAbsNeg(context, src, srcHigh, absolute, negate);
        if (isSigned) {
            value =
                isDouble ? Insts::IConvertS64ToFP64(context, low, high) : Insts::IConvertS64ToFP32(context, low, high);
        } else {
            value =
                isDouble ? Insts::IConvertU64ToFP64(context, low, high) : Insts::IConvertU64ToFP32(context, low, high);
        }
        WriteFP(context, dstType, value, rd);
        return;
    }

    value = IntAbsNeg(context, src, absolute, negate);
    value = SelectNarrow(context, value, format, byteSelection);
    if (isDouble) {
        value = isSigned ? Insts::IConvertS32ToFP64(context, value) : Insts::IConvertU32ToFP64(context, value);
    } else {
        value = isSigned ? Insts::IConvertS32ToFP32(context, value) : Insts::IConvertU32ToFP32(context, value);
    }
    WriteFP(context, dstType, value, rd);
}

// Whether the source of an I2F is a 64-bit integer, which takes a pair of words.
bool Is64BitSource(ISrcFmt srcType) {
    return srcType == ISrcFmt::U64 || srcType == ISrcFmt::S64;
}

} // namespace

void I2fR(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstI2fR>();
    Operand* high = Is64BitSource(op.ISrcFmt()) ? Reg(op.Rb() | 1) : nullptr;
    EmitI2F(context, op.ISrcFmt(), op.DstFmt(), Reg(op.Rb()), high, op.ByteSel(), op.Rd(), op.AbsB(), op.NegB());
}

// The immediate is a sign-extended 20-bit number; as a 64-bit source its high word is the sign.
void I2fI(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstI2fI>();
    Operand* low = Imm20(op.Imm20());
    Operand* high = Is64BitSource(op.ISrcFmt()) ? Const(low->Value() < 0 ? -1 : 0) : nullptr;
    EmitI2F(context, op.ISrcFmt(), op.DstFmt(), low, high, op.ByteSel(), op.Rd(), op.AbsB(), op.NegB());
}

void I2fC(EmitterContext& context) {
    auto op = context.GetOp<Decoders::InstI2fC>();
    Operand* high = Is64BitSource(op.ISrcFmt()) ? Cbuf(op.CbufSlot(), op.CbufOffset() + 1) : nullptr;
    EmitI2F(context, op.ISrcFmt(), op.DstFmt(), Cbuf(op.CbufSlot(), op.CbufOffset()), high, op.ByteSel(), op.Rd(),
            op.AbsB(), op.NegB());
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
