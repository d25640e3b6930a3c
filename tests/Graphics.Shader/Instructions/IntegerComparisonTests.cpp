/*
 * Builds integer compare, select and min/max instruction words, emits them through the instruction
 * table and runs the resulting operations on a simulated machine, checking registers, predicates
 * and flags against plain C++ comparisons. A case follows a fixed order: Fresh clears the
 * translation and the machine, inputs are poked into the machine, Emit appends operations, and Run
 * executes what has been emitted since Fresh. Words emitted in one case share registers and flags,
 * which is how the 64-bit pairs pass their low-word or high-word outcome on. Two tests depart from
 * this: one compares the dumped operations as text, the other calls the comparison helpers
 * directly.
 */
#include "Common/Exception.h"
#include "Graphics.Shader/Instructions/InstEmit.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "IntegerEmitTestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <vector>

namespace IntegerEmitTest {
namespace {

// SetUp already calls Fresh, so a test with a single case can poke registers straight away; loops
// must call Fresh themselves between cases.
class IntegerComparisonTest : public EmitFixture {};

// CompareReference takes 64-bit signed values, so the widening of the arguments alone decides the
// order. For 0xFFFFFFFF and 1 under "less", the signed path compares -1 < 1 and gives true, while
// the unsigned path compares 4294967295 < 1 and gives false.
bool Compare32(int cmp, std::uint32_t a, std::uint32_t b, bool isSigned) {
    if (isSigned) {
        // The cast to int32_t must come before the widening to 64 bits, because that is what makes
        // bit 31 spread as a sign.
        return CompareReference(cmp, static_cast<std::int32_t>(a), static_cast<std::int32_t>(b));
    }
    return CompareReference(cmp, a, b);
}

// Ordered comparison of 64-bit values through their signed or unsigned order.
bool Compare64(int cmp, std::uint64_t a, std::uint64_t b, bool isSigned) {
    // No wider type is left to hold an unsigned 64-bit value here, so the zero extension used by
    // Compare32 is not available. With the top bit flipped, 0 becomes the smallest signed value
    // and 0xFFFFFFFFFFFFFFFF the largest.
    if (isSigned) {
        return CompareReference(cmp, static_cast<std::int64_t>(a), static_cast<std::int64_t>(b));
    }
    // Shift the unsigned range onto the signed one to keep the order.
    return CompareReference(cmp, static_cast<std::int64_t>(a ^ 0x8000000000000000ull),
                            static_cast<std::int64_t>(b ^ 0x8000000000000000ull));
}

// Covers equal values, both orders, and pairs whose order depends on signedness: 0x80000000 is
// below 0x7FFFFFFF when signed and above it when unsigned.
const std::vector<std::pair<std::uint32_t, std::uint32_t>> Pairs = {
    {0, 0}, {1, 2}, {2, 1}, {0xFFFFFFFFu, 1}, {1, 0xFFFFFFFFu}, {0x80000000u, 0x7FFFFFFFu}, {5, 5}, {0xFFFF8000u, 0},
};

TEST_F(IntegerComparisonTest, IsetpComparesEveryConditionInEveryForm) {
    const Forms forms{Pattern::IsetpR, Pattern::IsetpI, Pattern::IsetpC};
    for (Form form : {Form::R, Form::I, Form::C}) {
        for (int cmp = 0; cmp < 8; cmp++) {
            for (bool isSigned : {false, true}) {
                for (auto [a, b] : Pairs) {
                    // FormWord expects an immediate that survives sign extension from 20 bits. Of
                    // the second values in Pairs, 0x7FFFFFFF is the one skipped; 0xFFFFFFFF passes
                    // as -1.
                    if (form == Form::I && !FitsImm20(b)) {
                        continue;
                    }
                    SCOPED_TRACE(testing::Message() << "form " << static_cast<int>(form) << " cmp " << cmp << " signed "
                                                    << isSigned << std::hex << " a " << a << " b " << b);
                    // Fresh replaces the machine, so it has to precede the register write and also
                    // FormWord, which stores b in r2 or in the constant buffer while it builds the
                    // word.
                    Fresh();
                    machine.Gpr[1] = a;
                    // Pd = P1 (bits 3-5), Pdn = P2 (bits 0-2), BoolOp 3 takes the comparison alone.
                    Emit(FormWord(form, forms, 0, 1, b)
                             .Set(0, 3, 2)
                             .Set(3, 3, 1)
                             .Set(49, 3, cmp)
                             .SetBit(48, isSigned)
                             .Set(45, 2, 3)
                             .Set(39, 3, PT));
                    Run();
                    bool expected = Compare32(cmp, a, b, isSigned);
                    // Predicates are full 32-bit masks, so true has to be exactly 0xFFFFFFFF; a
                    // plain 1 would fail.
                    EXPECT_EQ(machine.Predicates[1], B(expected));
                    EXPECT_EQ(machine.Predicates[2], B(!expected));
                }
            }
        }
    }
}

// The second destination combines the inverted comparison with the same predicate; it is not the
// inverse of the first destination. With AND, a = 1 and a false predicate, the comparison is true,
// yet both destinations end up false.
TEST_F(IntegerComparisonTest, IsetpCombinesBothResultsWithTheSourcePredicate) {
    for (int boolOp = 0; boolOp < 3; boolOp++) {
        for (bool pred : {false, true}) {
            for (bool invert : {false, true}) {
                for (std::uint32_t a : {1u, 2u}) {
                    Fresh();
                    machine.Gpr[1] = a;
                    machine.Predicates[3] = B(pred);
                    // a < 2, unsigned.
                    Emit(I(Pattern::IsetpI, 0, 1, 2)
                             .Set(0, 3, 2)
                             .Set(3, 3, 1)
                             .Set(49, 3, 1)
                             .Set(45, 2, boolOp)
                             .Set(39, 3, 3)
                             .SetBit(42, invert));
                    Run();
                    // Comparing two bools with != is an exclusive or: the predicate is flipped
                    // when invert is set and kept otherwise.
                    bool r = a < 2, p = pred != invert;
                    // Mirrors the BoolOp field: 0 is AND, 1 is OR, 2 is XOR.
                    auto combine = [&](bool x) { return boolOp == 0 ? x && p : boolOp == 1 ? x || p : x != p; };
                    EXPECT_EQ(machine.Predicates[1], B(combine(r))) << boolOp << pred << invert << a;
                    EXPECT_EQ(machine.Predicates[2], B(combine(!r))) << boolOp << pred << invert << a;
                }
            }
        }
    }
}

// Pins the emitted operations and their order rather than a computed result, so nothing is run.
// Condition 7 and PT both appear as the constant 0xFFFFFFFF, and the operations on them are
// expected unfolded; simplifying them at emit time would break this text.
TEST_F(IntegerComparisonTest, IsetpAlwaysTrueWithPTKeepsItsOperations) {
    Emit(R(Pattern::IsetpR, 0, 1, 2).Set(0, 3, 2).Set(3, 3, 1).Set(49, 3, 7).Set(45, 2, 0).Set(39, 3, PT));
    EXPECT_EQ(Dump(), "%0 = BitwiseNot 0xFFFFFFFF\n"
                      "%1 = BitwiseAnd 0xFFFFFFFF, 0xFFFFFFFF\n"
                      "%2 = BitwiseAnd %0, 0xFFFFFFFF\n"
                      "p1 = Copy %1\n"
                      "p2 = Copy %2\n");

    // Both destinations PT: everything but the copies.
    Fresh();
    // Condition 1 with the signed bit clear selects the unsigned compare, and BoolOp 1 gives one
    // OR for each destination, even though neither result is stored.
    Emit(R(Pattern::IsetpR, 0, 1, 2).Set(0, 3, PT).Set(3, 3, PT).Set(49, 3, 1).Set(45, 2, 1).Set(39, 3, 4));
    EXPECT_EQ(Dump(), "%0 = CompareLessU32 r1, r2\n"
                      "%1 = BitwiseNot %0\n"
                      "%2 = BitwiseOr %0, p4\n"
                      "%3 = BitwiseOr %1, p4\n");
}

// A 64-bit comparison: the low words are subtracted with the flags written, then the high words
// are compared with the extended form, which reads Z and C.
TEST_F(IntegerComparisonTest, ExtendedComparisonsMatch64BitOrder) {
    // The list is crossed with itself, which also yields equal pairs. Some values share a high
    // word, such as 0x100000000 and 0x100000001, so the low words must decide; others differ in
    // order by signedness.
    const std::uint64_t values[] = {
        0,
        1,
        0xFFFFFFFFull,
        0x100000000ull,
        0x100000001ull,
        0x7FFFFFFFFFFFFFFFull,
        0x8000000000000000ull,
        0xFFFFFFFFFFFFFFFFull,
        0xFFFFFFFF00000000ull,
        0x80000000FFFFFFFFull,
    };
    for (int cmp = 0; cmp < 8; cmp++) {
        for (bool isSigned : {false, true}) {
            for (std::uint64_t a : values) {
                for (std::uint64_t b : values) {
                    SCOPED_TRACE(testing::Message()
                                 << "cmp " << cmp << " signed " << isSigned << std::hex << " a " << a << " b " << b);
                    Fresh();
                    machine.Gpr[0] = static_cast<std::uint32_t>(a);
                    machine.Gpr[1] = static_cast<std::uint32_t>(a >> 32);
                    machine.Gpr[2] = static_cast<std::uint32_t>(b);
                    machine.Gpr[3] = static_cast<std::uint32_t>(b >> 32);
                    // Computes r0 - r2 for its flags alone, since RZ drops the result; bit 47 asks
                    // for the flag write. For a = 0x100000000 and b = 0x100000001 the high words
                    // are equal, but 0 - 1 borrows and is not zero, so "less" must still come out
                    // true.
                    Emit(R(Pattern::IaddR, RZ, 0, 2).Set(48, 2, 1).SetBit(47, true));
                    Emit(R(Pattern::IsetpR, 0, 1, 3)
                             .Set(0, 3, 2)
                             .Set(3, 3, 1)
                             .Set(49, 3, cmp)
                             .SetBit(48, isSigned)
                             .SetBit(43, true)
                             .Set(45, 2, 0)
                             .Set(39, 3, PT));
                    // Reads the same flags as the ISETP before it, which leaves bit 47 clear and
                    // so does not request a flag write. Setting that bit there could change what
                    // this word sees.
                    Emit(R(Pattern::IsetR, 5, 1, 3)
                             .Set(49, 3, cmp)
                             .SetBit(48, isSigned)
                             .SetBit(43, true)
                             .Set(39, 3, PT));
                    Run();
                    bool expected = Compare64(cmp, a, b, isSigned);
                    EXPECT_EQ(machine.Predicates[1], B(expected));
                    EXPECT_EQ(machine.Predicates[2], B(!expected));
                    EXPECT_EQ(machine.Gpr[5], B(expected));
                }
            }
        }
    }
}

TEST_F(IntegerComparisonTest, IsetWritesMaskOrOneAndSetsFlags) {
    // OldZ is the zero flag before the instruction; Rd, Z and N are the expected register and
    // flags afterwards. N follows the top bit of the written value, so the mask 0xFFFFFFFF sets it
    // while 0x3F800000, the float 1.0, does not.
    struct Case {
        std::uint32_t A, B;
        bool BoolFloat;
        bool Extended;
        std::uint32_t OldZ;
        std::uint32_t Rd, Z, N;
    };
    // The last two rows differ in OldZ alone. Both write 0 to Rd, but with OldZ = 0 the new Z
    // stays 0, because the extended form combines the zero test with the previous flag.
    const Case cases[] = {
        {1, 1, false, false, 0, True, 0, True},
        {1, 2, false, false, 0, 0, True, 0},
        {1, 1, true, false, 0, 0x3F800000u, 0, 0},
        {1, 2, true, false, 0, 0, True, 0},
        // Extended equality keeps Z only while the lower words were zero.
        {1, 2, false, true, True, 0, True, 0},
        {1, 2, false, true, 0, 0, 0, 0},
    };
    for (const Case& test : cases) {
        Fresh();
        machine.Gpr[1] = test.A;
        machine.Gpr[2] = test.B;
        machine.Flags[0] = test.OldZ;
        // A value that is neither 0 nor the true mask, so a missing write to N cannot pass by
        // accident.
        machine.Flags[1] = 0x12345678u;
        // Eq with ISET.X reads Z: make the lower words equal.
        Emit(R(Pattern::IsetR, 0, 1, 2)
                 .Set(49, 3, 2)
                 .Set(45, 2, 0)
                 .Set(39, 3, PT)
                 .SetBit(44, test.BoolFloat)
                 .SetBit(43, test.Extended)
                 .SetBit(47, true));
        Run();
        EXPECT_EQ(machine.Gpr[0], test.Rd);
        EXPECT_EQ(machine.Flags[0], test.Z);
        EXPECT_EQ(machine.Flags[1], test.N);
    }

    // Immediate and constant-buffer forms.
    Fresh();
    // This is -2, which the first word matches against its sign-extended immediate. The second
    // word checks -2 < 3, which holds in signed order only; unsigned, 0xFFFFFFFE would be the
    // larger.
    machine.Gpr[1] = 0xFFFFFFFEu;
    machine.ConstantBuffers[{1, 3}] = 3;
    Emit(I(Pattern::IsetI, 0, 1, -2).Set(49, 3, 2).SetBit(48, true).Set(45, 2, 0).Set(39, 3, PT));
    Emit(C(Pattern::IsetC, 4, 1, 1, 3).Set(49, 3, 1).SetBit(48, true).Set(45, 2, 0).Set(39, 3, PT));
    Run();
    EXPECT_EQ(machine.Gpr[0], True);
    EXPECT_EQ(machine.Gpr[4], True);
}

TEST_F(IntegerComparisonTest, IcmpSelectsByComparingCWithZero) {
    struct Case {
        int Cmp;
        bool Signed;
        std::uint32_t C;
        bool SelectsA;
    };
    // The first and third rows share C = 0xFFFFFFFB: signed it is -5, below zero, and selects A;
    // unsigned nothing is below zero, so B is selected.
    const Case cases[] = {
        {1, true, 0xFFFFFFFBu, true}, {1, true, 0, false},  {1, false, 0xFFFFFFFBu, false},
        {2, false, 0, true},          {4, true, 1, true},   {4, true, 0x80000000u, false},
        {7, false, 9, true},          {0, false, 0, false},
    };
    for (const Case& test : cases) {
        Fresh();
        machine.Gpr[1] = 0xAAAA;
        machine.Gpr[2] = 0xBBBB;
        machine.Gpr[3] = test.C;
        machine.ConstantBuffers[{1, 3}] = 0xBBBB;
        machine.ConstantBuffers[{1, 4}] = test.C;
        // The four forms write r0, r4, r5 and r6, leaving sources r1 to r3 intact, so a single Run
        // can check them together. Bits 39-46 name the register holding C here, whereas the Rc
        // form uses that field for B.
        Emit(R(Pattern::IcmpR, 0, 1, 2).Set(39, 8, 3).Set(49, 3, test.Cmp).SetBit(48, test.Signed));
        Emit(I(Pattern::IcmpI, 4, 1, 0xBBBB).Set(39, 8, 3).Set(49, 3, test.Cmp).SetBit(48, test.Signed));
        Emit(C(Pattern::IcmpC, 5, 1, 1, 3).Set(39, 8, 3).Set(49, 3, test.Cmp).SetBit(48, test.Signed));
        // Rc: B from Rc (r2), C from the constant buffer.
        Emit(C(Pattern::IcmpRc, 6, 1, 1, 4).Set(39, 8, 2).Set(49, 3, test.Cmp).SetBit(48, test.Signed));
        Run();
        std::uint32_t expected = test.SelectsA ? 0xAAAAu : 0xBBBBu;
        EXPECT_EQ(machine.Gpr[0], expected) << test.Cmp << " " << test.C;
        EXPECT_EQ(machine.Gpr[4], expected);
        EXPECT_EQ(machine.Gpr[5], expected);
        EXPECT_EQ(machine.Gpr[6], expected);
    }
}

TEST_F(IntegerComparisonTest, ImnmxPicksMinimumOnATruePredicate) {
    struct Case {
        std::uint32_t A, B;
        bool Signed;
        int Pred;
        bool Invert;
        std::uint32_t Expected;
    };
    // A true predicate after the optional inversion takes the minimum, a false one the maximum.
    // For 5 and 0xFFFFFFFF the signed minimum is 0xFFFFFFFF, that is -1, while the unsigned
    // minimum is 5.
    const Case cases[] = {
        {5, 0xFFFFFFFFu, true, PT, false, 0xFFFFFFFFu},
        {5, 0xFFFFFFFFu, false, PT, false, 5},
        {5, 0xFFFFFFFFu, true, PT, true, 5},
        {5, 0xFFFFFFFFu, false, PT, true, 0xFFFFFFFFu},
        {5, 9, false, 3, false, 5},
        {5, 9, false, 4, false, 9},
        {0x80000000u, 0, true, PT, false, 0x80000000u},
    };
    for (const Case& test : cases) {
        Fresh();
        machine.Gpr[1] = test.A;
        machine.Gpr[2] = test.B;
        machine.Predicates[3] = True;
        machine.Predicates[4] = 0;
        machine.Flags[0] = 0x1234;
        Emit(R(Pattern::ImnmxR, 0, 1, 2)
                 .SetBit(48, test.Signed)
                 .Set(39, 3, test.Pred)
                 .SetBit(42, test.Invert)
                 .SetBit(47, true));
        Run();
        EXPECT_EQ(machine.Gpr[0], test.Expected) << test.A << " " << test.B << " " << test.Signed;
        // The flags describe the selected value, not the comparison, and must replace the stale
        // 0x1234 with a full mask or 0.
        EXPECT_EQ(machine.Flags[0], B(test.Expected == 0));
        EXPECT_EQ(machine.Flags[1], B((test.Expected & 0x80000000u) != 0));
    }

    Fresh();
    machine.Gpr[1] = 7;
    machine.ConstantBuffers[{1, 3}] = 2;
    // The signed minimum of 7 and -3 is -3, or 0xFFFFFFFD. The constant-buffer word inverts PT and
    // so takes the maximum of 7 and 2.
    Emit(I(Pattern::ImnmxI, 0, 1, -3).SetBit(48, true).Set(39, 3, PT));
    Emit(C(Pattern::ImnmxC, 4, 1, 1, 3).Set(39, 3, PT).SetBit(42, true));
    Run();
    EXPECT_EQ(machine.Gpr[0], 0xFFFFFFFDu);
    EXPECT_EQ(machine.Gpr[4], 7u);
}

// A 64-bit minimum or maximum as compilers write it: IMNMX.XHI.CC on the high words, then
// IMNMX.XLO on the low words, which follows the outcome the first left in the flags.
TEST_F(IntegerComparisonTest, ImnmxExtendedPairComputes64BitMinimumAndMaximum) {
    // Some pairs have high and low words that disagree. For 0x0000000200000003 and
    // 0x0000000300000001 the minimum is the first, so the low step must return 3 although 1 is the
    // smaller low word.
    const std::uint64_t values[] = {0x0000000200000003ull, 0x0000000300000001ull, 0x0000000200000001ull,
                                    0xFFFFFFFF00000005ull, 0x80000000FFFFFFFFull, 0x7FFFFFFF00000000ull,
                                    0xFFFFFFFFFFFFFFFFull, 0x0000000000000000ull};
    for (const std::uint64_t a : values) {
        for (const std::uint64_t b : values) {
            for (const bool isSigned : {false, true}) {
                for (const bool isMin : {false, true}) {
                    SCOPED_TRACE(testing::Message()
                                 << std::hex << "a " << a << " b " << b << " signed " << isSigned << " min " << isMin);
                    const bool less = isSigned ? static_cast<std::int64_t>(a) < static_cast<std::int64_t>(b) : a < b;
                    // When a equals b, less is false and either branch gives the same value, so
                    // ties need no special case.
                    const std::uint64_t expected = (less == isMin) ? a : b;
                    Fresh();
                    machine.Gpr[1] = static_cast<std::uint32_t>(a >> 32);
                    machine.Gpr[2] = static_cast<std::uint32_t>(b >> 32);
                    machine.Gpr[3] = static_cast<std::uint32_t>(a);
                    machine.Gpr[4] = static_cast<std::uint32_t>(b);
                    // The maximum is the minimum's form with the predicate inverted.
                    Emit(R(Pattern::ImnmxR, 11, 1, 2)
                             .Set(43, 2, 3)
                             .SetBit(47, true)
                             .SetBit(48, isSigned)
                             .Set(39, 3, PT)
                             .SetBit(42, !isMin));
                    // Must follow the XHI word, whose flags it consumes. The signed bit stays
                    // clear even for signed pairs, since the sign lives in the high word and low
                    // words order as unsigned.
                    Emit(R(Pattern::ImnmxR, 10, 3, 4).Set(43, 2, 1).Set(39, 3, PT).SetBit(42, !isMin));
                    Run();
                    EXPECT_EQ(machine.Gpr[11], static_cast<std::uint32_t>(expected >> 32));
                    EXPECT_EQ(machine.Gpr[10], static_cast<std::uint32_t>(expected));
                }
            }
        }
    }
}

// The compiler's 64-bit maximum writes each step over its first source: the XHI step's flags
// must come from the high words it was given, not from the result it wrote over a's.
TEST_F(IntegerComparisonTest, ImnmxExtendedPairAliasedOnItsFirstSourcesKeepsTheSourcesComparison) {
    // The high words make b the maximum, while a has the larger low word. If the flags came from
    // R6 after it was overwritten, the high words would look equal and the low step would wrongly
    // keep 0xFFFFFFFF.
    machine.Gpr[6] = 0x00000000u; // a = 0x00000000FFFFFFFF in R6:R5
    machine.Gpr[5] = 0xFFFFFFFFu;
    machine.Gpr[8] = 0x62377D44u; // b = 0x62377D443E68CAEB in R8:R7
    machine.Gpr[7] = 0x3E68CAEBu;
    Emit(Word(0x5C219F8000870606ull)); // IMNMX.XHI.CC R6, R6, R8, !PT
    Emit(Word(0x5C200F8000770505ull)); // IMNMX.U32.XLO R5, R5, R7, !PT
    Run();
    EXPECT_EQ(machine.Gpr[6], 0x62377D44u);
    EXPECT_EQ(machine.Gpr[5], 0x3E68CAEBu);
}

TEST_F(IntegerComparisonTest, ImnmxXmedIsReportedAndLeavesItsDestination) {
    machine.Gpr[0] = 0x1234;
    machine.Gpr[1] = 1;
    machine.Gpr[2] = 2;
    // Mode 2 in bits 43-44 is the unsupported one. It is expected to log and emit no write to r0,
    // whose start value 0x1234 differs from both sources, so either source being copied would
    // show.
    Emit(R(Pattern::ImnmxR, 0, 1, 2).Set(43, 2, 2).Set(39, 3, PT));
    Run();
    EXPECT_EQ(machine.Gpr[0], 0x1234u);
    // Compares the whole log, so a second message would fail the test as well.
    EXPECT_EQ(accessor.LogLines, std::vector<std::string>{"Shader instruction Imnmx.XMED is not supported."});
}

TEST_F(IntegerComparisonTest, UnknownConditionsFailWithTheirKinds) {
    Shader::IR::Operand* a = Shader::IR::OperandHelper::Constant(1);
    Shader::IR::Operand* b = Shader::IR::OperandHelper::Constant(2);
    // One past the last condition. The instruction field is three bits wide and cannot hold 8,
    // which is why the helpers are called directly instead of through Emit.
    auto cmp = static_cast<Shader::Decoders::IComp>(8);
    try {
        Shader::Instructions::InstEmit::GetIntComparison(Context(), cmp, a, b, false);
        FAIL() << "no failure";
    } catch (const Common::Exception& error) {
        EXPECT_EQ(error.Kind(), "InvalidOperationException");
        EXPECT_EQ(error.Message(), "Unexpected condition \"8\".");
    }
    // The extended helper gives the same message as the plain one but under a different kind, so
    // the two checks cannot be merged.
    try {
        Shader::Instructions::InstEmit::GetIntComparisonExtended(Context(), cmp, a, b, true);
        FAIL() << "no failure";
    } catch (const Common::Exception& error) {
        EXPECT_EQ(error.Kind(), "ArgumentException");
        EXPECT_EQ(error.Message(), "Unexpected condition \"8\".");
    }
}

} // namespace
} // namespace IntegerEmitTest
