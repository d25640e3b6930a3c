// FMUL and FFMA with FMZ (a zero factor wins over an infinity or a NaN), and .SAT, at the edges of
// the single-precision values: the emitted IR run bit for bit on the test machine against C++
// references over a table of signed zeros, infinities, NaNs, denormals and normal values.
#include "FloatEmitTestSupport.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace FloatEmitTest;
using Shader::IR::Instruction;

constexpr int Rd = 0, Ra = 1, Rb = 2, Rc = 3;
constexpr int Slot = 1, Offset = 3;
constexpr std::uint32_t PositiveZero = 0x00000000u, NegativeZero = 0x80000000u;
constexpr std::uint32_t Infinity = 0x7F800000u, NegativeInfinity = 0xFF800000u;
constexpr std::uint32_t Nan = 0x7FC00000u;
constexpr int FmzNone = 0, FmzFtz = 1, FmzFmz = 2, FmzUnnamed = 3;

// Every rule runs over these: both zeros, both infinities, a NaN, the smallest and the largest
// denormal (of both signs), normal values of both signs and the largest finite value.
const std::uint32_t EdgeValues[] = {
    PositiveZero, NegativeZero, Infinity,     NegativeInfinity, Nan,         0x00000001u,
    0x807FFFFFu,  FBits(1.5f),  FBits(-3.0f), 0x7F7FFFFFu,      FBits(0.5f),
};

// The IEEE product, computed when the test runs: a product the compiler folds may come out as
// another NaN than the one the processor makes.
std::uint32_t IeeeProduct(std::uint32_t a, std::uint32_t b) {
    volatile float x = AsFloat(a);
    volatile float y = AsFloat(b);
    return FBits(x * y);
}

bool IsZero(std::uint32_t bits) {
    return (bits & 0x7FFFFFFFu) == 0;
}

// The hardware's FMZ product: +0 as soon as a factor is a zero, else the IEEE product.
std::uint32_t ZeroWinsProduct(std::uint32_t a, std::uint32_t b) {
    return IsZero(a) || IsZero(b) ? PositiveZero : IeeeProduct(a, b);
}

// FFMA.FMZ: the +0 product plus the addend, else one fused rounding.
std::uint32_t ZeroWinsFma(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    if (IsZero(a) || IsZero(b)) {
        return FBits(0.0f + AsFloat(c));
    }
    return FBits(std::fma(AsFloat(a), AsFloat(b), AsFloat(c)));
}

// .SAT: clamped to [0, 1], with a NaN and every value not above +0 giving +0.
std::uint32_t Saturated(std::uint32_t bits) {
    float value = AsFloat(bits);
    return value > 0.0f ? FBits(std::fmin(value, 1.0f)) : PositiveZero;
}

std::string Hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08X", value);
    return text;
}

enum class Form { R, I, C, Rc, I32 };

class FloatZeroAndSaturateTest : public FloatFixture {
protected:
    // A word of the form whose source B reads b (the constant-buffer word in the C form; the Rc
    // form reads B from Rc), with the machine set up. The I form needs b's low 12 bits clear.
    Word SourceB(Form form, std::string_view pattern, std::uint32_t b) {
        switch (form) {
        case Form::R:
            machine.Gpr[Rb] = b;
            return R(pattern, Rd, Ra, Rb);
        case Form::I:
            EXPECT_EQ(b & 0xFFFu, 0u);
            return I(pattern, Rd, Ra, static_cast<std::int32_t>(b >> 12));
        case Form::C:
            machine.ConstantBuffers[{Slot, Offset}] = b;
            return C(pattern, Rd, Ra, Slot, Offset);
        case Form::Rc:
            machine.Gpr[Rc] = b;
            return C(pattern, Rd, Ra, Slot, Offset).Set(39, 8, Rc);
        case Form::I32:
            return I32(pattern, Rd, Ra, b);
        }
        return Word();
    }

    // The addend c of an FFMA word of the form: Rc, the constant-buffer word in the Rc form, or
    // the destination's old value in the 32-bit-immediate form.
    void SetAddend(Form form, Word& word, std::uint32_t c) {
        switch (form) {
        case Form::Rc:
            machine.ConstantBuffers[{Slot, Offset}] = c;
            break;
        case Form::I32:
            machine.Gpr[Rd] = c;
            break;
        default:
            word.Set(39, 8, Rc);
            machine.Gpr[Rc] = c;
            break;
        }
    }

    std::uint32_t Multiply(std::uint32_t a, std::uint32_t b, int fmz) {
        Fresh();
        machine.Gpr[Ra] = a;
        machine.Gpr[Rb] = b;
        EmitAndRun(R(Pattern::FmulR, Rd, Ra, Rb).Set(44, 2, static_cast<std::uint64_t>(fmz)));
        return machine.Gpr[Rd];
    }

    std::uint32_t FusedMultiplyAdd(std::uint32_t a, std::uint32_t b, std::uint32_t c, int fmz) {
        Fresh();
        machine.Gpr[Ra] = a;
        machine.Gpr[Rb] = b;
        machine.Gpr[Rc] = c;
        EmitAndRun(R(Pattern::FfmaR, Rd, Ra, Rb).Set(39, 8, Rc).Set(53, 2, static_cast<std::uint64_t>(fmz)));
        return machine.Gpr[Rd];
    }
};

TEST_F(FloatZeroAndSaturateTest, FmzProductsOfEveryPairOfEdgeValuesMatchTheHardwareBitForBit) {
    for (std::uint32_t a : EdgeValues) {
        for (std::uint32_t b : EdgeValues) {
            SCOPED_TRACE(Hex(a) + " * " + Hex(b));
            EXPECT_EQ(Hex(Multiply(a, b, FmzFmz)), Hex(ZeroWinsProduct(a, b)));
            for (std::uint32_t c : {PositiveZero, NegativeZero, Nan, FBits(-2.5f), 0x80000001u}) {
                EXPECT_EQ(Hex(FusedMultiplyAdd(a, b, c, FmzFmz)), Hex(ZeroWinsFma(a, b, c))) << " + " << Hex(c);
            }
        }
    }
}

TEST_F(FloatZeroAndSaturateTest, OnlyTheFmzValueOfTheFieldMakesZeroWin) {
    struct Case {
        std::uint32_t a, b;
        int fmz;
        std::uint32_t product;
    };
    const Case cases[] = {
        // None and FTZ keep the IEEE product: 0 * inf is a NaN, -0 * 5 is -0.
        {PositiveZero, Infinity, FmzNone, IeeeProduct(PositiveZero, Infinity)},
        {NegativeZero, FBits(5.0f), FmzNone, NegativeZero},
        {PositiveZero, Infinity, FmzFtz, IeeeProduct(PositiveZero, Infinity)},
        {NegativeZero, FBits(5.0f), FmzFtz, NegativeZero},
        // FMZ and the unnamed value 3, which carries its bit.
        {PositiveZero, Infinity, FmzFmz, PositiveZero},
        {NegativeZero, FBits(5.0f), FmzFmz, PositiveZero},
        {Nan, NegativeZero, FmzFmz, PositiveZero},
        {NegativeZero, FBits(5.0f), FmzUnnamed, PositiveZero},
        {FBits(2.0f), FBits(-3.0f), FmzUnnamed, FBits(-6.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Hex(c.a) + " * " + Hex(c.b) + " FMZ field " + std::to_string(c.fmz));
        EXPECT_EQ(Hex(Multiply(c.a, c.b, c.fmz)), Hex(c.product));
        EXPECT_EQ(Hex(FusedMultiplyAdd(c.a, c.b, NegativeZero, c.fmz)), Hex(FBits(AsFloat(c.product) + -0.0f)));
    }
    // Without FMZ nothing is appended besides the multiply and its copy.
    Multiply(FBits(2.0f), FBits(3.0f), FmzFtz);
    EXPECT_EQ(OperationCount(), 2u);
}

TEST_F(FloatZeroAndSaturateTest, EveryFormReadsTheFmzFieldAtItsBits) {
    struct FormBits {
        Form form;
        std::string_view pattern;
        int fmzBit;
        bool fma;
    };
    const FormBits forms[] = {
        {Form::R, Pattern::FmulR, 44, false},    {Form::I, Pattern::FmulI, 44, false},
        {Form::C, Pattern::FmulC, 44, false},    {Form::I32, Pattern::Fmul32i, 53, false},
        {Form::R, Pattern::FfmaR, 53, true},     {Form::I, Pattern::FfmaI, 53, true},
        {Form::C, Pattern::FfmaC, 53, true},     {Form::Rc, Pattern::FfmaRc, 53, true},
        {Form::I32, Pattern::Ffma32i, 53, true},
    };
    struct Case {
        std::uint32_t a, b;
    };
    // Pairs whose IEEE product differs from the FMZ one, with the zero on either side.
    const Case cases[] = {
        {NegativeZero, FBits(5.0f)}, {Infinity, PositiveZero}, {Nan, NegativeZero}, {PositiveZero, NegativeInfinity}};
    const std::uint32_t addend = NegativeZero;
    for (const FormBits& f : forms) {
        for (const Case& c : cases) {
            for (bool fmz : {false, true}) {
                SCOPED_TRACE(std::string(f.pattern) + " " + Hex(c.a) + " * " + Hex(c.b) + (fmz ? " FMZ" : ""));
                Fresh();
                machine.Gpr[Ra] = c.a;
                Word word = SourceB(f.form, f.pattern, c.b);
                if (f.fma) {
                    SetAddend(f.form, word, addend);
                }
                word.Set(f.fmzBit, 2, fmz ? FmzFmz : FmzNone);
                EmitAndRun(word);
                std::uint32_t product = fmz ? ZeroWinsProduct(c.a, c.b) : IeeeProduct(c.a, c.b);
                std::uint32_t expected = f.fma ? FBits(AsFloat(product) + AsFloat(addend)) : product;
                EXPECT_EQ(Hex(machine.Gpr[Rd]), Hex(expected));
            }
        }
    }
}

TEST_F(FloatZeroAndSaturateTest, FmzKeepsNegationScaleSaturationFlagsAndFusion) {
    // NegA negates the product: a zero factor still gives +0, other products change sign.
    machine.Gpr[Ra] = FBits(2.0f);
    machine.Gpr[Rb] = NegativeZero;
    EmitAndRun(R(Pattern::FmulR, Rd, Ra, Rb).Set(44, 2, FmzFmz).SetBit(48, true).SetBit(47, true));
    EXPECT_EQ(Hex(machine.Gpr[Rd]), Hex(PositiveZero));
    EXPECT_EQ(machine.Flags[0], True);
    EXPECT_EQ(machine.Flags[1], 0u);

    Fresh();
    machine.Gpr[Ra] = FBits(2.0f);
    machine.Gpr[Rb] = FBits(3.0f);
    EmitAndRun(R(Pattern::FmulR, Rd, Ra, Rb).Set(44, 2, FmzFmz).SetBit(48, true).SetBit(47, true));
    EXPECT_EQ(GetFloat(Rd), -6.0f);
    EXPECT_EQ(machine.Flags[1], True);

    // A scale multiplies A, and a zero A stays +0 through it: D8 of (-0 * inf) is +0, of 8 * 3 is 3.
    Fresh();
    machine.Gpr[Ra] = NegativeZero;
    machine.Gpr[Rb] = Infinity;
    EmitAndRun(R(Pattern::FmulR, Rd, Ra, Rb).Set(44, 2, FmzFmz).Set(41, 3, 3));
    EXPECT_EQ(Hex(machine.Gpr[Rd]), Hex(PositiveZero));
    Fresh();
    machine.Gpr[Ra] = FBits(8.0f);
    machine.Gpr[Rb] = FBits(3.0f);
    EmitAndRun(R(Pattern::FmulR, Rd, Ra, Rb).Set(44, 2, FmzFmz).Set(41, 3, 3));
    EXPECT_EQ(GetFloat(Rd), 3.0f);

    // Saturation after the zero rule: NaN * 0 is +0, NaN * 2 saturates to +0 as well.
    for (std::uint32_t b : {PositiveZero, FBits(2.0f)}) {
        Fresh();
        machine.Gpr[Ra] = Nan;
        machine.Gpr[Rb] = b;
        EmitAndRun(R(Pattern::FmulR, Rd, Ra, Rb).Set(44, 2, FmzFmz).SetBit(50, true));
        EXPECT_EQ(Hex(machine.Gpr[Rd]), Hex(PositiveZero)) << Hex(b);
    }

    // FFMA.FMZ with a product and an addend that need one rounding: (1 + 2^-11)^2 - (1 + 2^-10)
    // is 2^-22 only when fused. NegA and NegC negate the product and the addend.
    const float a = 1.0f + std::ldexp(1.0f, -11);
    const float c = -(1.0f + std::ldexp(1.0f, -10));
    Fresh();
    machine.Gpr[Ra] = FBits(a);
    machine.Gpr[Rb] = FBits(a);
    machine.Gpr[Rc] = FBits(c);
    EmitAndRun(R(Pattern::FfmaR, Rd, Ra, Rb).Set(39, 8, Rc).Set(53, 2, FmzFmz));
    EXPECT_EQ(GetFloat(Rd), std::ldexp(1.0f, -22));
    Fresh();
    machine.Gpr[Ra] = FBits(a);
    machine.Gpr[Rb] = FBits(a);
    machine.Gpr[Rc] = FBits(c);
    EmitAndRun(R(Pattern::FfmaR, Rd, Ra, Rb).Set(39, 8, Rc).Set(53, 2, FmzFmz).SetBit(48, true).SetBit(49, true));
    EXPECT_EQ(GetFloat(Rd), -std::ldexp(1.0f, -22));
    // -(0 * inf) - (-0) under FMZ: +0 + +0.
    Fresh();
    machine.Gpr[Ra] = PositiveZero;
    machine.Gpr[Rb] = Infinity;
    machine.Gpr[Rc] = NegativeZero;
    EmitAndRun(R(Pattern::FfmaR, Rd, Ra, Rb).Set(39, 8, Rc).Set(53, 2, FmzFmz).SetBit(48, true).SetBit(49, true));
    EXPECT_EQ(Hex(machine.Gpr[Rd]), Hex(PositiveZero));
}

TEST_F(FloatZeroAndSaturateTest, SaturationGivesPositiveZeroForNanAndNegativeZeroInEveryInstruction) {
    // Each instruction computes x from a = x and its other operands neutral, then saturates.
    struct Saturating {
        const char* name;
        Word word;
        std::uint32_t other;
    };
    const Saturating forms[] = {
        {"FADD.SAT", R(Pattern::FaddR, Rd, Ra, Rb).SetBit(50, true), NegativeZero},
        {"FMUL.SAT", R(Pattern::FmulR, Rd, Ra, Rb).SetBit(50, true), FBits(1.0f)},
        {"FMUL32I.SAT", I32(Pattern::Fmul32i, Rd, Ra, FBits(1.0f)).SetBit(55, true), FBits(1.0f)},
        {"FFMA.SAT", R(Pattern::FfmaR, Rd, Ra, Rb).Set(39, 8, Rc).SetBit(50, true), FBits(1.0f)},
        // F2F.F32.F32.SAT reads Rb.
        {"F2F.SAT", R(Pattern::F2fR, Rd, 0, Ra).Set(8, 2, 2).Set(10, 2, 2).SetBit(50, true), 0},
    };
    for (const Saturating& f : forms) {
        for (std::uint32_t x : EdgeValues) {
            SCOPED_TRACE(std::string(f.name) + " of " + Hex(x));
            Fresh();
            machine.Gpr[Ra] = x;
            machine.Gpr[Rb] = f.other;
            machine.Gpr[Rc] = NegativeZero;
            EmitAndRun(f.word);
            EXPECT_EQ(Hex(machine.Gpr[Rd]), Hex(Saturated(x)));
        }
    }

    // The two lanes of HADD2.SAT saturate alone: NaN and -0 (-0 + -0) give +0, 0.75 stays and
    // -inf gives +0.
    Fresh();
    machine.Gpr[Ra] = Halves(0x7E00, 0x8000);
    machine.Gpr[Rb] = Halves(0x8000, 0x8000);
    EmitAndRun(R(Pattern::Hadd2R, Rd, Ra, Rb).SetBit(32, true));
    EXPECT_EQ(Hex(machine.Gpr[Rd]), Hex(Halves(0, 0)));
    Fresh();
    machine.Gpr[Ra] = Halves(H(0.75f), 0xFC00);
    machine.Gpr[Rb] = Halves(0x8000, 0x8000);
    EmitAndRun(R(Pattern::Hadd2R, Rd, Ra, Rb).SetBit(32, true));
    EXPECT_EQ(Hex(machine.Gpr[Rd]), Hex(Halves(H(0.75f), 0)));

    // Doubles saturate in their own precision: F2F.F64.F64.SAT of NaN, -0, 2 and 0.25.
    const std::uint64_t nan64 = 0x7FF8000000000000ull;
    struct DoubleCase {
        std::uint64_t in, out;
    };
    const DoubleCase doubles[] = {{nan64, 0},
                                  {0x8000000000000000ull, 0},
                                  {DBits(2.0), DBits(1.0)},
                                  {DBits(0.25), DBits(0.25)},
                                  {DBits(-INFINITY), 0}};
    constexpr int Pair = 6, PairRd = 4;
    for (const DoubleCase& d : doubles) {
        Fresh();
        machine.Gpr[Pair] = static_cast<std::uint32_t>(d.in);
        machine.Gpr[Pair + 1] = static_cast<std::uint32_t>(d.in >> 32);
        EmitAndRun(R(Pattern::F2fR, PairRd, 0, Pair).Set(8, 2, 3).Set(10, 2, 3).SetBit(50, true));
        std::uint64_t result = machine.Gpr[PairRd] | std::uint64_t{machine.Gpr[PairRd + 1]} << 32;
        EXPECT_EQ(result, d.out) << std::hex << d.in;
    }
}

} // namespace
