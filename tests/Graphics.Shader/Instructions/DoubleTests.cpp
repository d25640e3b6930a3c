// DADD, DMUL, DFMA, DSET, DSETP and DMNMX: register pairs, the double immediate, constant-buffer
// pairs, modifiers and double-precision flags, run against double references.
#include "FloatEmitTestSupport.h"

#include <cmath>
#include <string>

namespace {

using namespace FloatEmitTest;
using Shader::IR::Instruction;

// Doubles span two registers, so the numbers are even and two apart: Rd covers 4 and 5, Ra 6 and
// 7, Rb 8 and 9, Rc 10 and 11. Closer numbers would let one operand overwrite half of another.
constexpr int Rd = 4, Ra = 6, Rb = 8, Rc = 10;
// Offset counts 32-bit words, so the double in the buffer takes words 6 and 7.
constexpr int Slot = 2, Offset = 6;
constexpr int P1 = 1, P2 = 2;

// The absolute value comes first, so with both flags set the result is -|value|: 2.5 and -2.5 both
// give -2.5.
double Modified(double value, bool absolute, bool negate) {
    if (absolute) {
        value = std::fabs(value);
    }
    return negate ? -value : value;
}

class DoubleTest : public FloatFixture {
protected:
    // The low word goes to Offset and the high word to Offset + 1. For 2.0, bits
    // 0x4000000000000000, word 6 gets 0 and word 7 gets 0x40000000.
    void SetCbufDouble(double value) {
        std::uint64_t bits = DBits(value);
        machine.ConstantBuffers[{Slot, Offset}] = static_cast<std::uint32_t>(bits);
        machine.ConstantBuffers[{Slot, Offset + 1}] = static_cast<std::uint32_t>(bits >> 32);
    }

    // The word of form 'R', 'I' or 'C' whose source B reads b (an I-form b must have a zero
    // low word and 12 zero bits at the bottom of its high word).
    Word SourceB(char form, std::string_view pattern, double b) {
        switch (form) {
        case 'R':
            SetDouble(Rb, b);
            return R(pattern, Rd, Ra, Rb);
        case 'I': {
            std::uint64_t bits = DBits(b);
            // The 20-bit immediate carries just the top of the double, so the low 44 bits must be
            // zero. For -2.5 the bits are 0xC004000000000000 and the field becomes 0xC0040. The
            // expectation reports a value that does not fit but lets the test go on with the
            // truncated one.
            EXPECT_EQ(bits & 0xFFFFFFFFFFFull, 0u);
            return I(pattern, Rd, Ra, static_cast<std::int32_t>(bits >> 44));
        }
        default:
            SetCbufDouble(b);
            return C(pattern, Rd, Ra, Slot, Offset);
        }
    }
};

TEST_F(DoubleTest, DaddAppliesModifiersInEveryForm) {
    struct FormPattern {
        char form;
        std::string_view pattern;
    };
    const FormPattern forms[] = {{'R', Pattern::DaddR}, {'I', Pattern::DaddI}, {'C', Pattern::DaddC}};
    // Both values are negative, so absolute value and negation each change them. -1/3 has a
    // non-zero low word, which shows that both registers of Ra are read, while -2.5 still fits the
    // immediate form.
    const double a = -1.0 / 3.0, b = -2.5;
    for (const FormPattern& f : forms) {
        // Each bit of the counter switches one modifier. For example 6 sets negA and absB, so the
        // reference is 1/3 + 2.5.
        for (int modifiers = 0; modifiers < 16; modifiers++) {
            bool absA = (modifiers & 1) != 0, negA = (modifiers & 2) != 0;
            bool absB = (modifiers & 4) != 0, negB = (modifiers & 8) != 0;
            SCOPED_TRACE(std::string(1, f.form) + " modifiers " + std::to_string(modifiers));
            Fresh();
            SetDouble(Ra, a);
            // SourceB also stores b in the machine. It is evaluated as part of the argument, so
            // the operand is in place before the word runs.
            EmitAndRun(
                SourceB(f.form, f.pattern, b).SetBit(46, absA).SetBit(48, negA).SetBit(49, absB).SetBit(45, negB));
            // Comparing bit patterns catches an error in the last place and tells -0.0 from 0.0,
            // which a comparison by value would not.
            EXPECT_EQ(DBits(GetDouble(Rd)), DBits(Modified(a, absA, negA) + Modified(b, absB, negB)));
        }
    }
}

TEST_F(DoubleTest, DaddImmediateFormsTheTopOfTheHighWord) {
    SetDouble(Ra, 0.5);
    // 0x3FF00 shifted up by 44 bits is 0x3FF0000000000000, which is 1.0, and 0.5 + 1.0 = 1.5.
    EmitAndRun(I(Pattern::DaddI, Rd, Ra, 0x3FF00));
    EXPECT_EQ(GetDouble(Rd), 1.5);

    // Bit 19 of the immediate is the sign.
    Fresh();
    SetDouble(Ra, 0.5);
    // 0xBFF00 is the same pattern with the sign set, so the immediate is -1.0 and the sum -0.5.
    EmitAndRun(I(Pattern::DaddI, Rd, Ra, 0xBFF00));
    EXPECT_EQ(GetDouble(Rd), -0.5);
}

TEST_F(DoubleTest, DmulNeverScalesAndNegatesByItsFlag) {
    // b lies far outside single-precision range, so the R and C forms need the whole double path
    // to give about 1.0e200.
    const double a = 1.0 / 3.0, b = 3.0e200;
    for (char form : {'R', 'I', 'C'}) {
        for (bool negA : {false, true}) {
            Fresh();
            SetDouble(Ra, a);
            std::string_view pattern = form == 'R' ? Pattern::DmulR : form == 'I' ? Pattern::DmulI : Pattern::DmulC;
            double bValue = form == 'I' ? 3.0 : b;
            // Bits 41-43 hold FMUL's scale; DMUL has none.
            EmitAndRun(SourceB(form, pattern, bValue).SetBit(48, negA).Set(41, 3, 1));
            // The reference puts the sign on b, which equals negating the product. A scale of 1,
            // if honoured, would halve the result.
            EXPECT_EQ(DBits(GetDouble(Rd)), DBits(a * (negA ? -bValue : bValue))) << form << negA;
            // A scale step would add a second multiply. Since the count must be 1 on every pass,
            // each pass has to begin with Fresh().
            EXPECT_EQ(Count(Instruction::Multiply | Instruction::FP64), 1u);
        }
    }
}

TEST_F(DoubleTest, DfmaIsFusedInEveryForm) {
    // (1 + 2^-30)^2 - (1 + 2^-29) = 2^-60 exactly, lost by a separate multiply.
    const double a = 1.0 + std::ldexp(1.0, -30);
    const double c = -(1.0 + std::ldexp(1.0, -29));
    struct Case {
        std::string_view pattern;
        bool negA, negC;
    };
    // Without negation the R case leaves 2^-60, and with both flags set -2^-60, so these two
    // depend on fusing. The cases with a single flag add terms of equal sign, near 2 in size, and
    // check which operand is negated.
    const Case cases[] = {{Pattern::DfmaR, false, false},
                          {Pattern::DfmaR, true, true},
                          {Pattern::DfmaC, true, false},
                          {Pattern::DfmaRc, false, true},
                          {Pattern::DfmaI, false, false}};
    for (const Case& k : cases) {
        Fresh();
        SetDouble(Ra, a);
        double b = a;
        double addend = c;
        Word word;
        if (k.pattern == Pattern::DfmaR) {
            SetDouble(Rb, b);
            SetDouble(Rc, c);
            word = R(k.pattern, Rd, Ra, Rb).Set(39, 8, Rc);
        } else if (k.pattern == Pattern::DfmaC) {
            SetCbufDouble(b);
            SetDouble(Rc, c);
            word = C(k.pattern, Rd, Ra, Slot, Offset).Set(39, 8, Rc);
        } else if (k.pattern == Pattern::DfmaRc) {
            // This form swaps the places of B and C: the register in bits 39 to 46 supplies the
            // factor and the buffer supplies the addend.
            SetDouble(Rc, b);
            SetCbufDouble(c);
            word = C(k.pattern, Rd, Ra, Slot, Offset).Set(39, 8, Rc);
        } else {
            // a has bits too low for the immediate, so this case multiplies by 2.0, encoded as
            // 0x40000. The result is 2 + 2^-29 - 1 - 2^-29 = 1 exactly.
            b = 2.0;
            SetDouble(Rc, c);
            word = I(k.pattern, Rd, Ra, 0x40000).Set(39, 8, Rc);
        }
        EmitAndRun(word.SetBit(48, k.negA).SetBit(49, k.negC));
        // Moving the product's sign onto b is exact, because the fused operation rounds just once,
        // after the addition.
        double expected = std::fma(a, k.negA ? -b : b, k.negC ? -addend : addend);
        EXPECT_EQ(DBits(GetDouble(Rd)), DBits(expected)) << "case " << (&k - cases);
    }
}

TEST_F(DoubleTest, FlagsCompareTheDoubleResult) {
    struct Case {
        double a, b;
        std::uint32_t z, n;
    };
    // The sums are 0, -0.5 and 1e-300. The last would become zero if narrowed to single precision
    // and would then wrongly set the zero flag.
    const Case cases[] = {{1.0, -1.0, True, 0}, {1.0, -1.5, 0, True}, {1e-300, 0.0, 0, 0}};
    for (const Case& c : cases) {
        Fresh();
        SetDouble(Ra, c.a);
        SetDouble(Rb, c.b);
        EmitAndRun(R(Pattern::DaddR, Rd, Ra, Rb).SetBit(47, true));
        EXPECT_EQ(machine.Flags[0], c.z);
        EXPECT_EQ(machine.Flags[1], c.n);
    }
}

TEST_F(DoubleTest, OddRegistersPairWithThemselves) {
    // An odd source reads one register for both words; an odd destination ends with the high word.
    machine.Gpr[7] = 0x40000000u;
    // Rb's high word lives in register 9, which is also the destination below, so the sources must
    // be read before the result is written.
    SetDouble(Rb, 1.0);
    EmitAndRun(R(Pattern::DaddR, 9, 7, Rb));
    // The doubled word 0x4000000040000000 is 2 + 2^-21. Adding 1.0 gives 0x4008000040000000, so
    // register 9 must end as 0x40080000.
    std::uint64_t sum = DBits(std::bit_cast<double>(0x4000000040000000ull) + 1.0);
    // With equal halves the last check could not tell which word was written last.
    EXPECT_NE(static_cast<std::uint32_t>(sum), static_cast<std::uint32_t>(sum >> 32));
    EXPECT_EQ(machine.Gpr[9], static_cast<std::uint32_t>(sum >> 32));
}

TEST_F(DoubleTest, DsetComparesDoublesAndWritesOneWord) {
    // Rounded to single precision, a would become 1.0 and the comparison would fail.
    const double a = 1.0 + std::ldexp(1.0, -40), b = 1.0;
    // Gt holds only in double precision.
    for (bool boolFloat : {false, true}) {
        Fresh();
        SetDouble(Ra, a);
        SetDouble(Rb, b);
        // This mark in the second register of the pair must survive, since the result is one word
        // although the sources are doubles.
        machine.Gpr[Rd | 1] = 0x12345678u;
        EmitAndRun(R(Pattern::DsetR, Rd, Ra, Rb).Set(48, 4, 4).Set(39, 3, PT).SetBit(52, boolFloat).SetBit(47, true));
        EXPECT_EQ(machine.Gpr[Rd], boolFloat ? 0x3F800000u : True);
        EXPECT_EQ(machine.Gpr[Rd | 1], 0x12345678u);
        EXPECT_EQ(machine.Flags[0], 0u);
        // The negative flag follows the form of the result: the integer True counts as negative,
        // the float 1.0 does not.
        EXPECT_EQ(machine.Flags[1], boolFloat ? 0u : True);
    }

    // Immediate and constant-buffer forms.
    Fresh();
    SetDouble(Ra, 1.0);
    // Condition 2 is equality, and 0x3FF00 encodes 1.0.
    EmitAndRun(I(Pattern::DsetI, Rd, Ra, 0x3FF00).Set(48, 4, 2).Set(39, 3, PT));
    EXPECT_EQ(machine.Gpr[Rd], True);
    Fresh();
    SetDouble(Ra, 1.0);
    SetCbufDouble(0.5);
    // Condition 1 is less-than, and 1.0 < 0.5 fails, so zero is written.
    EmitAndRun(C(Pattern::DsetC, Rd, Ra, Slot, Offset).Set(48, 4, 1).Set(39, 3, PT));
    EXPECT_EQ(machine.Gpr[Rd], 0u);
}

TEST_F(DoubleTest, DsetpWritesTheComparisonAndItsNegation) {
    const double nan = std::nan("");
    struct Case {
        char form;
        int c;
        double a, b;
        bool absA, negB;
        bool holds;
    };
    const Case cases[] = {{'R', 1, 1.0, 2.0, false, false, true},  {'R', 9, nan, 2.0, false, false, true},
                          {'R', 1, nan, 2.0, false, false, false}, {'C', 6, -3.0, 2.0, true, false, true},
                          {'I', 4, 1.0, 2.0, false, true, true},   {'R', 7, 1.0, nan, false, false, false}};
    for (const Case& k : cases) {
        Fresh();
        SetDouble(Ra, k.a);
        std::string_view pattern = k.form == 'R' ? Pattern::DsetpR : k.form == 'I' ? Pattern::DsetpI : Pattern::DsetpC;
        // SourceB put Rd in bits 0 to 7, which here hold P2, P1, negB and absA. The field is
        // cleared first, because clearing it later would wipe those settings.
        EmitAndRun(SourceB(k.form, pattern, k.b)
                       .Set(0, 8, 0)
                       .Set(3, 3, P1)
                       .Set(0, 3, P2)
                       .Set(39, 3, PT)
                       .Set(48, 4, static_cast<std::uint64_t>(k.c))
                       .SetBit(7, k.absA)
                       .SetBit(6, k.negB));
        EXPECT_EQ(machine.Predicates[P1], B(k.holds)) << "case " << (&k - cases);
        // P2 is the logical negation, not the opposite comparison: NaN < 2.0 fails, so P2 is true
        // although NaN >= 2.0 fails as well.
        EXPECT_EQ(machine.Predicates[P2], B(!k.holds)) << "case " << (&k - cases);
    }
}

TEST_F(DoubleTest, DmnmxWritesThePairAndDoubleFlags) {
    for (bool inv : {false, true}) {
        for (char form : {'R', 'I', 'C'}) {
            Fresh();
            SetDouble(Ra, -0.75);
            std::string_view pattern = form == 'R' ? Pattern::DmnmxR : form == 'I' ? Pattern::DmnmxI : Pattern::DmnmxC;
            // PT always holds, so the minimum -0.75 is picked. Bit 42 inverts the predicate and
            // turns the choice into the maximum, 2.0.
            EmitAndRun(SourceB(form, pattern, 2.0).Set(39, 3, PT).SetBit(42, inv).SetBit(47, true));
            double expected = inv ? 2.0 : -0.75;
            EXPECT_EQ(GetDouble(Rd), expected) << form << inv;
            EXPECT_EQ(machine.Flags[1], B(expected < 0.0));
        }
    }
    // Modifiers: max(|-0.75|, -(2)) with the always-false predicate.
    Fresh();
    SetDouble(Ra, -0.75);
    SetDouble(Rb, 2.0);
    EmitAndRun(R(Pattern::DmnmxR, Rd, Ra, Rb).Set(39, 3, PT).SetBit(42, true).SetBit(46, true).SetBit(45, true));
    EXPECT_EQ(GetDouble(Rd), 0.75);
}

} // namespace
