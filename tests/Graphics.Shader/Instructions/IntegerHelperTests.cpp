/*
 * Checks the helpers shared by the integer instruction emitters: format limits, predicate reads,
 * sub-word extension, flag updates, long negation, carries, destination writes and half-precision
 * conversion. A test either builds operations in the fixture's context and compares the text of
 * Dump(), or seeds the machine, calls Run() and compares registers and flags. Dumps pin the exact
 * operations emitted, while runs pin only the values they produce. Fresh() begins a new case with
 * an empty operation list, so seeding and emission both have to come after it.
 */
#include "Common/Exception.h"
#include "Common/StringFormat.h"
#include "Graphics.Shader/Instructions/InstEmitAluHelper.h"
#include "Graphics.Shader/Instructions/InstEmitHelper.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Graphics.Shader/IntermediateRepresentation/RegisterType.h"
#include "Graphics.Shader/Translation/EmitterContextInsts.h"
#include "IntegerEmitTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>

namespace IntegerEmitTest {
namespace {

using Shader::Decoders::BoolOp;
using Shader::Decoders::HalfSwizzle;
using Shader::Decoders::IDstFmt;
using Shader::Decoders::ISrcDstFmt;
using Shader::Decoders::OFmt;
using Shader::Decoders::VectorSelect;
using Shader::Instructions::InstEmitAluHelper;
using Shader::Instructions::InstEmitHelper;
using Shader::IR::Instruction;
using Shader::IR::Operand;
using Shader::IR::OperandHelper;
using Shader::IR::RegisterType;
using Insts = Shader::Translation::EmitterContextInsts;

class IntegerHelperTest : public EmitFixture {
protected:
    static Operand* Reg(int index) { return OperandHelper::Register(index, RegisterType::Gpr); }
    // The helpers return operands, often temporaries or constants, and leave nothing in
    // machine.Gpr by themselves. Copying the result into a register before Run() is what makes its
    // value observable.
    void CopyTo(int rd, Operand* value) { Insts::Copy(Context(), Reg(rd), value); }
};

// Turns the outcome into one string, kind and message joined by ": ", or "no failure" when the
// limit call returns. A missing throw then shows up as an ordinary string mismatch. Being a
// template, it serves both format enums.
template <typename Format> std::string FailureOf(Format format, bool min) {
    try {
        if (min) {
            InstEmitAluHelper::GetIntMin(format);
        } else {
            InstEmitAluHelper::GetIntMax(format);
        }
    } catch (const Common::Exception& error) {
        return error.Kind() + ": " + error.Message();
    }
    return "no failure";
}

TEST_F(IntegerHelperTest, IntegerLimitsByFormatAndTheirFailures) {
    // The unsigned 32-bit maximum has to come back as a positive wide number; a result squeezed
    // into a signed 32-bit integer would read as -1 and fail here.
    EXPECT_EQ(InstEmitAluHelper::GetIntMax(IDstFmt::U32), 4294967295LL);
    EXPECT_EQ(InstEmitAluHelper::GetIntMin(IDstFmt::U16), 0);
    EXPECT_EQ(InstEmitAluHelper::GetIntMin(IDstFmt::S16), -32768);
    EXPECT_EQ(InstEmitAluHelper::GetIntMax(IDstFmt::S32), 2147483647);
    EXPECT_EQ(InstEmitAluHelper::GetIntMin(IDstFmt::S32), -2147483648LL);
    EXPECT_EQ(InstEmitAluHelper::GetIntMin(ISrcDstFmt::S8), -128);
    EXPECT_EQ(InstEmitAluHelper::GetIntMax(ISrcDstFmt::S8), 127);
    EXPECT_EQ(InstEmitAluHelper::GetIntMax(ISrcDstFmt::U8), 255);
    EXPECT_EQ(InstEmitAluHelper::GetIntMax(ISrcDstFmt::U16), 65535);
    EXPECT_EQ(InstEmitAluHelper::GetIntMax(ISrcDstFmt::U32), 4294967295LL);
    EXPECT_EQ(InstEmitAluHelper::GetIntMin(ISrcDstFmt::S16), -32768);

    EXPECT_EQ(FailureOf(IDstFmt::S64, true), "ArgumentException: The type \"S64\" is not a supported integer type.");
    EXPECT_EQ(FailureOf(IDstFmt::U64, false), "ArgumentException: The type \"U64\" is not a supported integer type.");
    // A cast value without an enumerator name appears in the message as its number, whereas S64
    // and U64 above appear by name.
    EXPECT_EQ(FailureOf(static_cast<IDstFmt>(0), false),
              "ArgumentException: The type \"0\" is not a supported integer type.");
    EXPECT_EQ(FailureOf(static_cast<ISrcDstFmt>(3), true),
              "ArgumentException: The type \"3\" is not a supported integer type.");
    EXPECT_EQ(FailureOf(static_cast<ISrcDstFmt>(7), false),
              "ArgumentException: The type \"7\" is not a supported integer type.");
}

TEST_F(IntegerHelperTest, PredicateReadsAndCombinations) {
    // PT reads as the constant -1; inverted, the complement is appended unfolded.
    Operand* pt = InstEmitHelper::GetPredicate(Context(), PT, false);
    EXPECT_EQ(pt->Type(), Shader::IR::OperandType::Constant);
    EXPECT_EQ(pt->Value(), -1);
    // Reading the constant adds no operation, so the dump below holds the complement alone.
    EXPECT_TRUE(Context().Operations().empty());
    InstEmitHelper::GetPredicate(Context(), PT, true);
    EXPECT_EQ(Dump(), "%0 = BitwiseNot 0xFFFFFFFF\n");

    // AND, OR and XOR of predicates; any other operation passes a through.
    for (int op = 0; op < 4; op++) {
        // Bit 0 of bits seeds predicate 1 and bit 1 seeds predicate 2. The second is read
        // inverted, so bits = 1 makes both x and y true: AND and OR then give true, XOR gives
        // false, and operation 3 returns x.
        for (int bits = 0; bits < 4; bits++) {
            Fresh();
            machine.Predicates[1] = B(bits & 1);
            machine.Predicates[2] = B(bits & 2);
            Operand* a = InstEmitHelper::GetPredicate(Context(), 1, false);
            Operand* b = InstEmitHelper::GetPredicate(Context(), 2, true);
            CopyTo(0, InstEmitAluHelper::GetPredLogicalOp(Context(), static_cast<BoolOp>(op), a, b));
            Run();
            bool x = bits & 1, y = !(bits & 2);
            bool expected = op == 0 ? x && y : op == 1 ? x || y : op == 2 ? x != y : x;
            EXPECT_EQ(machine.Gpr[0], B(expected)) << op << " " << bits;
        }
    }
}

TEST_F(IntegerHelperTest, ExtendSelectsBytesAndHalvesOrTheWholeWord) {
    // From low to high the bytes are 7F, 82, F1 and 8A, and both halves have their top bit set, so
    // signed and unsigned selections differ. Entries 8 to 13 repeat 0 to 5 with sign extension:
    // 0x82 becomes 0xFFFFFF82, while 0x7F stays as it is.
    const std::uint32_t value = 0x8AF1827Fu;
    const std::uint32_t expected[16] = {0x7F,        0x82,        0xF1,  0x8A,        0x827F,      0x8AF1,
                                        value,       value,       0x7F,  0xFFFFFF82u, 0xFFFFFFF1u, 0xFFFFFF8Au,
                                        0xFFFF827Fu, 0xFFFF8AF1u, value, value};
    for (int select = 0; select < 16; select++) {
        Fresh();
        machine.Gpr[1] = value;
        CopyTo(0, InstEmitAluHelper::Extend(Context(), Reg(1), static_cast<VectorSelect>(select)));
        Run();
        EXPECT_EQ(machine.Gpr[0], expected[select]) << select;
    }

    // Pins what a run can't tell apart: byte 0 still goes through a shift by zero before the mask,
    // while selector 7 hands back the word without adding an operation.
    Fresh();
    InstEmitAluHelper::Extend(Context(), Reg(1), static_cast<VectorSelect>(0));
    EXPECT_EQ(Dump(), "%0 = ShiftRightU32 r1, 0x0\n%1 = BitwiseAnd %0, 0xFF\n");
    Fresh();
    InstEmitAluHelper::Extend(Context(), Reg(1), static_cast<VectorSelect>(7));
    EXPECT_EQ(Dump(), "");
}

TEST_F(IntegerHelperTest, ZeroAndSignFlags) {
    // Nothing without setCC, even when extended.
    InstEmitAluHelper::SetZnFlags(Context(), Reg(1), false, true);
    EXPECT_TRUE(Context().Operations().empty());

    // Extended chains Z over a multi-word result: the new Z is the old Z combined with the zero
    // test of this word, while N comes from this word alone. A zero word therefore gives Z only if
    // OldZ was already set.
    struct Case {
        std::uint32_t Value;
        bool Extended;
        std::uint32_t OldZ;
        std::uint32_t Z, N;
    };
    const Case cases[] = {
        {0, false, 0, True, 0},   {5, false, True, 0, 0}, {0x80000000u, false, 0, 0, True},
        {0, true, True, True, 0}, {0, true, 0, 0, 0},     {0xFFFFFFFFu, true, True, 0, True},
    };
    for (const Case& test : cases) {
        Fresh();
        machine.Gpr[1] = test.Value;
        machine.Flags[0] = test.OldZ;
        InstEmitAluHelper::SetZnFlags(Context(), Reg(1), true, test.Extended);
        Run();
        EXPECT_EQ(machine.Flags[0], test.Z) << test.Value;
        EXPECT_EQ(machine.Flags[1], test.N) << test.Value;
    }

    // -0.0f must set Z and leave N clear, as a floating-point comparison does. Testing the sign
    // bit instead would set N for it.
    for (float value : {0.0f, -0.0f, 1.5f, -2.0f}) {
        Fresh();
        machine.Gpr[1] = std::bit_cast<std::uint32_t>(value);
        InstEmitAluHelper::SetFPZnFlags(Context(), Reg(1), true, Instruction::FP32);
        Run();
        EXPECT_EQ(machine.Flags[0], B(value == 0.0f)) << value;
        EXPECT_EQ(machine.Flags[1], B(value < 0.0f)) << value;
    }
    // The zero to compare with starts as a single-precision constant and is widened once; both
    // comparisons then reuse %0.
    Fresh();
    InstEmitAluHelper::SetFPZnFlags(Context(), Reg(1), true, Instruction::FP64);
    EXPECT_EQ(Dump(), "%0 = ConvertFP32ToFP64 0x0\n"
                      "%1 = CompareEqual|FP64 r1, %0\n"
                      "Z = Copy %1\n"
                      "%2 = CompareLess|FP64 r1, %0\n"
                      "N = Copy %2\n");
}

TEST_F(IntegerHelperTest, LongNegationAndCarries) {
    // The values probe the carry between the words. Negating 1 gives 0xFFFFFFFF in both words;
    // negating 0x100000000 leaves the low word 0 and carries into the high word, which becomes
    // 0xFFFFFFFF; 0x8000000000000000 is its own negation.
    const std::uint64_t values[] = {
        0, 1, 0xFFFFFFFFull, 0x100000000ull, 0x8000000000000000ull, 0xFFFFFFFFFFFFFFFFull, 0x123456789ABCDEF0ull};
    for (std::uint64_t value : values) {
        Fresh();
        machine.Gpr[1] = static_cast<std::uint32_t>(value);
        machine.Gpr[2] = static_cast<std::uint32_t>(value >> 32);
        auto [low, high] = InstEmitAluHelper::NegateLong(Context(), Reg(1), Reg(2));
        CopyTo(3, low);
        CopyTo(4, high);
        Run();
        // Unsigned subtraction wraps, so this is two's complement negation without the signed
        // overflow that 0x8000000000000000 would cause.
        std::uint64_t negated = 0 - value;
        EXPECT_EQ(machine.Gpr[3], static_cast<std::uint32_t>(negated)) << std::hex << value;
        EXPECT_EQ(machine.Gpr[4], static_cast<std::uint32_t>(negated >> 32)) << std::hex << value;
    }

    // The carry must read as the number 1, not as an all-ones truth value, because it is compared
    // with bit 32 of the 64-bit sum. 0xFFFFFFFF + 1 leaves 0 with carry 1, and 5 + 6 leaves 11
    // with carry 0.
    for (auto [a, b] : {std::pair{0xFFFFFFFFu, 1u}, std::pair{5u, 6u}, std::pair{0x80000000u, 0x80000000u}}) {
        Fresh();
        machine.Gpr[1] = a;
        machine.Gpr[2] = b;
        // Filled in by AddWithCarry through a reference, so it can be copied out only after that
        // call.
        Operand* carry = nullptr;
        CopyTo(3, InstEmitAluHelper::AddWithCarry(Context(), Reg(1), Reg(2), carry));
        CopyTo(4, carry);
        Run();
        EXPECT_EQ(machine.Gpr[3], a + b);
        EXPECT_EQ(machine.Gpr[4], (std::uint64_t{a} + b) >> 32);
    }
}

TEST_F(IntegerHelperTest, ZeroExtensionMasksTheLowBits) {
    // Sizes 0 and 32 are the edge cases: (1 << size) - 1 in 32 bits would give 0 for the first and
    // be undefined for the second, yet both must keep the whole word. The AND is emitted even when
    // its mask is full.
    for (auto [size, mask] : {std::pair{8, 0xFFu}, std::pair{16, 0xFFFFu}, std::pair{32, 0xFFFFFFFFu},
                              std::pair{0, 0xFFFFFFFFu}, std::pair{1, 1u}}) {
        Fresh();
        InstEmitHelper::ZeroExtendTo32(Context(), Reg(1), size);
        EXPECT_EQ(Dump(), "%0 = BitwiseAnd r1, 0x" + Common::StringFormat::Hex(mask) + "\n") << size;
    }
}

TEST_F(IntegerHelperTest, DestinationWritesOfWordsAndDoubles) {
    machine.Gpr[1] = 0x11111111u;
    InstEmitHelper::SetDest(Context(), Reg(1), 4, false);
    // Writes to RZ vanish.
    InstEmitHelper::SetDest(Context(), Reg(1), RZ, false);
    Run();
    EXPECT_EQ(machine.Gpr[4], 0x11111111u);
    // One line for two calls: the write to RZ is never emitted, rather than emitted and then
    // ignored by the machine.
    EXPECT_EQ(Dump(), "r4 = Copy r1\n");

    Fresh();
    Operand* value = Insts::PackDouble2x32(Context(), Reg(1), Reg(2));
    InstEmitHelper::SetDest(Context(), value, 5, true);
    EXPECT_EQ(Dump(), "%0 = PackDouble2x32 r1, r2\n"
                      "%1 = UnpackDouble2x32 %0\n"
                      "r5 = Copy %1\n"
                      "%2 = UnpackDouble2x32 #1 %0\n"
                      "r5 = Copy %2\n");
}

// Reads a constant operand's bits as a float. It suits only constants that hold a single-precision
// bit pattern, which is how the half immediates are expected to come back.
float FloatOf(Operand* operand) {
    return std::bit_cast<float>(operand->Value());
}

TEST_F(IntegerHelperTest, HalfPrecisionImmediatesAreExactConstants) {
    // Each argument supplies the upper ten bits of a half: 0x0F0 shifted left by 6 is 0x3C00,
    // which is 1.0, and 0x2F0 becomes 0xBC00, which is -1.0.
    auto lanes = InstEmitHelper::GetHalfSrc(Context(), 0x0F0, 0x2F0);
    EXPECT_EQ(FloatOf(lanes[0]), 1.0f);
    EXPECT_EQ(FloatOf(lanes[1]), -1.0f);

    // Here a single word carries both lanes, the low half first: 0x3555 is 0.333251953125 and
    // 0xC000 is -2.0.
    lanes = InstEmitHelper::GetHalfSrc(Context(), static_cast<std::int32_t>(0xC0003555u));
    EXPECT_EQ(FloatOf(lanes[0]), 0.333251953125f);
    EXPECT_EQ(FloatOf(lanes[1]), -2.0f);
    EXPECT_TRUE(Context().Operations().empty());

    // Subnormals, infinities and NaNs convert exactly (a NaN stays a NaN, quieted).
    EXPECT_EQ(InstEmitHelper::HalfToFloatBits(0x0001), std::bit_cast<std::uint32_t>(0x1p-24f));
    // The exponent is zero and the fraction is 512, so the magnitude is 512 * 2^-24 = 2^-15.
    EXPECT_EQ(InstEmitHelper::HalfToFloatBits(0x8200), std::bit_cast<std::uint32_t>(-0x1p-15f));
    EXPECT_EQ(InstEmitHelper::HalfToFloatBits(0x7C00), 0x7F800000u);
    // The fraction bit moves up by 13 places to 0x2000 and the quiet bit 0x00400000 is added.
    // Comparing bits is necessary, since a NaN never equals itself as a float.
    EXPECT_EQ(InstEmitHelper::HalfToFloatBits(0xFC01), 0xFFC02000u);
    EXPECT_EQ(InstEmitHelper::HalfToFloatBits(0x7BFF), std::bit_cast<std::uint32_t>(65504.0f));
}

TEST_F(IntegerHelperTest, HalfLanesUnpackAndPack) {
    // Indexed by the numeric swizzle: 0 takes the low half then the high one, 1 uses the source
    // whole, 2 repeats the low half and 3 the high half. A repeated half is still unpacked twice,
    // giving two distinct operands.
    const char* expected[] = {
        "%0 = UnpackHalf2x16 r1\n%1 = UnpackHalf2x16 #1 r1\n",
        "",
        "%0 = UnpackHalf2x16 r1\n%1 = UnpackHalf2x16 r1\n",
        "%0 = UnpackHalf2x16 #1 r1\n%1 = UnpackHalf2x16 #1 r1\n",
    };
    for (int swizzle = 0; swizzle < 4; swizzle++) {
        Fresh();
        auto lanes = InstEmitHelper::GetHalfUnpacked(Context(), Reg(1), static_cast<HalfSwizzle>(swizzle));
        EXPECT_EQ(Dump(), expected[swizzle]);
        // F32 hands out the one source operand for both lanes.
        EXPECT_EQ(lanes[0] == lanes[1], swizzle == 1);
    }

    // Indexed by the numeric format. Formats 2 and 3 merge with r4, the register passed last: 2
    // keeps its upper half beside lane 0, and 3 keeps its lower half beside lane 1.
    const char* packed[] = {
        "%0 = PackHalf2x16 r2, r3\n",
        "",
        "%0 = UnpackHalf2x16 #1 r4\n%1 = PackHalf2x16 r2, %0\n",
        "%0 = UnpackHalf2x16 r4\n%1 = PackHalf2x16 %0, r3\n",
    };
    for (int format = 0; format < 4; format++) {
        Fresh();
        Operand* result = InstEmitHelper::GetHalfPacked(Context(), static_cast<OFmt>(format), {Reg(2), Reg(3)}, 4);
        EXPECT_EQ(Dump(), packed[format]);
        // With nothing emitted, the dump can't show which operand was returned, so the register
        // index proves it is lane 0.
        if (format == 1) {
            EXPECT_EQ(result->GetRegister().Index, 2);
        }
    }

    // One value just past the last valid index and one just before the first. ADD_FAILURE follows
    // each call directly, so it is reached only when the call returns without throwing.
    for (int bad : {4, -1}) {
        try {
            InstEmitHelper::GetHalfUnpacked(Context(), Reg(1), static_cast<HalfSwizzle>(bad));
            ADD_FAILURE() << "no failure";
        } catch (const Common::Exception& error) {
            EXPECT_EQ(error.Kind(), "ArgumentException");
            EXPECT_EQ(error.Message(), "Invalid swizzle \"" + std::to_string(bad) + "\".");
        }
        try {
            InstEmitHelper::GetHalfPacked(Context(), static_cast<OFmt>(bad), {Reg(2), Reg(3)}, 4);
            ADD_FAILURE() << "no failure";
        } catch (const Common::Exception& error) {
            EXPECT_EQ(error.Kind(), "ArgumentException");
            EXPECT_EQ(error.Message(), "Invalid swizzle \"" + std::to_string(bad) + "\".");
        }
    }
}

TEST_F(IntegerHelperTest, AbsoluteThenNegateEveryLane) {
    // The helper replaces the array's elements in place, so afterwards the lanes hold new local
    // variables instead of r1 and r2. Absolute has to come first: that yields -|x|, whereas
    // negating first would lose the minus sign.
    std::array<Operand*, 2> lanes = {Reg(1), Reg(2)};
    InstEmitHelper::FPAbsNeg(Context(), lanes, true, true);
    EXPECT_EQ(Dump(), "%0 = Absolute|FP32 r1\n%1 = Negate|FP32 %0\n%2 = Absolute|FP32 r2\n%3 = Negate|FP32 %2\n");
    EXPECT_EQ(lanes[1]->Type(), Shader::IR::OperandType::LocalVariable);

    Fresh();
    std::array<Operand*, 2> untouched = {Reg(1), Reg(2)};
    InstEmitHelper::FPAbsNeg(Context(), untouched, false, false);
    EXPECT_TRUE(Context().Operations().empty());
}

} // namespace
} // namespace IntegerEmitTest
