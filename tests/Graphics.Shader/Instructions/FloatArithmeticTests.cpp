// FADD, FFMA and FMUL: the emitted IR run against single-precision references for every form,
// modifier and scale.
#include "FloatEmitTestSupport.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace FloatEmitTest;
using Shader::IR::Instruction;

// A single takes one register, so neighbouring numbers do not overlap as they would for doubles.
constexpr int Rd = 0, Ra = 1, Rb = 2, Rc = 3;
constexpr int Slot = 1, Offset = 3;

// Absolute value is applied before negation, so -1.5 with both flags stays -1.5, while the
// absolute value alone gives 1.5.
float Modified(float value, bool absolute, bool negate) {
    if (absolute) {
        value = std::fabs(value);
    }
    return negate ? -value : value;
}

// Clamps to 0..1: -0.75 gives 0, 2.25 gives 1 and 0.75 is unchanged. As fmax returns its other
// argument when one is NaN, a NaN would become 0.
float Saturated(float value, bool saturate) {
    return saturate ? std::fmin(std::fmax(value, 0.0f), 1.0f) : value;
}

enum class Form { R, I, C, Rc, I32 };

const char* Name(Form form) {
    switch (form) {
    case Form::R:
        return "R";
    case Form::I:
        return "I";
    case Form::C:
        return "C";
    case Form::Rc:
        return "Rc";
    case Form::I32:
        return "32i";
    }
    return "?";
}

class FloatArithmeticTest : public FloatFixture {
protected:
    // A word of the form whose source B (the constant-buffer word in the Rc form is source C)
    // reads b, with the machine's registers and buffer set up.
    Word SourceB(Form form, std::string_view pattern, float b) {
        switch (form) {
        case Form::R:
            machine.Gpr[Rb] = FBits(b);
            return R(pattern, Rd, Ra, Rb);
        case Form::I:
            return I(pattern, Rd, Ra, FloatImm20(b));
        case Form::C:
            machine.ConstantBuffers[{Slot, Offset}] = FBits(b);
            return C(pattern, Rd, Ra, Slot, Offset);
        // Here b goes to register Rc, and the caller has to fill the buffer word, which is source
        // C.
        case Form::Rc:
            machine.Gpr[Rc] = FBits(b);
            return C(pattern, Rd, Ra, Slot, Offset).Set(39, 8, Rc);
        case Form::I32:
            return I32(pattern, Rd, Ra, FBits(b));
        }
        // Reached just for a value outside the enumeration, since each named form returns above.
        return Word();
    }
};

TEST_F(FloatArithmeticTest, FaddAppliesAbsoluteValueThenNegationToEachSourceInEveryForm) {
    struct FormBits {
        Form form;
        std::string_view pattern;
        // Bit positions of the modifiers in the instruction word; -1 means the form has no such
        // bit.
        int negA, absA, negB, absB, sat;
    };
    // In the 32-bit-immediate form the four sign modifiers sit eight bits higher than in the
    // others, for example negA at 56 instead of 48.
    const FormBits forms[] = {
        {Form::R, Pattern::FaddR, 48, 46, 45, 49, 50},
        {Form::I, Pattern::FaddI, 48, 46, 45, 49, 50},
        {Form::C, Pattern::FaddC, 48, 46, 45, 49, 50},
        {Form::I32, Pattern::Fadd32i, 56, 54, 53, 57, -1},
    };
    // Depending on the signs, the sum is 2.25, 0.75, -0.75 or -2.25, so saturation is seen
    // clamping at both ends and also leaving a value alone.
    const float a = -1.5f, b = 0.75f;
    for (const FormBits& f : forms) {
        // Bits 0 to 3 choose the sign modifiers and bit 4 saturation. For example 18 is negA with
        // saturation: 1.5 + 0.75 = 2.25, clamped to 1.
        for (int modifiers = 0; modifiers < 32; modifiers++) {
            bool absA = (modifiers & 1) != 0, negA = (modifiers & 2) != 0;
            bool absB = (modifiers & 4) != 0, negB = (modifiers & 8) != 0;
            bool sat = (modifiers & 16) != 0;
            // A form without a saturation bit would just repeat its first sixteen cases.
            if (sat && f.sat < 0) {
                continue;
            }
            SCOPED_TRACE(std::string(Name(f.form)) + " modifiers " + std::to_string(modifiers));
            Fresh();
            machine.Gpr[Ra] = FBits(a);
            Word word = SourceB(f.form, f.pattern, b);
            word.SetBit(f.absA, absA).SetBit(f.negA, negA).SetBit(f.absB, absB).SetBit(f.negB, negB);
            // Keeps the -1 marker from being used as a bit position.
            if (f.sat >= 0) {
                word.SetBit(f.sat, sat);
            }
            EmitAndRun(word);
            float expected = Saturated(Modified(a, absA, negA) + Modified(b, absB, negB), sat);
            EXPECT_EQ(machine.Gpr[Rd], FBits(expected));
        }
    }
}

TEST_F(FloatArithmeticTest, ConditionFlagsFollowTheResultOnlyWhenRequested) {
    struct Case {
        float a, b;
        bool writeCC;
        std::uint32_t z, n;
    };
    // The fourth case shows that a sum of signed zeros counts as zero. The last does not request
    // flags, so the preset 7s must remain.
    const Case cases[] = {
        {1.0f, -1.0f, true, True, 0}, {1.0f, -3.0f, true, 0, True}, {2.0f, 1.0f, true, 0, 0},
        {-0.0f, 0.0f, true, True, 0}, {1.0f, -3.0f, false, 7, 7},
    };
    for (const Case& c : cases) {
        Fresh();
        // Presetting all four flags makes an unwanted write visible, as well as one that did not
        // happen.
        machine.Flags = {7, 7, 7, 7};
        machine.Gpr[Ra] = FBits(c.a);
        machine.Gpr[Rb] = FBits(c.b);
        EmitAndRun(R(Pattern::FaddR, Rd, Ra, Rb).SetBit(47, c.writeCC));
        EXPECT_EQ(machine.Flags[0], c.z) << c.a << " + " << c.b;
        EXPECT_EQ(machine.Flags[1], c.n) << c.a << " + " << c.b;
        // Even when flags are requested, just the first two are written.
        EXPECT_EQ(machine.Flags[2], 7u);
        EXPECT_EQ(machine.Flags[3], 7u);
    }

    // The 32-bit-immediate form takes its flag from bit 52.
    Fresh();
    machine.Gpr[Ra] = FBits(-2.0f);
    // -2 + 1 = -1, so the negative flag must be set.
    EmitAndRun(I32(Pattern::Fadd32i, Rd, Ra, FBits(1.0f)).SetBit(52, true));
    EXPECT_EQ(machine.Flags[1], True);
}

TEST_F(FloatArithmeticTest, FfmaIsFusedAndNegatesTheProductAndAddendInEveryForm) {
    struct FormBits {
        Form form;
        std::string_view pattern;
        int negA, negC, sat;
    };
    const FormBits forms[] = {
        {Form::R, Pattern::FfmaR, 48, 49, 50},     {Form::I, Pattern::FfmaI, 48, 49, 50},
        {Form::C, Pattern::FfmaC, 48, 49, 50},     {Form::Rc, Pattern::FfmaRc, 48, 49, 50},
        {Form::I32, Pattern::Ffma32i, 56, 57, 55},
    };
    // (1 + 2^-11)^2 = 1 + 2^-10 + 2^-22: a separate multiply would round away the last term.
    const float a = 1.0f + std::ldexp(1.0f, -11);
    const float b = a;
    // Cancels all of the square but 2^-22, so the unmodified result is exactly the part a separate
    // multiply loses.
    const float c = -(1.0f + std::ldexp(1.0f, -10));
    for (const FormBits& f : forms) {
        // For the forms that use b, 0 gives 2^-22 and 3 gives -2^-22, while 1 and 2 give values
        // near -2 and 2. Saturation then turns the last three into 0, 0 and 1.
        for (int modifiers = 0; modifiers < 8; modifiers++) {
            bool negA = (modifiers & 1) != 0, negC = (modifiers & 2) != 0, sat = (modifiers & 4) != 0;
            SCOPED_TRACE(std::string(Name(f.form)) + " modifiers " + std::to_string(modifiers));
            Fresh();
            machine.Gpr[Ra] = FBits(a);
            float bValue = f.form == Form::I ? 1.0f : b;
            // SourceB must come first, because it creates the word and places b. The switch below
            // then puts the addend wherever the form reads it.
            Word word = SourceB(f.form, f.pattern, bValue);
            float cValue = c;
            switch (f.form) {
            case Form::R:
            case Form::I:
            case Form::C:
                // These three forms name the addend's register in bits 39 to 46. In the C form the
                // buffer word already holds b, so the two do not collide.
                word.Set(39, 8, Rc);
                machine.Gpr[Rc] = FBits(c);
                break;
            case Form::Rc:
                // SourceB has already set the register field and put b in Rc, so just the buffer
                // word is left to fill.
                machine.ConstantBuffers[{Slot, Offset}] = FBits(c);
                break;
            case Form::I32:
                // The addend is the destination register's old value.
                machine.Gpr[Rd] = FBits(c);
                break;
            }
            word.SetBit(f.negA, negA).SetBit(f.negC, negC).SetBit(f.sat, sat);
            EmitAndRun(word);
            // Negating the product is the same as negating one factor, so the reference puts the
            // sign on b.
            float product = negA ? -bValue : bValue;
            float expected = Saturated(std::fma(a, product, negC ? -cValue : cValue), sat);
            EXPECT_EQ(machine.Gpr[Rd], FBits(expected)) << AsFloat(machine.Gpr[Rd]) << " vs " << expected;
        }
    }

    // The fused result is exactly 2^-22, where a multiply and an add give 0.
    Fresh();
    machine.Gpr[Ra] = FBits(a);
    machine.Gpr[Rb] = FBits(b);
    machine.Gpr[Rc] = FBits(c);
    EmitAndRun(R(Pattern::FfmaR, Rd, Ra, Rb).Set(39, 8, Rc));
    // The expected value is written out here instead of computed with std::fma, so the check
    // stands apart from the reference used in the loop.
    EXPECT_EQ(GetFloat(Rd), std::ldexp(1.0f, -22));
}

TEST_F(FloatArithmeticTest, FmulScalesSourceAFirstAndLogsTheUnnamedScale) {
    struct Case {
        int scale;
        float factor;
        std::size_t multiplies;
    };
    // Scales 1 to 3 divide by 2, 4 and 8, and 4 to 6 multiply by 8, 4 and 2. Scale 0 adds no
    // operation. Scale 7 also leaves the value as it is, but still costs a second multiply and a
    // log line.
    const Case cases[] = {{0, 1.0f, 1}, {1, 0.5f, 2}, {2, 0.25f, 2}, {3, 0.125f, 2},
                          {4, 8.0f, 2}, {5, 4.0f, 2}, {6, 2.0f, 2},  {7, 1.0f, 2}};
    // Scaling first matters where the product alone would overflow.
    const float a = 3.0e38f, b = 4.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE("scale " + std::to_string(c.scale));
        Fresh();
        machine.Gpr[Ra] = FBits(a);
        machine.Gpr[Rb] = FBits(b);
        EmitAndRun(R(Pattern::FmulR, Rd, Ra, Rb).Set(41, 3, static_cast<std::uint64_t>(c.scale)));
        // The parentheses fix the order under test: scale a, then multiply by b.
        EXPECT_EQ(machine.Gpr[Rd], FBits((a * c.factor) * b));
        EXPECT_EQ(Count(Instruction::Multiply | Instruction::FP32), c.multiplies);
        if (c.scale == 7) {
            // Stops the test when there is no line, so that the access to element 0 is valid.
            ASSERT_EQ(accessor.LogLines.size(), 1u);
            EXPECT_EQ(accessor.LogLines[0], "Invalid FP multiply scale \"7\".");
        } else {
            EXPECT_TRUE(accessor.LogLines.empty());
        }
    }
}

TEST_F(FloatArithmeticTest, FmulFormsNegateTheProductAndSaturate) {
    struct FormBits {
        Form form;
        std::string_view pattern;
        int negA, sat;
    };
    // The 32-bit-immediate form has no negation bit here, and its saturation bit is 55 instead of
    // 50.
    const FormBits forms[] = {{Form::R, Pattern::FmulR, 48, 50},
                              {Form::I, Pattern::FmulI, 48, 50},
                              {Form::C, Pattern::FmulC, 48, 50},
                              {Form::I32, Pattern::Fmul32i, -1, 55}};
    // The product is -0.375, which saturation turns into 0. Negated, it is 0.375 and passes
    // through unchanged.
    const float a = 0.75f, b = -0.5f;
    for (const FormBits& f : forms) {
        for (int modifiers = 0; modifiers < 4; modifiers++) {
            bool negA = (modifiers & 1) != 0, sat = (modifiers & 2) != 0;
            if (negA && f.negA < 0) {
                continue;
            }
            SCOPED_TRACE(std::string(Name(f.form)) + " modifiers " + std::to_string(modifiers));
            Fresh();
            machine.Gpr[Ra] = FBits(a);
            Word word = SourceB(f.form, f.pattern, b);
            if (f.negA >= 0) {
                word.SetBit(f.negA, negA);
            }
            word.SetBit(f.sat, sat);
            EmitAndRun(word);
            EXPECT_EQ(machine.Gpr[Rd], FBits(Saturated(a * (negA ? -b : b), sat)));
        }
    }
}

TEST_F(FloatArithmeticTest, WritesToTheZeroRegisterVanishButFlagsStillFollow) {
    machine.Gpr[Ra] = FBits(2.0f);
    machine.Gpr[Rb] = FBits(-2.0f);
    EmitAndRun(R(Pattern::FaddR, RZ, Ra, Rb).SetBit(47, true));
    // The two copies are the zero and negative flags; a write to an ordinary register would add a
    // third. The sum 2 - 2 = 0 must still set the zero flag.
    EXPECT_EQ(Count(Instruction::Copy), 2u);
    EXPECT_EQ(machine.Flags[0], True);
}

} // namespace
