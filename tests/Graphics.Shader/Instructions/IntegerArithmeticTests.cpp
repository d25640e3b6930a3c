/*
 * Checks integer add, scaled add, address and multiply instructions by running them and comparing
 * registers and flags with results worked out in plain C++. A typical case calls Fresh, loads
 * registers, flags or constant buffers in machine, queues instruction words with Emit, calls Run
 * and then reads machine again. The loops sweep forms, modes and operand values, and take their
 * expected values from small reference functions built around AddReference. Two tests compare the
 * emitted operations through Dump instead of running them, and the tests for invalid encodings
 * also read the log lines collected by accessor.
 */
#include "IntegerEmitTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace IntegerEmitTest {
namespace {

// Adds the flag comparison to the shared emit fixture. GoogleTest builds a new fixture for each
// test, so a test that runs one program can skip Fresh, while loops need it before every case.
class IntegerArithmeticTest : public EmitFixture {
protected:
    // Compares the four condition flags in their storage order: index 0 is Z, 1 is N, 2 is C and 3
    // is V. expected.Result is not looked at here, so callers compare the destination register
    // themselves.
    void ExpectFlags(const AddFlags& expected) {
        EXPECT_EQ(machine.Flags[0], B(expected.Z)) << "Z";
        EXPECT_EQ(machine.Flags[1], B(expected.N)) << "N";
        EXPECT_EQ(machine.Flags[2], B(expected.C)) << "C";
        EXPECT_EQ(machine.Flags[3], B(expected.V)) << "V";
    }
};

// Each entry is a, then b. They reach the edges of the adder: 0x7FFFFFFF + 1 overflows as signed
// without a carry, 0xFFFFFFFF + 1 carries out and gives zero, and 0x80000000 - 1 overflows the
// other way. Some b values do not fit the short immediate, so the immediate form skips them.
const std::vector<std::pair<std::uint32_t, std::uint32_t>> Pairs = {
    {0, 0},
    {0x7FFFFFFFu, 1},
    {0xFFFFFFFFu, 1},
    {5, 3},
    {3, 5},
    {7, 0},
    {0, 7},
    {0x80000000u, 1},
    {0, 0x80000000u},
    {0x80000000u, 0x80000000u},
    {0x12345678u, 0x9ABCDEF0u},
    {0xFFFFFFFFu, 0xFFFFFFFFu},
};

// The adder inputs for an addend mode: 1 subtracts b, 2 subtracts a, as a + ~b + 1.
AddFlags IaddReference(std::uint32_t a, std::uint32_t b, int avgMode, std::uint32_t carryIn, bool extended) {
    // Modes 0 and 3 invert neither input and add no 1, so without a carry input mode 3 is expected
    // to give the same sum as mode 0.
    std::uint32_t x = avgMode == 2 ? ~a : a;
    std::uint32_t y = avgMode == 1 ? ~b : b;
    // An extended operation takes the incoming carry in place of the constant 1 of a subtraction.
    // 5 - 3 is 5 + ~3 + 1 = 2, but with extended set and carryIn 0 it is 5 + ~3 = 1, which is the
    // borrow from a lower word.
    std::uint32_t in = extended ? carryIn : (avgMode == 1 || avgMode == 2 ? 1u : 0u);
    return AddReference(x, y, in);
}

TEST_F(IntegerArithmeticTest, IaddFlagsFollowTheAdderInEveryFormAndMode) {
    const Forms forms{Pattern::IaddR, Pattern::IaddI, Pattern::IaddC};
    for (Form form : {Form::R, Form::I, Form::C}) {
        for (int avgMode = 0; avgMode < 4; avgMode++) {
            for (auto [a, b] : Pairs) {
                // The immediate form can encode b only if FitsImm20 accepts it. The register and
                // constant-buffer forms still run the skipped pairs.
                if (form == Form::I && !FitsImm20(b)) {
                    continue;
                }
                SCOPED_TRACE(testing::Message() << "form " << static_cast<int>(form) << " mode " << avgMode << " a 0x"
                                                << std::hex << a << " b 0x" << b);
                Fresh();
                // Only a is loaded here; b is handed to FormWord, which builds the word for the
                // chosen form.
                machine.Gpr[1] = a;
                // Bits 48-49 hold the addend mode, and bit 47 makes the instruction write the
                // flags that ExpectFlags reads.
                Emit(FormWord(form, forms, 0, 1, b).Set(48, 2, avgMode).SetBit(47, true));
                Run();
                AddFlags expected = IaddReference(a, b, avgMode, 0, false);
                EXPECT_EQ(machine.Gpr[0], expected.Result);
                ExpectFlags(expected);
            }
        }
    }
}

// The expected flags are written out as literals, so this test does not lean on IaddReference and
// would still notice an error shared by the reference and the emitter.
TEST_F(IntegerArithmeticTest, IaddNamedFlagCases) {
    struct Case {
        std::uint32_t A, B;
        int AvgMode;
        bool Z, N, C, V;
    };
    // Traced through the adder, 9 - 0 is 9 + 0xFFFFFFFF + 1 = 0x100000009, so the carry is set. 3
    // - 5 is 3 + 0xFFFFFFFA + 1 = 0xFFFFFFFE with no carry, which means a borrow, and bit 31 sets
    // N. The row {0, 9, 2} swaps the operands through mode 2 and computes 9 - 0 again.
    const Case cases[] = {
        {0x7FFFFFFFu, 1, 0, false, true, false, true},
        {0xFFFFFFFFu, 1, 0, true, false, true, false},
        // A subtraction sets the carry when it does not borrow, also when subtracting 0.
        {9, 0, 1, false, false, true, false},
        {0, 9, 2, false, false, true, false},
        {3, 5, 1, false, true, false, false},
        // 0 - INT_MIN overflows.
        {0, 0x80000000u, 1, false, true, false, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << test.A << " " << test.B << " mode " << test.AvgMode);
        Fresh();
        machine.Gpr[1] = test.A;
        machine.Gpr[2] = test.B;
        Emit(R(Pattern::IaddR, 0, 1, 2).Set(48, 2, test.AvgMode).SetBit(47, true));
        Run();
        // The leading 0 fills the Result member, which ExpectFlags ignores.
        ExpectFlags({0, test.Z, test.N, test.C, test.V});
    }
}

// This instruction has a full 32-bit immediate, so every pair is used and there is no FitsImm20
// check. Its mode, carry-input and flag-write bits lie elsewhere than in the shorter forms;
// reading the wrong bits would change the sum or leave the flags unwritten.
TEST_F(IntegerArithmeticTest, Iadd32iReadsItsOwnFieldBits) {
    for (int avgMode = 0; avgMode < 4; avgMode++) {
        for (auto [a, b] : Pairs) {
            Fresh();
            machine.Gpr[1] = a;
            // With the carry set on entry, the modes that add give a + b + 1, while the
            // subtractions give the plain difference: for 5 and 3, mode 0 yields 9 and mode 1
            // yields 2.
            machine.Flags[2] = True;
            // The 64-bit chain test expects an extended IADD to fold the earlier Z into its own.
            // Starting with Z set makes the final Z depend on this one result, as the single-word
            // reference assumes.
            machine.Flags[0] = True;
            // X bit 53, WriteCC bit 52, AvgMode bits 55-56.
            Emit(I32(Pattern::Iadd32i, 0, 1, b).Set(55, 2, avgMode).SetBit(53, true).SetBit(52, true));
            Run();
            AddFlags expected = IaddReference(a, b, avgMode, 1, true);
            EXPECT_EQ(machine.Gpr[0], expected.Result) << avgMode << " " << a << " " << b;
            ExpectFlags(expected);
        }
    }
}

// Two IADDs, the first writing the carry and the second consuming it, make one 64-bit addition
// or subtraction; the flags after the second describe the whole 64-bit result.
TEST_F(IntegerArithmeticTest, IaddCarryChainsAdd64AndSubtract64) {
    // The values lie on both sides of the word boundary and of the 64-bit sign, so pairs such as
    // 0xFFFFFFFF + 1 must pass a carry from the low word to the high word.
    const std::uint64_t values[] = {
        0,
        1,
        0xFFFFFFFFull,
        0x100000000ull,
        0x1234567890ABCDEFull,
        0x8000000000000000ull,
        0x7FFFFFFFFFFFFFFFull,
        0xFFFFFFFFFFFFFFFFull,
        0xFFFFFFFF00000000ull,
        0x00000001FFFFFFFFull,
    };
    for (int avgMode : {0, 1, 2}) {
        for (std::uint64_t a : values) {
            for (std::uint64_t b : values) {
                SCOPED_TRACE(testing::Message() << "mode " << avgMode << std::hex << " a 0x" << a << " b 0x" << b);
                Fresh();
                // a is held in r1:r0 and b in r3:r2, high word first; the result goes to r5:r4, so
                // neither instruction overwrites a source of the other.
                machine.Gpr[0] = static_cast<std::uint32_t>(a);
                machine.Gpr[1] = static_cast<std::uint32_t>(a >> 32);
                machine.Gpr[2] = static_cast<std::uint32_t>(b);
                machine.Gpr[3] = static_cast<std::uint32_t>(b >> 32);
                // The low words must come first, with bit 47 storing the carry that bit 43 of the
                // next instruction consumes. For 0x100000000 - 1 the low word gives 0xFFFFFFFF
                // without a carry, and the high word gives 1 + 0xFFFFFFFE... wrapped to 0 once ~0
                // and that missing carry are added.
                Emit(R(Pattern::IaddR, 4, 0, 2).Set(48, 2, avgMode).SetBit(47, true));
                Emit(R(Pattern::IaddR, 5, 1, 3).Set(48, 2, avgMode).SetBit(43, true).SetBit(47, true));
                Run();

                std::uint64_t expected = avgMode == 0 ? a + b : avgMode == 1 ? a - b : b - a;
                // An addition carried out if the wrapped sum is below a. A subtraction sets the
                // carry when it does not borrow, so equal operands count as carry set.
                bool carry = avgMode == 0 ? expected < a : avgMode == 1 ? a >= b : b >= a;
                std::uint64_t result = (std::uint64_t{machine.Gpr[5]} << 32) | machine.Gpr[4];
                EXPECT_EQ(result, expected);
                EXPECT_EQ(machine.Flags[2], B(carry)) << "C";
                // Z must cover both words: 0 + 1 leaves r5 at zero, yet Z has to be clear because
                // r4 is 1.
                EXPECT_EQ(machine.Flags[0], B(expected == 0)) << "Z";
                EXPECT_EQ(machine.Flags[1], B((expected >> 63) != 0)) << "N";
            }
        }
    }
}

TEST_F(IntegerArithmeticTest, Iadd3SelectsNegatesShiftsAndAdds) {
    struct Case {
        int Lrs;
        int PartA, PartB, PartC;
        bool NegA, NegB, NegC;
    };
    // The rows try the four shift settings, where 0 and 3 leave the sum alone, then half selects
    // and negations separately and together. The select order is a, b, c.
    const Case cases[] = {
        {0, 0, 0, 0, false, false, false}, {1, 0, 0, 0, false, false, false}, {2, 0, 0, 0, false, false, false},
        {3, 0, 0, 0, false, false, false}, {0, 2, 0, 0, false, false, false}, {0, 1, 2, 1, false, false, false},
        {2, 2, 1, 0, true, false, true},   {1, 0, 0, 0, false, true, false},  {0, 1, 1, 2, true, true, true},
    };
    const std::uint32_t a = 0x12345678u, b = 0x9ABCDEF0u, c = 0x0F0F1234u;
    // Select 1 takes the low half and 2 the high half, both zero-extended; 0 keeps the whole word.
    auto part = [](std::uint32_t value, int select) {
        return select == 1 ? value & 0xFFFFu : select == 2 ? value >> 16 : value;
    };
    for (const Case& test : cases) {
        Fresh();
        machine.Gpr[1] = a;
        machine.Gpr[2] = b;
        machine.Gpr[3] = c;
        // Bits 39-46 name the third source register, r3. The half selects for a, b and c go
        // downwards from bit 35 in steps of two, and so do the negate bits from 51 in steps of
        // one.
        Emit(R(Pattern::Iadd3R, 0, 1, 2)
                 .Set(39, 8, 3)
                 .Set(37, 2, test.Lrs)
                 .Set(35, 2, test.PartA)
                 .Set(33, 2, test.PartB)
                 .Set(31, 2, test.PartC)
                 .SetBit(51, test.NegA)
                 .SetBit(50, test.NegB)
                 .SetBit(49, test.NegC));
        Run();
        std::uint32_t x = part(a, test.PartA), y = part(b, test.PartB), z = part(c, test.PartC);
        // Negation follows the half select and acts on the full 32-bit word, so selecting 0x1234
        // and negating gives 0xFFFFEDCC rather than a negated half.
        x = test.NegA ? 0u - x : x;
        y = test.NegB ? 0u - y : y;
        z = test.NegC ? 0u - z : z;
        std::uint32_t sum = x + y;
        // The shift applies to the wrapped 32-bit sum of a and b before c is added. With whole
        // words, a + b is 0xACF13568, so the right shift gives 0xACF1 and c is then added
        // unshifted.
        sum = test.Lrs == 1 ? sum >> 16 : test.Lrs == 2 ? sum << 16 : sum;
        EXPECT_EQ(machine.Gpr[0], sum + z) << test.Lrs << " " << test.PartA << test.PartB << test.PartC;
    }

    // The immediate and constant-buffer forms add whole words.
    Fresh();
    machine.Gpr[1] = 100;
    machine.Gpr[3] = 1000;
    Emit(I(Pattern::Iadd3I, 0, 1, -7).Set(39, 8, 3).SetBit(49, true));
    // The buffer word can be set after the Emit above because operands are read when Run executes.
    // The key {1, 3} matches the last two arguments of the constant-buffer word below.
    machine.ConstantBuffers[{1, 3}] = 50;
    Emit(C(Pattern::Iadd3C, 4, 1, 1, 3).Set(39, 8, 3).SetBit(51, true));
    Run();
    // Bit 49 negates c, giving -907 as a wrapped word; in the second instruction bit 51 negates a,
    // giving 950.
    EXPECT_EQ(machine.Gpr[0], 100u - 7u - 1000u);
    EXPECT_EQ(machine.Gpr[4], 0u - 100u + 50u + 1000u);
}

// Half select 3 names no half. The instruction still writes a result from the full word,
// 0x00010002 + 0x00030004, with RZ adding zero as third source, and logs one line.
TEST_F(IntegerArithmeticTest, Iadd3LogsAnInvalidHalfSelectAndUsesTheWholeWord) {
    machine.Gpr[1] = 0x00010002u;
    machine.Gpr[2] = 0x00030004u;
    Emit(R(Pattern::Iadd3R, 0, 1, 2).Set(39, 8, RZ).Set(35, 2, 3));
    Run();
    EXPECT_EQ(machine.Gpr[0], 0x00040006u);
    // The size has to be asserted, not just expected, because the next line would index an empty
    // vector if nothing was logged.
    ASSERT_EQ(accessor.LogLines.size(), 1u);
    EXPECT_EQ(accessor.LogLines[0], "Iadd3 has invalid component selection 3.");
}

// Widens each factor to 64 bits with or without its sign, then returns one word of the product.
// For a = 0xFFFFFFFF and b = 3 the high word is 0xFFFFFFFF when a is signed (-3) and 2 when it is
// not; the low word is 0xFFFFFFFD both times. The multiplication is done on unsigned values, which
// wrap, since 0xFFFFFFFF squared would overflow a signed 64-bit integer.
std::uint32_t ProductReference(std::uint32_t a, std::uint32_t b, bool signedA, bool signedB, bool high) {
    std::int64_t x = signedA ? std::int64_t{static_cast<std::int32_t>(a)} : std::int64_t{a};
    std::int64_t y = signedB ? std::int64_t{static_cast<std::int32_t>(b)} : std::int64_t{b};
    // The full product of two 33-bit values fits 66 bits; only 64 are needed for either word.
    std::uint64_t product = static_cast<std::uint64_t>(x) * static_cast<std::uint64_t>(y);
    return high ? static_cast<std::uint32_t>(product >> 32) : static_cast<std::uint32_t>(product);
}

TEST_F(IntegerArithmeticTest, ImadAndImulMatchWideProductsForEverySignedness) {
    const std::uint32_t values[] = {0,           1,           3,           0x7FFFFFFFu, 0x80000000u,
                                    0xFFFFFFFFu, 0xFFFF0001u, 0x12345678u, 0xDEADBEEFu};
    const std::uint32_t addend = 0x01020304u;
    for (int bits = 0; bits < 8; bits++) {
        // The three bits of the counter give the eight combinations of signed a, signed b and high
        // word.
        bool signedA = (bits & 1) != 0, signedB = (bits & 2) != 0, high = (bits & 4) != 0;
        for (std::uint32_t a : values) {
            for (std::uint32_t b : values) {
                SCOPED_TRACE(testing::Message() << "sa " << signedA << " sb " << signedB << " hi " << high << std::hex
                                                << " a 0x" << a << " b 0x" << b);
                Fresh();
                machine.Gpr[1] = a;
                machine.Gpr[2] = b;
                machine.Gpr[3] = addend;
                // The same three options sit at different bits in each encoding: 48, 53 and 54 for
                // IMAD, 40, 41 and 39 for IMUL, and 54, 55 and 53 for the 32-bit immediate form.
                Emit(R(Pattern::ImadR, 0, 1, 2).Set(39, 8, 3).SetBit(48, signedA).SetBit(53, signedB).SetBit(54, high));
                Emit(R(Pattern::ImulR, 4, 1, 2).SetBit(40, signedA).SetBit(41, signedB).SetBit(39, high));
                Emit(I32(Pattern::Imul32i, 5, 1, b).SetBit(54, signedA).SetBit(55, signedB).SetBit(53, high));
                machine.ConstantBuffers[{1, 3}] = b;
                Emit(C(Pattern::ImulC, 6, 1, 1, 3).SetBit(40, signedA).SetBit(41, signedB).SetBit(39, high));
                Run();
                std::uint32_t product = ProductReference(a, b, signedA, signedB, high);
                // IMAD adds c to the word it has picked, so in high mode no carry comes up from
                // the low word. For unsigned 0xFFFFFFFF squared, the high word 0xFFFFFFFE plus
                // 0x01020304 wraps to 0x01020302.
                EXPECT_EQ(machine.Gpr[0], product + addend);
                EXPECT_EQ(machine.Gpr[4], product);
                EXPECT_EQ(machine.Gpr[5], product);
                EXPECT_EQ(machine.Gpr[6], product);
            }
        }
    }
}

TEST_F(IntegerArithmeticTest, ImadFormsAndAddendModes) {
    machine.Gpr[1] = 7;
    machine.Gpr[2] = 5;
    machine.Gpr[3] = 100;
    // r8 is both the destination and the addend of the last instruction, so the other instructions
    // must not write to it.
    machine.Gpr[8] = 1000;
    machine.ConstantBuffers[{1, 3}] = 11;
    // Mode 2 negates the multiplier, mode 1 the addend.
    Emit(R(Pattern::ImadR, 0, 1, 2).Set(39, 8, 3).Set(51, 2, 2));
    Emit(R(Pattern::ImadR, 4, 1, 2).Set(39, 8, 3).Set(51, 2, 1));
    // Rc form: B from Rc, C from the constant buffer.
    Emit(C(Pattern::ImadRc, 5, 1, 1, 3).Set(39, 8, 3));
    // Compared with the Rc form above, the constant is now the multiplier and r3 the addend: 7 *
    // 11 + 100 = 177 here, against 7 * 100 + 11 = 711 there.
    Emit(C(Pattern::ImadC, 6, 1, 1, 3).Set(39, 8, 3));
    Emit(I(Pattern::ImadI, 7, 1, -2).Set(39, 8, 3));
    // IMAD32I adds the destination's old value.
    Emit(I32(Pattern::Imad32i, 8, 1, 3));
    Run();
    EXPECT_EQ(machine.Gpr[0], 100u - 35u);
    EXPECT_EQ(machine.Gpr[4], 35u - 100u);
    EXPECT_EQ(machine.Gpr[5], 7u * 100u + 11u);
    EXPECT_EQ(machine.Gpr[6], 7u * 11u + 100u);
    EXPECT_EQ(machine.Gpr[7], 100u - 14u);
    EXPECT_EQ(machine.Gpr[8], 1021u);
}

// Looks at the emitted operations without running them. An addend of RZ must leave no Add behind,
// while a real register as addend must produce one, even if that register happens to hold zero.
TEST_F(IntegerArithmeticTest, ImadAppendsTheAdditionOnlyForANonZeroAddendOperand) {
    Emit(R(Pattern::ImadR, 0, 1, 2).Set(39, 8, RZ));
    Emit(R(Pattern::ImulR, 4, 1, 2));
    EXPECT_EQ(Dump().find("= Add"), std::string::npos) << Dump();

    Fresh();
    Emit(R(Pattern::ImadR, 0, 1, 2).Set(39, 8, 3));
    EXPECT_NE(Dump().find("= Add"), std::string::npos) << Dump();
}

// Pins the exact operations and their order for an unsigned a and a signed b. A negative b reads
// as b + 2^32 when unsigned, which makes the high word too large by a. The shift turns the sign of
// b into 0 or 0xFFFFFFFF, and multiplying by that gives 0 or -a as the correction. For a = 3 and b
// = -1 the high word is 2, the correction is 0xFFFFFFFD and the sum is 0xFFFFFFFF, the high word
// of -3.
TEST_F(IntegerArithmeticTest, ImadHighWithSignedBCorrectsTheUnsignedHighWordInOrder) {
    Emit(R(Pattern::ImadR, 0, 1, 2).Set(39, 8, RZ).SetBit(53, true).SetBit(54, true));
    EXPECT_EQ(Dump(), "%0 = MultiplyHighU32 r1, r2\n"
                      "%1 = ShiftRightS32 r2, 0x1F\n"
                      "%2 = Multiply r1, %1\n"
                      "%3 = Add %0, %2\n"
                      "r0 = Copy %3\n");
}

TEST_F(IntegerArithmeticTest, IscaddScalesAddsAndSetsFlagsLikeTheAdder) {
    const Forms forms{Pattern::IscaddR, Pattern::IscaddI, Pattern::IscaddC};
    for (Form form : {Form::R, Form::I, Form::C}) {
        for (int shift : {0, 1, 4, 31}) {
            for (int avgMode = 0; avgMode < 4; avgMode++) {
                for (auto [a, b] : Pairs) {
                    if (form == Form::I && !FitsImm20(b)) {
                        continue;
                    }
                    SCOPED_TRACE(testing::Message() << "form " << static_cast<int>(form) << " shift " << shift
                                                    << " mode " << avgMode << std::hex << " a " << a << " b " << b);
                    Fresh();
                    machine.Gpr[1] = a;
                    Emit(FormWord(form, forms, 0, 1, b).Set(39, 5, shift).Set(48, 2, avgMode).SetBit(47, true));
                    Run();
                    // The shift happens before the adder, so bits pushed out of a are lost and do
                    // not show in the carry: 0x80000000 shifted by 1 enters the adder as 0. Mode 2
                    // subtracts the scaled value, so 3 and 5 with shift 1 give 5 - 6.
                    AddFlags expected = IaddReference(a << shift, b, avgMode, 0, false);
                    EXPECT_EQ(machine.Gpr[0], expected.Result);
                    ExpectFlags(expected);
                }
            }
        }
    }

    Fresh();
    // Shifted left by 1 this becomes 0x80000002, and adding 0x80000000 wraps to 2. Two negative
    // inputs with a positive result set V, and the carry is set too.
    machine.Gpr[1] = 0x40000001u;
    Emit(I32(Pattern::Iscadd32i, 0, 1, 0x80000000u).Set(53, 5, 1).SetBit(52, true));
    Run();
    EXPECT_EQ(machine.Gpr[0], 0x00000002u);
    ExpectFlags(AddReference(0x80000002u, 0x80000000u, 0));
}

// LEA yields the low word of a scaled address and LEA.HI the high word, taking c as the upper half
// of the value to shift. Each adds its own b, and no carry from the low sum is expected in the
// high one.
TEST_F(IntegerArithmeticTest, LeaAndLeaHiMatchA64BitScaledAddress) {
    const std::uint32_t lows[] = {0, 1, 0x80000001u, 0xFFFFFFFFu, 0x12345678u};
    const std::uint32_t highs[] = {0, 1, 0xFFFFFFFFu, 0x0000ABCDu};
    const std::uint32_t b = 0x10000000u;
    for (int shift : {0, 1, 2, 16, 31}) {
        for (bool negate : {false, true}) {
            for (std::uint32_t a : lows) {
                for (std::uint32_t c : highs) {
                    SCOPED_TRACE(testing::Message()
                                 << "shift " << shift << " neg " << negate << std::hex << " a " << a << " c " << c);
                    Fresh();
                    machine.Gpr[1] = a;
                    machine.Gpr[2] = b;
                    machine.Gpr[3] = c;
                    machine.ConstantBuffers[{1, 3}] = b;
                    Emit(R(Pattern::LeaR, 0, 1, 2).Set(39, 5, shift).SetBit(45, negate));
                    Emit(C(Pattern::LeaC, 4, 1, 1, 3).Set(39, 5, shift).SetBit(45, negate));
                    Emit(R(Pattern::LeaHiR, 5, 1, 2).Set(39, 8, 3).Set(28, 5, shift).SetBit(37, negate));
                    // The constant-buffer form of LEA.HI keeps its shift at bit 51 and its
                    // negation at bit 56, where the register form uses bits 28 and 37.
                    Emit(C(Pattern::LeaHiC, 6, 1, 1, 3).Set(39, 8, 3).Set(51, 5, shift).SetBit(56, negate));
                    Run();

                    std::uint32_t scaled = a << shift;
                    std::uint32_t low = (negate ? 0u - scaled : scaled) + b;
                    std::uint64_t wide = ((std::uint64_t{c} << 32) | a) << shift;
                    // The full 64-bit value is negated before its high word is taken. With a = 1,
                    // c = 0 and no shift, the high word becomes 0xFFFFFFFF and adding b gives
                    // 0x0FFFFFFF; negating the high word alone would leave 0.
                    wide = negate ? 0u - wide : wide;
                    std::uint32_t high = static_cast<std::uint32_t>(wide >> 32) + b;
                    EXPECT_EQ(machine.Gpr[0], low);
                    EXPECT_EQ(machine.Gpr[4], low);
                    EXPECT_EQ(machine.Gpr[5], high);
                    EXPECT_EQ(machine.Gpr[6], high);
                }
            }
        }
    }

    Fresh();
    machine.Gpr[1] = 3;
    // (3 << 2) - 4 = 8, so the immediate has to be sign-extended.
    Emit(I(Pattern::LeaI, 0, 1, -4).Set(39, 5, 2));
    Run();
    EXPECT_EQ(machine.Gpr[0], 8u);
}

// The three-instruction idiom that multiplies two 32-bit values with 16-bit multipliers:
// the low product, the cross product merged with b's low half, and the shifted sum.
TEST_F(IntegerArithmeticTest, XmadIdiomMultipliesFullWords) {
    const std::uint32_t values[] = {0, 1, 0xFFFF, 0x10000, 0x12345678u, 0xFFFFFFFFu, 0x80000000u, 0xDEADBEEFu};
    for (std::uint32_t a : values) {
        for (std::uint32_t b : values) {
            Fresh();
            machine.Gpr[0] = a;
            machine.Gpr[1] = b;
            // For a = 0x00020003 and b = 0x00050007, r2 receives 3 * 7 = 0x15. The next
            // instruction multiplies 3 by 5 and merges in b's low half, so r3 becomes 0x0007000F.
            Emit(R(Pattern::XmadR, 2, 0, 1).Set(39, 8, RZ));
            Emit(R(Pattern::XmadR, 3, 0, 1).Set(39, 8, RZ).SetBit(35, true).SetBit(37, true));
            // Multiplies a's high half by r3's high half, which is b's low half, and shifts the
            // product up by 16. Mode 4 adds r3 shifted up by 16 and r2: 0x000E0000 + 0x000F0000 +
            // 0x15 = 0x001D0015, the low word of a * b. This one has to come last because it reads
            // r2 and r3.
            Emit(R(Pattern::XmadR, 4, 0, 3)
                     .Set(39, 8, 2)
                     .SetBit(53, true)
                     .SetBit(35, true)
                     .SetBit(36, true)
                     .Set(50, 3, 4));
            Run();
            EXPECT_EQ(machine.Gpr[4], a * b) << std::hex << a << " * " << b;
        }
    }
}

// Returns one half of the word, extended to 32 bits: 0x9001 stays as it is when unsigned and
// becomes 0xFFFF9001 when signed.
std::uint32_t Half(std::uint32_t value, bool high, bool isSigned) {
    std::uint32_t half = high ? value >> 16 : value & 0xFFFFu;
    return isSigned && (half & 0x8000u) != 0 ? half | 0xFFFF0000u : half;
}

TEST_F(IntegerArithmeticTest, XmadModesAgainstHalfWordArithmetic) {
    // Both halves of a and the low half of b have their top bit set, and the high half of b does
    // not, so a wrong half or a missing sign extension changes a factor.
    const std::uint32_t a = 0x8003F00Du, b = 0x7FFE9001u, c = 0xC0DE1234u;
    for (int mode = 0; mode < 5; mode++) {
        for (int bits = 0; bits < 64; bits++) {
            bool signedA = bits & 1, signedB = bits & 2, highA = bits & 4, highB = bits & 8, psl = bits & 16,
                 merge = bits & 32;
            SCOPED_TRACE(testing::Message() << "mode " << mode << " bits " << bits);
            Fresh();
            machine.Gpr[1] = a;
            machine.Gpr[2] = b;
            machine.Gpr[3] = c;
            Emit(R(Pattern::XmadR, 0, 1, 2)
                     .Set(39, 8, 3)
                     .Set(50, 3, mode)
                     .SetBit(48, signedA)
                     .SetBit(49, signedB)
                     .SetBit(53, highA)
                     .SetBit(35, highB)
                     .SetBit(36, psl)
                     .SetBit(37, merge)
                     .SetBit(47, true));
            Run();

            std::uint32_t x = Half(a, highA, signedA), y = Half(b, highB, signedB);
            std::uint32_t product = x * y;
            product = psl ? product << 16 : product;
            std::uint32_t addend = c;
            switch (mode) {
            case 1:
                addend = c & 0xFFFFu;
                break;
            case 2:
                addend = c >> 16;
                break;
            case 3:
                // Mode 3 takes 0x10000 from c for each factor that is negative after extension.
                // With signed low halves both are negative, so c = 0xC0DE1234 becomes 0xC0DC1234.
                addend = c - ((x >> 31) << 16) - ((y >> 31) << 16);
                break;
            case 4:
                // This uses the whole b register, whichever half was selected as a factor. The
                // addend wraps by itself before the flag-setting addition, so a carry lost here
                // does not reach C.
                addend = c + (b << 16);
                break;
            default:
                break;
            }
            AddFlags sum = AddReference(product, addend, 0);
            // A merge keeps the low half of the sum and puts b's low half above it. The flags
            // still describe the full sum before the merge, which is why ExpectFlags gets sum.
            std::uint32_t expected = merge ? (sum.Result & 0xFFFFu) | (b << 16) : sum.Result;
            EXPECT_EQ(machine.Gpr[0], expected);
            ExpectFlags(sum);
        }
    }
}

TEST_F(IntegerArithmeticTest, XmadOtherFormsReadTheirFields) {
    machine.Gpr[1] = 0x00020003u;
    machine.Gpr[3] = 0x00000010u;
    machine.ConstantBuffers[{1, 3}] = 0x00050007u;
    // I: a 16-bit immediate, sign-extended with BSigned.
    Emit(Op(Pattern::XmadI).Set(0, 8, 0).Set(8, 8, 1).Set(20, 16, 0xFFFE).Set(39, 8, 3).SetBit(49, true));
    // The same immediate without bit 49 is the unsigned 65534, so the result is 0x3000A where the
    // signed one gives 3 * -2 + 16 = 10.
    Emit(Op(Pattern::XmadI).Set(0, 8, 4).Set(8, 8, 1).Set(20, 16, 0xFFFE).Set(39, 8, 3));
    // C: B from the constant buffer, HiloB bit 52, Psl bit 55, Mrg bit 56, mode bits 50-51 (Clo).
    Emit(C(Pattern::XmadC, 5, 1, 1, 3).Set(39, 8, 3).SetBit(52, true).Set(50, 2, 1));
    Emit(C(Pattern::XmadC, 6, 1, 1, 3).Set(39, 8, 3).SetBit(55, true).SetBit(56, true));
    // Rc: B from Rc, C from the constant buffer.
    Emit(C(Pattern::XmadRc, 7, 1, 1, 3).Set(39, 8, 3).SetBit(53, true));
    Run();
    EXPECT_EQ(machine.Gpr[0], 3u * 0xFFFFFFFEu + 0x10u);
    EXPECT_EQ(machine.Gpr[4], 3u * 0xFFFEu + 0x10u);
    EXPECT_EQ(machine.Gpr[5], 3u * 5u + 0x10u);
    // The shifted product lies wholly in the upper half, which the merge replaces, so 0x10 remains
    // below b's low half 7: 0x00070010.
    EXPECT_EQ(machine.Gpr[6], ((((3u * 7u) << 16) + 0x10u) & 0xFFFFu) | (0x00050007u << 16));
    EXPECT_EQ(machine.Gpr[7], 2u * 0x10u + 0x00050007u);
}

TEST_F(IntegerArithmeticTest, XmadExtendedAddsTheCarryAndChainsFlags) {
    // 0xFFFF squared is 0xFFFE0001, and adding 0x0001FFFF wraps to exactly 0 with Z and C set. A
    // carry input of 1 turns the result into 1 and clears Z, so a dropped carry shows in both the
    // register and the flags.
    for (std::uint32_t carry : {0u, True}) {
        Fresh();
        machine.Gpr[1] = 0xFFFF;
        machine.Gpr[2] = 0xFFFF;
        machine.Gpr[3] = 0x0001FFFFu;
        machine.Flags[2] = carry;
        // As in the IADD32I test, Z starts set so that folding the earlier Z in does not hide the
        // Z of this result.
        machine.Flags[0] = True;
        Emit(R(Pattern::XmadR, 0, 1, 2).Set(39, 8, 3).SetBit(38, true).SetBit(47, true));
        Run();
        AddFlags expected = AddReference(0xFFFE0001u, 0x0001FFFFu, carry & 1);
        EXPECT_EQ(machine.Gpr[0], expected.Result);
        ExpectFlags(expected);
    }
}

TEST_F(IntegerArithmeticTest, XmadWithAnUnknownModeLogsAndWritesNothing) {
    // A non-zero marker in the destination, so that writing a zero result would be noticed as
    // well.
    machine.Gpr[0] = 0x5A5A5A5Au;
    Emit(R(Pattern::XmadR, 0, 1, 2).Set(39, 8, 3).Set(50, 3, 6).SetBit(47, true));
    Run();
    EXPECT_EQ(machine.Gpr[0], 0x5A5A5A5Au);
    // Bit 47 asked for flags, but they must keep the zeros they had at the start, as the
    // value-initialised array states.
    EXPECT_EQ(machine.Flags, (std::array<std::uint32_t, 4>{}));
    ASSERT_EQ(accessor.LogLines.size(), 1u);
    EXPECT_EQ(accessor.LogLines[0], "Invalid XMAD mode \"6\".");
}

} // namespace
} // namespace IntegerEmitTest
