// F2F, F2I, I2F and I2I: formats, rounding, byte and half-word selection, clamping, modifiers,
// flags and the rejected formats, run against C++ references.
#include "FloatEmitTestSupport.h"

#include "TestKit/ScalarSemantics.h"

#include "Common/Exception.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace {

using namespace FloatEmitTest;
using Shader::IR::Instruction;

// Both registers are even because doubles and 64-bit integers take a pair, low word first: R4 with
// R5, and R6 with R7.
constexpr int Rd = 4, Rb = 6;
// A 64-bit constant takes its low word from Offset and its high word from the word after it.
constexpr int Slot = 1, Offset = 2;
// The two-bit codes of the floating-point formats. Code 0 names no format and is rejected.
constexpr int F16 = 1, F32 = 2, F64 = 3;

// Register form of a conversion: Rd and the source register Rb.
Word Conv(std::string_view pattern, int rd, int rb) {
    return Op(pattern).Set(0, 8, static_cast<std::uint64_t>(rd)).Set(20, 8, static_cast<std::uint64_t>(rb));
}

// F2F with destination and source formats and the 3-bit rounding field.
Word F2f(int dst, int src, int rounding) {
    // The rounding field is split: the low two bits go to bit 39 and the third to bit 42. Rounding
    // 5 is stored as 1 at bit 39 and 1 at bit 42.
    return Conv(Pattern::F2fR, Rd, Rb)
        .Set(8, 2, static_cast<std::uint64_t>(dst))
        .Set(10, 2, static_cast<std::uint64_t>(src))
        .Set(39, 2, static_cast<std::uint64_t>(rounding & 3))
        .Set(42, 1, static_cast<std::uint64_t>(rounding >> 2));
}

// F2I with the 3-bit destination format, the source format and the rounding.
Word F2i(int dst, int src, int rounding) {
    // The destination's top bit marks a signed integer and is stored apart, at bit 12. Format 6, a
    // signed word, becomes 2 at bit 8 and 1 at bit 12.
    return Conv(Pattern::F2iR, Rd, Rb)
        .Set(8, 2, static_cast<std::uint64_t>(dst & 3))
        .Set(12, 1, static_cast<std::uint64_t>(dst >> 2))
        .Set(10, 2, static_cast<std::uint64_t>(src))
        .Set(39, 2, static_cast<std::uint64_t>(rounding));
}

Word I2f(int dst, int src, int byteSel) {
    // Here the integer is the source, so its sign bit goes to bit 13, and dst is a floating-point
    // format. The selector at bit 41 counts in bytes, for half-words too.
    return Conv(Pattern::I2fR, Rd, Rb)
        .Set(8, 2, static_cast<std::uint64_t>(dst))
        .Set(10, 2, static_cast<std::uint64_t>(src & 3))
        .Set(13, 1, static_cast<std::uint64_t>(src >> 2))
        .Set(41, 2, static_cast<std::uint64_t>(byteSel));
}

Word I2i(int dst, int src, int byteSel) {
    // Both formats are integers, each with its own sign bit: bit 12 for the destination and bit 13
    // for the source.
    return Conv(Pattern::I2iR, Rd, Rb)
        .Set(8, 2, static_cast<std::uint64_t>(dst & 3))
        .Set(12, 1, static_cast<std::uint64_t>(dst >> 2))
        .Set(10, 2, static_cast<std::uint64_t>(src & 3))
        .Set(13, 1, static_cast<std::uint64_t>(src >> 2))
        .Set(41, 2, static_cast<std::uint64_t>(byteSel));
}

class ConversionTest : public FloatFixture {
protected:
    // The conversions of the last run whose source lay outside the range of their integer, where
    // the host's conversion is undefined; "" when there is none.
    std::string UndefinedConversions() {
        // Reads the operands from the machine as the run left them, so it must be called after
        // EmitAndRun and before the next Fresh.
        std::string found;
        for (const Shader::IR::Operation* operation : Context().Operations()) {
            const Instruction inst = operation->Inst();
            double value = 0;
            double min = 0, end = 0;
            if (inst == Instruction::ConvertFP32ToS32 || inst == Instruction::ConvertFP32ToU32 ||
                inst == Instruction::ConvertFP32ToS64 || inst == Instruction::ConvertFP32ToU64) {
                // The float is widened to double, which is exact, so one comparison below serves
                // both source precisions.
                value = AsFloat(static_cast<std::uint32_t>(machine.ValueOf(operation->GetSource(0))));
            } else if (inst == Instruction::ConvertFP64ToS32 || inst == Instruction::ConvertFP64ToU32 ||
                       inst == Instruction::ConvertFP64ToS64 || inst == Instruction::ConvertFP64ToU64) {
                value = std::bit_cast<double>(machine.ValueOf(operation->GetSource(0)));
            } else {
                // Operations other than these eight conversions have no range to check.
                continue;
            }
            if (inst == Instruction::ConvertFP32ToS32 || inst == Instruction::ConvertFP64ToS32) {
                // The upper bound is exclusive and a power of two, because the largest integer
                // itself need not be representable: 2147483647 has no float, while 2147483648 has
                // one.
                min = -2147483648.0, end = 2147483648.0;
            } else if (inst == Instruction::ConvertFP32ToU32 || inst == Instruction::ConvertFP64ToU32) {
                // Conversion truncates toward zero, so a small negative fraction still gives a
                // defined 0 in an unsigned integer. The bound stays slightly inside -1.
                min = -0.99, end = 4294967296.0;
            } else if (inst == Instruction::ConvertFP32ToS64 || inst == Instruction::ConvertFP64ToS64) {
                min = -9223372036854775808.0, end = 9223372036854775808.0;
            } else {
                min = -0.99, end = 18446744073709551616.0;
            }
            // Written as a negated range test so that NaN, for which both comparisons are false,
            // is reported as well.
            if (!(value >= min && value < end)) {
                found += Shader::IR::ToString(inst) + " of " + std::to_string(value) + "; ";
            }
        }
        return found;
    }

    // Emits the word and expects ArgumentException with the message.
    void ExpectFailure(const Word& word, const std::string& message) {
        try {
            Emit(word);
            // Reached only when Emit returns normally. This is a recorded failure and not an
            // exception, so the handler below does not run for it.
            ADD_FAILURE() << "no failure";
        } catch (const Common::Exception& error) {
            // The handler takes any Common::Exception, so the kind has to be compared separately
            // from the message.
            EXPECT_EQ(error.Kind(), "ArgumentException");
            EXPECT_EQ(error.Message(), message);
        }
    }
};

TEST_F(ConversionTest, F2fRoundsOnlyBetweenEqualFormats) {
    const float values[] = {2.5f, -2.5f, 1.75f, -0.4f, 3.5f};
    for (int rounding = 0; rounding < 8; rounding++) {
        for (float value : values) {
            SCOPED_TRACE("rounding " + std::to_string(rounding) + " of " + std::to_string(value));
            Fresh();
            machine.Gpr[Rb] = FBits(value);
            EmitAndRun(F2f(F32, F32, rounding));
            // Roundings 0 to 3 leave the value as it is; only the codes with the third bit set
            // round to an integer.
            float expected = value;
            switch (rounding) {
            case 4:
                // In the host's default mode ties go to the even neighbour: 2.5 gives 2, -2.5
                // gives -2 and 3.5 gives 4.
                expected = std::nearbyint(value);
                break;
            case 5:
                expected = std::floor(value);
                break;
            case 6:
                expected = std::ceil(value);
                break;
            case 7:
                expected = std::trunc(value);
                break;
            }
            EXPECT_EQ(GetFloat(Rd), expected);

            // In double precision too; between formats the field is ignored.
            Fresh();
            SetDouble(Rb, value);
            EmitAndRun(F2f(F64, F64, rounding));
            EXPECT_EQ(GetDouble(Rd), static_cast<double>(expected));
            Fresh();
            machine.Gpr[Rb] = FBits(value);
            // With rounding 5, 1.75 becomes 1 between equal formats but must stay 1.75 here, and
            // no floor operation may have been emitted.
            EmitAndRun(F2f(F64, F32, rounding));
            EXPECT_EQ(GetDouble(Rd), static_cast<double>(value));
            EXPECT_EQ(Count(Instruction::Floor | Instruction::FP32) + Count(Instruction::Floor | Instruction::FP64),
                      0u);
        }
    }
}

TEST_F(ConversionTest, F2fConvertsBetweenEveryPairOfFormats) {
    // 1/3 is exact in none of them; each conversion rounds once to nearest.
    const double third = 1.0 / 3.0;
    const float thirdFloat = static_cast<float>(third);
    const std::uint16_t thirdHalf = H(thirdFloat);
    // The expected values of half sources start from the half's own value, since what was lost in
    // rounding 1/3 to half precision cannot come back when it is widened.
    const float halfThird = AsFloat(TestKit::ScalarSemantics::HalfToFloat(thirdHalf));

    struct Case {
        int dst, src;
        std::uint64_t expectedLow;
        std::uint64_t expectedHigh;
    };
    auto low = [](double value) { return DBits(value) & 0xFFFFFFFFu; };
    auto high = [](double value) { return DBits(value) >> 32; };
    // A high word of 0x1111 means the second register must be left alone; a real high word is
    // expected just for the double destinations. A half result fills the low lane and clears the
    // upper one.
    const Case cases[] = {
        {F32, F32, FBits(thirdFloat), 0x1111},
        {F64, F32, low(thirdFloat), high(thirdFloat)},
        {F32, F64, FBits(thirdFloat), 0x1111},
        {F64, F64, low(third), high(third)},
        // Half and single: the half lane is single precision between unpack and pack.
        {F32, F16, FBits(halfThird), 0x1111},
        {F16, F32, Halves(thirdHalf, 0), 0x1111},
        {F16, F16, Halves(thirdHalf, 0), 0x1111},
        // Half and double go through single precision.
        {F64, F16, low(halfThird), high(halfThird)},
        {F16, F64, Halves(thirdHalf, 0), 0x1111},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("dst " + std::to_string(c.dst) + " src " + std::to_string(c.src));
        Fresh();
        // Marks the register after Rd so that an unwanted write to it shows.
        machine.Gpr[Rd | 1] = 0x1111;
        if (c.src == F64) {
            SetDouble(Rb, third);
        } else if (c.src == F32) {
            machine.Gpr[Rb] = FBits(thirdFloat);
        } else {
            // The upper lane holds a different number, -5, so reading the wrong lane cannot pass.
            machine.Gpr[Rb] = Halves(thirdHalf, H(-5.0f));
        }
        EmitAndRun(F2f(c.dst, c.src, 0));
        EXPECT_EQ(machine.Gpr[Rd], c.expectedLow);
        EXPECT_EQ(machine.Gpr[Rd | 1], c.expectedHigh);
    }
}

TEST_F(ConversionTest, F2fHalfSourceLaneModifiersAndSaturation) {
    machine.Gpr[Rb] = Halves(H(1.5f), H(-3.0f));
    // Bit 41 selects the upper half-word of the source, so the result is -3 and not 1.5.
    EmitAndRun(F2f(F32, F16, 0).SetBit(41, true));
    EXPECT_EQ(GetFloat(Rd), -3.0f);

    // Absolute value, then negation, then saturation in the destination precision.
    struct Case {
        bool absolute, negate, saturate;
        float value, expected;
    };
    // The last two cases fix the order. 0.25 negated is -0.25 and then saturates to 0; saturating
    // first would leave -0.25. In the same way -0.25 must become 0.25 before saturation, or it
    // would be lost to 0.
    const Case cases[] = {{true, false, false, -3.0f, 3.0f}, {false, true, false, -3.0f, 3.0f},
                          {true, true, false, 3.0f, -3.0f},  {false, false, true, 3.0f, 1.0f},
                          {false, true, true, 0.25f, 0.0f},  {true, false, true, -0.25f, 0.25f}};
    for (const Case& c : cases) {
        Fresh();
        machine.Gpr[Rb] = FBits(c.value);
        EmitAndRun(F2f(F32, F32, 0).SetBit(49, c.absolute).SetBit(45, c.negate).SetBit(50, c.saturate));
        EXPECT_EQ(GetFloat(Rd), c.expected) << "case " << (&c - cases);
        Fresh();
        SetDouble(Rb, c.value);
        EmitAndRun(F2f(F64, F64, 0).SetBit(49, c.absolute).SetBit(45, c.negate).SetBit(50, c.saturate));
        EXPECT_EQ(GetDouble(Rd), c.expected) << "double case " << (&c - cases);
    }
}

TEST_F(ConversionTest, F2fImmediateAndConstantBufferSources) {
    // The immediate is the top of the float: 0x3FC00 is 1.5; for a double, of the high word.
    EmitAndRun(Op(Pattern::F2fI).Set(0, 8, Rd).Set(8, 2, F32).Set(10, 2, F32).Set(20, 19, 0x3FC00));
    EXPECT_EQ(GetFloat(Rd), 1.5f);
    Fresh();
    // The same shift gives 0x3FF80000, the high word of the double 1.5, whose low word is zero.
    EmitAndRun(Op(Pattern::F2fI).Set(0, 8, Rd).Set(8, 2, F32).Set(10, 2, F64).Set(20, 19, 0x3FF80));
    EXPECT_EQ(GetFloat(Rd), 1.5f);
    Fresh();
    std::uint64_t bits = DBits(-6.25);
    machine.ConstantBuffers[{Slot, Offset}] = static_cast<std::uint32_t>(bits);
    // The high word comes from the next constant-buffer word. -6.25 is exact in single precision,
    // so narrowing it adds no rounding.
    machine.ConstantBuffers[{Slot, Offset + 1}] = static_cast<std::uint32_t>(bits >> 32);
    EmitAndRun(C(Pattern::F2fC, Rd, 0, Slot, Offset).Set(8, 2, F32).Set(10, 2, F64));
    EXPECT_EQ(GetFloat(Rd), -6.25f);
    Fresh();
    machine.ConstantBuffers[{Slot, Offset}] = Halves(H(0.5f), H(2.0f));
    // The lane selector works on constant-buffer words too and picks 2.0 from the upper half.
    EmitAndRun(C(Pattern::F2fC, Rd, 0, Slot, Offset).Set(8, 2, F32).Set(10, 2, F16).SetBit(41, true));
    EXPECT_EQ(GetFloat(Rd), 2.0f);
}

TEST_F(ConversionTest, FormatZeroFailsAsSourceAndAsDestination) {
    const std::string message = "Invalid floating point type \"0\".";
    ExpectFailure(F2f(F32, 0, 0), message);
    ExpectFailure(F2f(0, F32, 0), message);
    // The source format bits are not set at all here, so they read as format 0.
    ExpectFailure(Op(Pattern::F2fI).Set(8, 2, F32), message);
    ExpectFailure(C(Pattern::F2fC, Rd, 0, Slot, Offset).Set(8, 2, F32), message);
    // F2I has a floating-point type only as its source, and I2F only as its destination, so the
    // zero is placed on that side in each.
    ExpectFailure(F2i(6, 0, 0), message);
    ExpectFailure(I2f(0, 6, 0), message);
}

TEST_F(ConversionTest, F2iRoundsClampsAndConvertsBySignedness) {
    struct Case {
        int dst, rounding;
        float value;
        std::uint32_t expected;
    };
    // The low two bits give the width and adding 4 makes the format signed: U16 is 1 and S16 is 5.
    constexpr int U16 = 1, U32 = 2, S16 = 5, S32 = 6;
    // Rounding comes first and clamping second: -3.5 floors to -4 and then clamps to 0 for U32.
    // The 16-bit signed results are sign-extended, so -300 fills the whole register, and 40000
    // fits S32 but stops at 32767 for S16.
    const Case cases[] = {
        {U32, 1, -3.5f, 0},
        {S32, 1, -3.5f, static_cast<std::uint32_t>(-4)},
        {S32, 0, 2.5f, 2},
        {S32, 0, -3.5f, static_cast<std::uint32_t>(-4)},
        {S32, 2, -2.5f, static_cast<std::uint32_t>(-2)},
        {S32, 3, -2.7f, static_cast<std::uint32_t>(-2)},
        {S32, 3, 40000.0f, 40000},
        {S16, 3, 40000.0f, 32767},
        {S16, 3, -40000.0f, static_cast<std::uint32_t>(-32768)},
        {S16, 3, -300.0f, static_cast<std::uint32_t>(-300)},
        {U16, 3, 70000.0f, 65535},
        {U16, 3, -5.0f, 0},
        {U32, 2, 3.25f, 4},
        {U32, 3, 3.0e9f, 3000000000u},
    };
    for (const Case& c : cases) {
        Fresh();
        machine.Gpr[Rb] = FBits(c.value);
        EmitAndRun(F2i(c.dst, F32, c.rounding));
        EXPECT_EQ(machine.Gpr[Rd], c.expected) << "case " << (&c - cases);
        // A correct result is not enough: an out-of-range conversion could give the right number
        // on one host and another elsewhere.
        EXPECT_EQ(UndefinedConversions(), "") << "case " << (&c - cases);
        EXPECT_TRUE(accessor.LogLines.empty());
    }

    // Double and half sources, with the modifiers applied before rounding.
    Fresh();
    SetDouble(Rb, -7.9);
    EmitAndRun(F2i(S32, F64, 3));
    EXPECT_EQ(machine.Gpr[Rd], static_cast<std::uint32_t>(-7));
    Fresh();
    SetDouble(Rb, -7.9);
    // The absolute value turns -7.9 into 7.9, which truncates to 7. Without it the negative number
    // would clamp to 0.
    EmitAndRun(F2i(U32, F64, 3).SetBit(49, true));
    EXPECT_EQ(machine.Gpr[Rd], 7u);
    Fresh();
    machine.Gpr[Rb] = Halves(H(1.5f), H(-6.5f));
    // The upper half is -6.5; negated it is 6.5, and its floor is 6. Rounding before the negation
    // would have given 7.
    EmitAndRun(F2i(S32, F16, 1).SetBit(41, true).SetBit(45, true));
    EXPECT_EQ(machine.Gpr[Rd], 6u);
}

double Rounded(double value, int rounding) {
    // The reference for F2I's two-bit rounding field; the default stands for code 3. Infinities
    // and NaN pass through unchanged and are left to the saturation step.
    switch (rounding) {
    case 0:
        return std::nearbyint(value);
    case 1:
        return std::floor(value);
    case 2:
        return std::ceil(value);
    default:
        return std::trunc(value);
    }
}

TEST_F(ConversionTest, F2iSaturatesEveryDestinationFromEverySourceInEveryRoundingMode) {
    constexpr int U16 = 1, U32 = 2, U64 = 3, S16 = 5, S32 = 6, S64 = 7;
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The edges of every range, the largest floats below them, halves beside them, and the
    // special values. Each is taken as a float too, where it rounds to the nearest float.
    const double values[] = {nan,
                             -nan,
                             inf,
                             -inf,
                             0.0,
                             -0.0,
                             0.5,
                             -0.5,
                             -1.0,
                             2.5,
                             -2.5,
                             32767.5,
                             32768.0,
                             -32768.5,
                             -32769.0,
                             65535.5,
                             65536.0,
                             2147483520.0,
                             2147483647.0,
                             2147483647.5,
                             2147483648.0,
                             -2147483648.0,
                             -2147483648.5,
                             -2147483904.0,
                             3.0e9,
                             4294967040.0,
                             4294967295.5,
                             4294967296.0,
                             9007199254740993.0,
                             -3.4e18,
                             9223371487098961920.0,
                             9223372036854774784.0,
                             9223372036854775808.0,
                             -9223372036854775808.0,
                             -9223373136366403584.0,
                             18446742974197923840.0,
                             18446744073709549568.0,
                             18446744073709551616.0,
                             1.0e30,
                             -1.0e30,
                             1.0e300,
                             std::numeric_limits<float>::denorm_min(),
                             -std::numeric_limits<double>::denorm_min()};
    for (int dst : {U16, U32, U64, S16, S32, S64}) {
        for (int src : {F32, F64}) {
            for (int rounding = 0; rounding < 4; rounding++) {
                for (double wide : values) {
                    // The expected result has to start from the number the register really holds.
                    // As a float 2147483647.0 becomes 2147483648.0, which lies beyond the S32
                    // range although the double does not.
                    const double value = src == F32 ? static_cast<double>(static_cast<float>(wide)) : wide;
                    SCOPED_TRACE("dst " + std::to_string(dst) + " src " + std::to_string(src) + " rounding " +
                                 std::to_string(rounding) + " value " + std::to_string(value));
                    Fresh();
                    if (src == F32) {
                        machine.Gpr[Rb] = FBits(static_cast<float>(value));
                    } else {
                        SetDouble(Rb, value);
                    }
                    // Tells a 64-bit result, which must replace this word, from a narrower one,
                    // which must leave it in place.
                    machine.Gpr[Rd | 1] = 0x1234;
                    EmitAndRun(F2i(dst, src, rounding));
                    // Rounding in double is exact for the float sources too, because each float is
                    // representable as a double.
                    const std::uint64_t expected = TestKit::ScalarSemantics::F2iResult(Rounded(value, rounding), dst);
                    EXPECT_EQ(machine.Gpr[Rd], static_cast<std::uint32_t>(expected));
                    // Formats 3 and 7 are the 64-bit ones, and their high word goes to the second
                    // register.
                    EXPECT_EQ(machine.Gpr[Rd | 1],
                              (dst & 3) == 3 ? static_cast<std::uint32_t>(expected >> 32) : 0x1234u);
                    EXPECT_EQ(UndefinedConversions(), "");
                    EXPECT_TRUE(accessor.LogLines.empty());
                }
            }
        }
    }
}

TEST_F(ConversionTest, F2iTo64BitsOfAnOddRegisterWritesItsLowWordAlone) {
    constexpr int S64 = 7;
    machine.Gpr[Rb] = FBits(-3.4e18f);
    machine.Gpr[Rd + 1] = 0x1234;
    // The second Set replaces the destination chosen by F2i with register 5, which is odd and so
    // cannot start a pair.
    EmitAndRun(F2i(S64, F32, 3).Set(0, 8, static_cast<std::uint64_t>(Rd + 1)));
    const auto expected = static_cast<std::uint64_t>(static_cast<std::int64_t>(-3.4e18f));
    // A float of this size is a multiple of 2^38, so the low word is 0 and has to replace the
    // 0x1234 stored before. Saturating to 32 bits would have left 0x80000000 instead.
    EXPECT_EQ(machine.Gpr[Rd + 1], static_cast<std::uint32_t>(expected));
    EXPECT_EQ(Count(Instruction::ConvertFP32ToS64), 1u);
}

TEST_F(ConversionTest, I2fSelectsBytesAndHalvesAfterTheModifiers) {
    // From the lowest up the bytes are 7F, FF, 81 and 80, so both signs occur among the bytes and
    // half-words selected.
    const std::uint32_t value = 0x8081FF7Fu;
    for (int format = 0; format < 8; format++) {
        for (int byteSel = 0; byteSel < 4; byteSel++) {
            int width = (format & 3) == 0 ? 8 : (format & 3) == 1 ? 16 : 32;
            // A half-word at byte 3 would reach past the word. The 64-bit formats read a register
            // pair and have a test of their own.
            if ((width == 16 && byteSel == 3) || (format & 3) == 3) {
                continue;
            }
            SCOPED_TRACE("format " + std::to_string(format) + " byte " + std::to_string(byteSel));
            Fresh();
            machine.Gpr[Rb] = value;
            EmitAndRun(I2f(F32, format, byteSel));
            // A full word ignores the selector, so all four byte positions expect the same value.
            // For half-words, position 1 takes the middle two bytes, 0x81FF.
            std::uint32_t part = width == 32 ? value : (value >> (byteSel * 8)) & ((1u << width) - 1u);
            float expected = 0;
            if ((format & 4) != 0) {
                // Moving the part to the top and shifting back arithmetically extends its sign:
                // the byte 0xFF becomes 0xFF000000 and then -1, while the unsigned branch gives
                // 255.
                std::int32_t shifted = static_cast<std::int32_t>(part << (32 - width));
                expected = static_cast<float>(shifted >> (32 - width));
            } else {
                expected = static_cast<float>(part);
            }
            EXPECT_EQ(GetFloat(Rd), expected);
        }
    }

    // The negation acts on the whole word before the byte is taken: -(0xFFFFFF05) has low byte 0xFB.
    Fresh();
    machine.Gpr[Rb] = 0xFFFFFF05u;
    EmitAndRun(I2f(F32, 0, 0).SetBit(45, true));
    EXPECT_EQ(GetFloat(Rd), 251.0f);
    Fresh();
    machine.Gpr[Rb] = 0xFFFFFFF0u;
    // Format 6 is a signed word, so 0xFFFFFFF0 is -16 and its absolute value 16.
    EmitAndRun(I2f(F32, 6, 0).SetBit(49, true));
    EXPECT_EQ(GetFloat(Rd), 16.0f);
}

TEST_F(ConversionTest, I2fWritesEveryDestinationFormat) {
    machine.Gpr[Rb] = static_cast<std::uint32_t>(-7);
    // The same word would convert to 4294967289 as unsigned; format 6 makes it -7.
    EmitAndRun(I2f(F64, 6, 0));
    EXPECT_EQ(GetDouble(Rd), -7.0);
    Fresh();
    machine.Gpr[Rb] = 0xFFFFFFFFu;
    EmitAndRun(I2f(F64, 2, 0));
    EXPECT_EQ(GetDouble(Rd), 4294967295.0);
    Fresh();
    machine.Gpr[Rb] = 3;
    EmitAndRun(I2f(F16, 2, 0));
    // A half result takes the low lane, and the upper lane is written as zero.
    EXPECT_EQ(machine.Gpr[Rd], Halves(H(3.0f), 0));
    // A 64-bit source converts the whole pair.
    Fresh();
    machine.Gpr[Rb] = 9;
    machine.Gpr[Rb + 1] = 1;
    // The pair holds 2^32 + 9. Floats are 512 apart at that size, so the 9 rounds away; reading
    // the low word alone would give 9.
    EmitAndRun(I2f(F32, 3, 0));
    EXPECT_EQ(GetFloat(Rd), 4294967296.0f);

    // The immediate form sign-extends its 20 bits like the integer instructions.
    Fresh();
    // Nineteen ones and the sign at bit 56 make twenty ones, which extend to -1.
    EmitAndRun(
        Op(Pattern::I2fI).Set(0, 8, Rd).Set(8, 2, F32).Set(10, 2, 2).Set(13, 1, 1).Set(20, 19, 0x7FFFF).Set(56, 1, 1));
    EXPECT_EQ(GetFloat(Rd), -1.0f);
    Fresh();
    machine.ConstantBuffers[{Slot, Offset}] = 0x00012300u;
    // Source format 1 is an unsigned half-word and the selector is 1, so the bits taken are
    // 0x0123, which is 291.
    EmitAndRun(C(Pattern::I2fC, Rd, 0, Slot, Offset).Set(8, 2, F32).Set(10, 2, 1).Set(41, 2, 1));
    EXPECT_EQ(GetFloat(Rd), 291.0f);
}

TEST_F(ConversionTest, I2fFrom64BitsConvertsThePairRoundedOnce) {
    constexpr int U64 = 3, S64 = 7;
    // Exact values, the first integers that need rounding, ties, and the value that rounding
    // first to double and then to float would get wrong (2^60 + 2^36 + 1 lies just above the
    // halfway point between two floats, but rounds to the halfway point as a double).
    const std::uint64_t values[] = {0,
                                    1,
                                    0xFFFFFFFFu,
                                    0x100000000u,
                                    (1ull << 24) + 1,
                                    (1ull << 24) + 3,
                                    (1ull << 53) + 1,
                                    (1ull << 53) + 3,
                                    (1ull << 60) + (1ull << 36) + 1,
                                    (1ull << 60) + (1ull << 36),
                                    0x7FFFFFFFFFFFFFFFu,
                                    0x8000000000000000u,
                                    0x8000000000000001u,
                                    0xFFFFFFFFFFFFFFFFu,
                                    0xFFFFFFFF00000000u,
                                    static_cast<std::uint64_t>(-((1ll << 53) + 1)),
                                    0xD0D0C60000000000u};
    // Converts straight from the 64-bit integer to the target type, so the reference rounds once
    // as well. It returns bits, which lets one type carry both precisions.
    auto reference = [](std::uint64_t value, bool isSigned, bool isDouble) -> std::uint64_t {
        if (isSigned) {
            auto s = static_cast<std::int64_t>(value);
            return isDouble ? DBits(static_cast<double>(s)) : FBits(static_cast<float>(s));
        }
        return isDouble ? DBits(static_cast<double>(value)) : FBits(static_cast<float>(value));
    };
    for (std::uint64_t value : values) {
        for (int src : {U64, S64}) {
            for (int dst : {F32, F64}) {
                for (int modifiers = 0; modifiers < 4; modifiers++) {
                    bool absolute = modifiers & 1, negate = modifiers & 2;
                    SCOPED_TRACE("value " + std::to_string(value) + " src " + std::to_string(src) + " dst " +
                                 std::to_string(dst) + " modifiers " + std::to_string(modifiers));
                    // The modifiers act on the 64-bit integer, as on a word in the 32-bit forms.
                    std::uint64_t operand = value;
                    // The sign is taken from bit 63 even when the source format is unsigned, so
                    // the absolute value can change large unsigned inputs.
                    if (absolute && static_cast<std::int64_t>(operand) < 0) {
                        // Negation is done on unsigned numbers, where it wraps. 0x8000000000000000
                        // maps to itself, and the same step on a signed integer would overflow.
                        operand = 0 - operand;
                    }
                    if (negate) {
                        operand = 0 - operand;
                    }
                    Fresh();
                    machine.Gpr[Rb] = static_cast<std::uint32_t>(value);
                    machine.Gpr[Rb + 1] = static_cast<std::uint32_t>(value >> 32);
                    EmitAndRun(I2f(dst, src, 0).SetBit(49, absolute).SetBit(45, negate));
                    // The operand is read by the source's signedness after the modifiers: 1
                    // negated is -1 for S64 but 2^64 - 1 for U64, which rounds to 2^64.
                    const std::uint64_t expected = reference(operand, src == S64, dst == F64);
                    if (dst == F64) {
                        EXPECT_EQ(DBits(GetDouble(Rd)), expected);
                    } else {
                        EXPECT_EQ(machine.Gpr[Rd], expected);
                    }
                }
            }
        }
    }

    // The constant-buffer form reads the next word as the high one; the immediate form's high
    // word is the sign of its 20 bits.
    Fresh();
    machine.ConstantBuffers[{Slot, Offset}] = 1;
    machine.ConstantBuffers[{Slot, Offset + 1}] = 0x00200000u;
    // The pair is 2^53 + 1, halfway between two doubles, and the tie goes to the even one, 2^53.
    EmitAndRun(C(Pattern::I2fC, Rd, 0, Slot, Offset).Set(8, 2, F64).Set(10, 2, 3).Set(13, 1, 1));
    EXPECT_EQ(GetDouble(Rd), 9007199254740992.0);
    Fresh();
    EmitAndRun(
        Op(Pattern::I2fI).Set(0, 8, Rd).Set(8, 2, F32).Set(10, 2, 3).Set(13, 1, 1).Set(20, 19, 0x7FFFF).Set(56, 1, 1));
    EXPECT_EQ(GetFloat(Rd), -1.0f);
    Fresh();
    // The bits are those of the case before, but the source is now unsigned. The sign-extended
    // immediate is 2^64 - 1, and the nearest float is 2^64.
    EmitAndRun(
        Op(Pattern::I2fI).Set(0, 8, Rd).Set(8, 2, F32).Set(10, 2, 3).Set(13, 1, 0).Set(20, 19, 0x7FFFF).Set(56, 1, 1));
    EXPECT_EQ(GetFloat(Rd), 18446744073709551616.0f);
}

TEST_F(ConversionTest, I2iSaturatesToTheDestinationRangeFromEitherSignedness) {
    constexpr int U8 = 0, U16 = 1, U32 = 2, S8 = 4, S16 = 5, S32 = 6;
    struct Case {
        int dst, src;
        std::uint32_t value;
        bool saturate;
        std::uint32_t expected;
    };
    // Without saturation the destination width has no effect: 300 stays 300 for U8, and the byte
    // 0xFB read as signed stays -5 in all 32 bits. With saturation the source's signedness decides
    // the side: 0xFFFFFFFF from U32 is large and stops at 0x7FFFFFFF.
    const Case cases[] = {
        {U8, U32, 300, true, 255},
        {U8, U32, 300, false, 300},
        {S16, S32, 70000, true, 32767},
        {S16, S32, static_cast<std::uint32_t>(-70000), true, static_cast<std::uint32_t>(-32768)},
        {U16, U32, 70000, true, 65535},
        {S32, S8, 0xFB, false, static_cast<std::uint32_t>(-5)},
        {U8, S8, 0xFB, false, static_cast<std::uint32_t>(-5)},
        // A negative source saturates to 0 in an unsigned destination.
        {U8, S8, 0xFB, true, 0},
        {U8, S32, static_cast<std::uint32_t>(-5), true, 0},
        {U32, S32, static_cast<std::uint32_t>(-5), true, 0},
        {U32, S32, 0x7FFFFFFFu, true, 0x7FFFFFFFu},
        // A large unsigned source saturates to the signed maximum.
        {S32, U32, 0xFFFFFFFFu, true, 0x7FFFFFFFu},
        {S8, U32, 0x80000000u, true, 127},
        {S8, U8, 200, true, 127},
        {S16, U16, 0xFFFF, true, 32767},
        {U16, U8, 0xFF, true, 255},
    };
    for (const Case& c : cases) {
        Fresh();
        machine.Gpr[Rb] = c.value;
        // The selector is 0, so byte and half-word sources come from the low end of the register.
        EmitAndRun(I2i(c.dst, c.src, 0).SetBit(50, c.saturate));
        EXPECT_EQ(machine.Gpr[Rd], c.expected) << "case " << (&c - cases);
    }
}

TEST_F(ConversionTest, I2iSelectsBeforeTheModifiersAndSetsFlags) {
    constexpr int S8 = 4, U16 = 1, S32 = 6;
    machine.Gpr[Rb] = 0x0000FB00u;
    // Byte 1 is 0xFB, or -5 as signed, and its absolute value is 5. Taken on the whole word, which
    // is positive, the absolute value would change nothing and the result would be -5. This is the
    // reverse of the order in I2F.
    EmitAndRun(I2i(S32, S8, 1).SetBit(49, true).SetBit(47, true));
    EXPECT_EQ(machine.Gpr[Rd], 5u);
    // Bit 47 asks for the flags, which describe the result: 5 is neither zero nor negative.
    EXPECT_EQ(machine.Flags[0], 0u);
    EXPECT_EQ(machine.Flags[1], 0u);

    Fresh();
    machine.Gpr[Rb] = 0x00050000u;
    // The half-word starting at byte 2 is 5, and the negation makes it -5, so the negative flag is
    // set.
    EmitAndRun(I2i(S32, U16, 2).SetBit(45, true).SetBit(47, true));
    EXPECT_EQ(machine.Gpr[Rd], static_cast<std::uint32_t>(-5));
    EXPECT_EQ(machine.Flags[1], True);

    // A negated unsigned value is signed when it saturates.
    Fresh();
    machine.Gpr[Rb] = 0x00050000u;
    // -5 saturates to 0 in U16, and the zero flag follows the saturated value. Read as unsigned it
    // would be a huge number and stop at 65535.
    EmitAndRun(I2i(U16, U16, 2).SetBit(45, true).SetBit(50, true).SetBit(47, true));
    EXPECT_EQ(machine.Gpr[Rd], 0u);
    EXPECT_EQ(machine.Flags[0], True);

    Fresh();
    machine.ConstantBuffers[{Slot, Offset}] = 0x80000000u;
    // S16 from the high half-word of a constant-buffer word.
    EmitAndRun(
        C(Pattern::I2iC, Rd, 0, Slot, Offset).Set(8, 2, 1).Set(12, 1, 1).Set(10, 2, 1).Set(13, 1, 1).Set(41, 2, 2));
    // The upper half-word is 0x8000, the lowest S16 value, and its sign fills the rest of the
    // register.
    EXPECT_EQ(machine.Gpr[Rd], static_cast<std::uint32_t>(-32768));

    Fresh();
    // Both formats are signed words and the twenty immediate bits are all ones, so the result is
    // -1, the all-ones word compared through True.
    EmitAndRun(Op(Pattern::I2iI)
                   .Set(0, 8, Rd)
                   .Set(8, 2, 2)
                   .Set(12, 1, 1)
                   .Set(10, 2, 2)
                   .Set(13, 1, 1)
                   .Set(20, 19, 0x7FFFF)
                   .Set(56, 1, 1));
    EXPECT_EQ(machine.Gpr[Rd], True);
}

TEST_F(ConversionTest, I2iWith64BitFormatsAppendsNothingAndWarns) {
    // Each pair has a 64-bit format, 3 or 7, on one side and a 32-bit one on the other, so either
    // side alone is enough to drop the instruction.
    for (auto [dst, src] : {std::pair{3, 6}, std::pair{6, 3}, std::pair{7, 2}, std::pair{2, 7}}) {
        Fresh();
        // Flags and saturation are requested too, so that their operations would be counted if
        // they were still appended.
        Emit(I2i(dst, src, 0).SetBit(47, true).SetBit(50, true));
        EXPECT_EQ(OperationCount(), 0u);
        // Fatal, because the next line reads the first log entry.
        ASSERT_EQ(accessor.LogLines.size(), 1u);
        EXPECT_NE(accessor.LogLines[0].find("I2I"), std::string::npos);
    }
}

} // namespace
