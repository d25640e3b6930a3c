// HADD2, HMUL2, HFMA2, HSET2 and HSETP2: lanes, swizzles, output formats, immediates and
// modifiers, run lane by lane against single-precision references; plus the half-precision
// conversions of the test machine against every half value.
#include "FloatEmitTestSupport.h"

#include "Graphics.Shader/Instructions/InstEmitHelper.h"

#include <cmath>
#include <functional>
#include <string>

namespace {

using namespace FloatEmitTest;
using Shader::IR::Instruction;

constexpr int Rd = 0, Ra = 1, Rb = 2, Rc = 3;
constexpr int Slot = 1, Offset = 3;
// The two HSETP2 destinations differ, so results written to the wrong predicate show up.
constexpr int P1 = 1, P2 = 2;

// Lane 0 is the low half of the word and lane 1 the high half: the cast drops whatever the shift
// leaves above 16 bits. The lane has to be 0 or 1, as a shift by 32 would be undefined.
float Lane(std::uint32_t word, int lane) {
    return AsFloat(TestKit::ScalarSemantics::HalfToFloat(static_cast<std::uint16_t>(word >> (lane * 16))));
}

// The lanes a swizzle reads (0 F16, 1 F32, 2 H0H0, 3 H1H1).
std::array<float, 2> Swizzled(std::uint32_t word, int swizzle) {
    // F32 hands the same unrounded single to both lanes without passing through a half. Selectors
    // other than 0 to 2 read as H1H1.
    switch (swizzle) {
    case 0:
        return {Lane(word, 0), Lane(word, 1)};
    case 1:
        return {AsFloat(word), AsFloat(word)};
    case 2:
        return {Lane(word, 0), Lane(word, 0)};
    default:
        return {Lane(word, 1), Lane(word, 1)};
    }
}

// The absolute value comes before the negation, so both together give -|x|: lanes (1.5, -0.25)
// become (-1.5, -0.25). The array is passed by value, which leaves the caller's lanes as they
// were.
std::array<float, 2> AbsNeg(std::array<float, 2> lanes, bool absolute, bool negate) {
    for (float& lane : lanes) {
        lane = absolute ? std::fabs(lane) : lane;
        lane = negate ? -lane : lane;
    }
    return lanes;
}

// The inner fmax returns its other operand for a NaN, so a NaN saturates to 0 instead of passing
// through.
float Sat(float value, bool saturate) {
    return saturate ? std::fmin(std::fmax(value, 0.0f), 1.0f) : value;
}

// The word written for the two lane results by an output format (0 F16, 1 F32, 2 MrgH0, 3 MrgH1).
std::uint32_t Packed(std::array<float, 2> lanes, int format, std::uint32_t old) {
    // Rounding to half happens here, after the single-precision reference arithmetic. F32 bypasses
    // it and returns lane 0 with full precision, dropping lane 1. The merge formats replace one
    // half and take the other from the old word: over (8.0, -8.0), MrgH0 keeps -8.0 on top.
    std::uint16_t low = H(lanes[0]);
    std::uint16_t high = H(lanes[1]);
    switch (format) {
    case 0:
        return Halves(low, high);
    case 1:
        return FBits(lanes[0]);
    case 2:
        return Halves(low, static_cast<std::uint16_t>(old >> 16));
    default:
        return Halves(static_cast<std::uint16_t>(old), high);
    }
}

// An immediate form with the two 10-bit lane immediates (the second's bit 9 is bit 56).
Word HalfImmediate(std::string_view pattern, int rd, int ra, std::uint32_t imm0, std::uint32_t imm1) {
    // A lane immediate holds the top ten bits of a half, so 0x2F0 stands for 0x2F0 << 6 = 0xBC00,
    // or -1.0. As the second lane it is split: 0x0F0 goes to bits 30-38 and its sign to bit 56.
    // Values that need the low six bits of a half can't be written this way.
    return Op(pattern).Set(0, 8, rd).Set(8, 8, ra).Set(20, 10, imm0).Set(30, 9, imm1).Set(56, 1, imm1 >> 9);
}

// The lanes differ in sign and in magnitude, so a wrong swizzle or a lost absolute value changes
// the operand.
const std::uint32_t A = Halves(H(1.5f), H(-0.25f));
const std::uint32_t Bw = Halves(H(-2.0f), H(0.75f));
// Old destination contents, from which a merge format has to carry one half into the result.
const std::uint32_t OldRd = Halves(H(8.0f), H(-8.0f));

using HalfTest = FloatFixture;

TEST_F(HalfTest, MachineHalfConversionsRoundTripEveryHalfAndRoundToNearestEven) {
    for (std::uint32_t half = 0; half < 0x10000u; half++) {
        std::uint32_t single = TestKit::ScalarSemantics::HalfToFloat(static_cast<std::uint16_t>(half));
        // The translator's own helper must agree bit for bit with the test machine, NaNs included,
        // since both widen halves for these tests.
        EXPECT_EQ(single, Shader::Instructions::InstEmitHelper::HalfToFloatBits(static_cast<std::uint16_t>(half)));
        std::uint16_t back = TestKit::ScalarSemantics::FloatToHalf(single);
        // A NaN has all exponent bits set and a nonzero mantissa. The trip through single sets its
        // quiet bit, so 0x7C01 comes back as 0x7E01; infinity, with a zero mantissa, comes back
        // unchanged.
        bool nan = (half & 0x7C00u) == 0x7C00u && (half & 0x3FFu) != 0;
        EXPECT_EQ(back, nan ? (half | 0x200u) : half) << std::hex << half;
        // Stops at the first bad value, which would otherwise be followed by up to 65535 similar
        // reports.
        if (::testing::Test::HasFailure()) {
            return;
        }
    }
    // Ties go to the even neighbour, also into and out of the subnormals; overflow is infinite.
    EXPECT_EQ(TestKit::ScalarSemantics::FloatToHalf(FBits(1.0f + std::ldexp(1.0f, -11))), 0x3C00u);
    // 1 + 3 * 2^-11 lies midway between 0x3C01 and 0x3C02, so this tie rounds up where the one
    // before rounded down.
    EXPECT_EQ(TestKit::ScalarSemantics::FloatToHalf(FBits(1.0f + 3 * std::ldexp(1.0f, -11))), 0x3C02u);
    // 2^-25 is half of the smallest subnormal, 2^-24: a tie between 0 and 1 that goes to the even
    // 0.
    EXPECT_EQ(TestKit::ScalarSemantics::FloatToHalf(FBits(std::ldexp(1.0f, -25))), 0x0000u);
    // 1.5 times the smallest subnormal ties between 1 and 2 and goes to 2.
    EXPECT_EQ(TestKit::ScalarSemantics::FloatToHalf(FBits(std::ldexp(3.0f, -25))), 0x0002u);
    // The largest finite half is 65504 and the next step would be 65536. Their midpoint is 65520,
    // so 65519 still rounds down and 65520 is the first value to become infinite.
    EXPECT_EQ(TestKit::ScalarSemantics::FloatToHalf(FBits(65519.0f)), 0x7BFFu);
    EXPECT_EQ(TestKit::ScalarSemantics::FloatToHalf(FBits(65520.0f)), 0x7C00u);
    EXPECT_EQ(TestKit::ScalarSemantics::FloatToHalf(FBits(-1.0e10f)), 0xFC00u);
}

// Sweeps two operations, sixteen swizzle pairs, four formats and eleven modifier sets, 1408 runs
// in total, and compares each with a reference computed from the same operands.
TEST_F(HalfTest, Hadd2AndHmul2RegisterFormsCoverSwizzlesFormatsAndModifiers) {
    for (bool isAdd : {true, false}) {
        for (int swizzleA = 0; swizzleA < 4; swizzleA++) {
            for (int swizzleB = 0; swizzleB < 4; swizzleB++) {
                for (int format = 0; format < 4; format++) {
                    // Steps of 3 give 11 of the 32 modifier sets (0, 3, 6 up to 30), in which each
                    // of the five bits is both set and clear at least once.
                    for (int modifiers = 0; modifiers < 32; modifiers += 3) {
                        bool absA = (modifiers & 1) != 0, negA = (modifiers & 2) != 0;
                        bool absB = (modifiers & 4) != 0, negB = (modifiers & 8) != 0, sat = (modifiers & 16) != 0;
                        SCOPED_TRACE(std::string(isAdd ? "HADD2" : "HMUL2") + " swizzles " + std::to_string(swizzleA) +
                                     std::to_string(swizzleB) + " format " + std::to_string(format) + " modifiers " +
                                     std::to_string(modifiers));
                        Fresh();
                        // The F32 swizzle reads a whole word as one float.
                        std::uint32_t a = swizzleA == 1 ? FBits(0.5f) : A;
                        std::uint32_t b = swizzleB == 1 ? FBits(-1.25f) : Bw;
                        machine.Gpr[Ra] = a;
                        machine.Gpr[Rb] = b;
                        machine.Gpr[Rd] = OldRd;
                        // Marker values for the flags: the check on Flags[0] below fails if the
                        // instruction writes that flag, as none of these words asks for it.
                        machine.Flags = {7, 7, 7, 7};
                        EmitAndRun(R(isAdd ? Pattern::Hadd2R : Pattern::Hmul2R, Rd, Ra, Rb)
                                       .Set(47, 2, static_cast<std::uint64_t>(swizzleA))
                                       .Set(28, 2, static_cast<std::uint64_t>(swizzleB))
                                       .Set(49, 2, static_cast<std::uint64_t>(format))
                                       .SetBit(44, absA)
                                       .SetBit(43, negA)
                                       .SetBit(30, absB)
                                       .SetBit(31, negB)
                                       .SetBit(32, sat));
                        // HMUL2 R has no negation of A.
                        auto x = AbsNeg(Swizzled(a, swizzleA), absA, negA && isAdd);
                        auto y = AbsNeg(Swizzled(b, swizzleB), absB, negB);
                        std::array<float, 2> r{};
                        for (int i = 0; i < 2; i++) {
                            // Saturation applies to the single-precision result, before Packed
                            // rounds it to half.
                            r[i] = Sat(isAdd ? x[i] + y[i] : x[i] * y[i], sat);
                        }
                        EXPECT_EQ(machine.Gpr[Rd], Packed(r, format, OldRd)) << std::hex << machine.Gpr[Rd];
                        EXPECT_EQ(machine.Flags[0], 7u);
                        if (::testing::Test::HasFailure()) {
                            return;
                        }
                    }
                }
            }
        }
    }
}

TEST_F(HalfTest, ImmediateAndConstantBufferForms) {
    // One row per encoding: form picks how B is supplied, and negABit is the position of the bit
    // named for A's negation, or -1 to leave it alone.
    struct Case {
        std::string_view pattern;
        bool isAdd;
        char form;
        bool absA, negA, absB, negB;
        int negABit;
    };
    // Lanes 1.0 (0x3C00) and -1.0 (0xBC00) as 10-bit immediates: 0x0F0 and 0x2F0.
    const Case cases[] = {
        {Pattern::Hadd2I, true, 'I', true, true, false, false, 43},
        {Pattern::Hmul2I, false, 'I', true, true, false, false, 43},
        {Pattern::Hadd2C, true, 'C', false, true, true, true, 43},
        {Pattern::Hmul2C, false, 'C', true, false, true, false, -1},
        // HMUL2 C: the bit named for A negates B.
        {Pattern::Hmul2C, false, 'C', false, false, false, true, 43},
        {Pattern::Hadd232i, true, '3', false, true, false, false, 56},
        {Pattern::Hmul232i, false, '3', false, false, false, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("case " + std::to_string(&c - cases));
        Fresh();
        machine.Gpr[Ra] = A;
        Word word;
        std::array<float, 2> b{};
        if (c.form == 'I') {
            word = HalfImmediate(c.pattern, Rd, Ra, 0x0F0, 0x2F0);
            b = {1.0f, -1.0f};
        } else if (c.form == 'C') {
            // The constant is a 32-bit float, not a pair of halves, so both lanes get the same
            // -0.5.
            machine.ConstantBuffers[{Slot, Offset}] = FBits(-0.5f);
            word = C(c.pattern, Rd, Ra, Slot, Offset).SetBit(54, c.absB);
            // HADD2 C negates B through bit 56. HMUL2 C gets the same effect from negABit further
            // down, so its negB isn't encoded here.
            if (c.pattern == Pattern::Hadd2C) {
                word.SetBit(56, c.negB);
            }
            b = {-0.5f, -0.5f};
        } else {
            word = I32(c.pattern, Rd, Ra, Halves(H(2.0f), H(-0.5f)));
            b = {2.0f, -0.5f};
        }
        if (c.form != '3') {
            word.SetBit(44, c.absA);
        }
        if (c.negABit >= 0) {
            // For HMUL2 C this bit carries negB. In the row with bit 43 set, the constant -0.5
            // turns into 0.5 and the products are 0.75 and -0.125.
            word.SetBit(c.negABit, c.pattern == Pattern::Hmul2C ? c.negB : c.negA);
        }
        EmitAndRun(word);
        auto x = AbsNeg(Swizzled(A, 0), c.absA, c.pattern == Pattern::Hmul2C ? false : c.negA);
        // In the HADD2 C row the constant goes through both modifiers, -|-0.5| = -0.5. Added to
        // the negated A, (-1.5, 0.25), it gives (-2.0, -0.25).
        auto y = AbsNeg(b, c.absB, c.negB);
        std::array<float, 2> r{};
        for (int i = 0; i < 2; i++) {
            r[i] = c.isAdd ? x[i] + y[i] : x[i] * y[i];
        }
        EXPECT_EQ(machine.Gpr[Rd], Packed(r, 0, 0)) << std::hex << machine.Gpr[Rd];
    }

    // The 32-bit-immediate forms take A's swizzle from bits 53-54.
    Fresh();
    machine.Gpr[Ra] = A;
    // Swizzle 3 reads the high lane of A twice: -0.25 + 1.0 = 0.75 in both lanes.
    EmitAndRun(I32(Pattern::Hadd232i, Rd, Ra, Halves(H(1.0f), H(1.0f))).Set(53, 2, 3));
    EXPECT_EQ(machine.Gpr[Rd], Halves(H(0.75f), H(0.75f)));
}

TEST_F(HalfTest, SaturationClampsEachLaneBeforeTheNext) {
    machine.Gpr[Ra] = Halves(H(0.75f), H(-0.75f));
    machine.Gpr[Rb] = Halves(H(0.5f), H(0.5f));
    EmitAndRun(R(Pattern::Hadd2R, Rd, Ra, Rb).SetBit(32, true));
    // The sums are 1.25 and -0.25, so one lane meets the upper bound and the other the lower.
    EXPECT_EQ(machine.Gpr[Rd], Halves(H(1.0f), H(0.0f)));
    const auto& ops = Context().Operations();
    // Unpack A twice, B twice, then add and saturate (compare, cap, select) for each lane in
    // turn, pack, copy.
    ASSERT_EQ(ops.size(), 14u);
    // Operations 0 to 3 are the unpacks. Lane 0 then takes 4 to 7 and lane 1 takes 8 to 11, so the
    // first select must come before the second add; a change in the emitted sequence shifts these
    // indices.
    EXPECT_EQ(ops[4]->Inst(), Instruction::Add | Instruction::FP32);
    EXPECT_EQ(ops[7]->Inst(), Instruction::ConditionalSelect);
    EXPECT_EQ(ops[8]->Inst(), Instruction::Add | Instruction::FP32);
    EXPECT_EQ(ops[11]->Inst(), Instruction::ConditionalSelect);
}

TEST_F(HalfTest, Hfma2FormsNegateBByTheBitNamedForA) {
    const std::uint32_t b = Halves(H(2.0f), H(-4.0f));
    const std::uint32_t c = Halves(H(0.5f), H(1.0f));
    struct Case {
        std::string_view pattern;
        bool negB, negC, sat;
        int format;
    };
    const Case cases[] = {
        {Pattern::Hfma2R, false, false, false, 0},   {Pattern::Hfma2R, true, true, false, 1},
        {Pattern::Hfma2R, false, true, true, 2},     {Pattern::Hfma2I, false, true, false, 3},
        {Pattern::Hfma2C, true, true, false, 0},     {Pattern::Hfma2Rc, true, false, true, 0},
        {Pattern::Hfma232i, false, false, false, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE("case " + std::to_string(&k - cases));
        Fresh();
        machine.Gpr[Ra] = A;
        // The old destination serves twice: as the half kept by the merge formats and as the
        // addend of the 32-bit-immediate form.
        machine.Gpr[Rd] = OldRd;
        std::array<float, 2> bLanes = Swizzled(b, 0);
        std::array<float, 2> cLanes = Swizzled(c, 0);
        Word word;
        if (k.pattern == Pattern::Hfma2R) {
            machine.Gpr[Rb] = b;
            machine.Gpr[Rc] = c;
            // The register form has its own bit positions: B's negation in 31, C's in 30 and
            // saturation in 32, against 56, 51 and 52 in the constant-buffer forms below.
            word = R(k.pattern, Rd, Ra, Rb).Set(39, 8, Rc).SetBit(31, k.negB).SetBit(30, k.negC).SetBit(32, k.sat);
            word.Set(49, 2, static_cast<std::uint64_t>(k.format));
        } else if (k.pattern == Pattern::Hfma2I) {
            machine.Gpr[Rc] = c;
            // Lanes 1.0 and -1.0.
            word = HalfImmediate(k.pattern, Rd, Ra, 0x0F0, 0x2F0).Set(39, 8, Rc);
            word.SetBit(51, k.negC).SetBit(52, k.sat).Set(49, 2, static_cast<std::uint64_t>(k.format));
            bLanes = {1.0f, -1.0f};
        } else if (k.pattern == Pattern::Hfma2C) {
            machine.ConstantBuffers[{Slot, Offset}] = FBits(3.0f);
            machine.Gpr[Rc] = c;
            // Neither saturation nor an output format is encoded in this branch, so a table row
            // for this pattern must leave them at false and 0.
            word = C(k.pattern, Rd, Ra, Slot, Offset).Set(39, 8, Rc).SetBit(56, k.negB).SetBit(51, k.negC);
            bLanes = {3.0f, 3.0f};
        } else if (k.pattern == Pattern::Hfma2Rc) {
            // This form swaps the sources: the register in the Rc field is the multiplier B, and
            // the constant buffer supplies the addend. bLanes therefore keeps the lanes of b.
            machine.Gpr[Rc] = b;
            machine.ConstantBuffers[{Slot, Offset}] = FBits(0.25f);
            word = C(k.pattern, Rd, Ra, Slot, Offset).Set(39, 8, Rc).SetBit(56, k.negB).SetBit(51, k.negC);
            word.SetBit(52, k.sat);
            cLanes = {0.25f, 0.25f};
        } else {
            // The addend comes from the destination register; the immediate's lanes are 2.0, 0.5.
            word = I32(k.pattern, Rd, Ra, Halves(H(2.0f), H(0.5f)));
            bLanes = {2.0f, 0.5f};
            // With addends 8.0 and -8.0 the results are 1.5 * 2.0 + 8.0 = 11.0 and -0.25 * 0.5 -
            // 8.0 = -8.125.
            cLanes = Swizzled(OldRd, 0);
        }
        EmitAndRun(word);
        auto x = Swizzled(A, 0);
        auto y = AbsNeg(bLanes, false, k.negB);
        auto z = AbsNeg(cLanes, false, k.negC);
        std::array<float, 2> r{};
        for (int i = 0; i < 2; i++) {
            // std::fma rounds once, like a fused operation. In the saturated MrgH0 row the lanes
            // are 3.0 - 0.5 = 2.5, clamped to 1.0, and 1.0 - 1.0 = 0.0; only the first is written,
            // under the old -8.0.
            r[i] = Sat(std::fma(x[i], y[i], z[i]), k.sat);
        }
        EXPECT_EQ(machine.Gpr[Rd], Packed(r, k.format, OldRd)) << std::hex << machine.Gpr[Rd];
    }
}

TEST_F(HalfTest, Hfma2SwizzlesEachRegisterSource) {
    // A H1H1, B H0H0, C F32 (one float for both lanes).
    machine.Gpr[Ra] = A;
    machine.Gpr[Rb] = Bw;
    machine.Gpr[Rc] = FBits(10.0f);
    // Bits 47-48 hold A's swizzle, 28-29 B's and 35-36 C's. Both lanes compute -0.25 * -2.0 + 10.0
    // = 10.5.
    EmitAndRun(R(Pattern::Hfma2R, Rd, Ra, Rb).Set(39, 8, Rc).Set(47, 2, 3).Set(28, 2, 2).Set(35, 2, 1));
    float a1 = Lane(A, 1), b0 = Lane(Bw, 0);
    EXPECT_EQ(machine.Gpr[Rd], Halves(H(std::fma(a1, b0, 10.0f)), H(std::fma(a1, b0, 10.0f))));

    // The C swizzle of the immediate and constant-buffer forms sits in bits 53-54.
    Fresh();
    machine.Gpr[Ra] = A;
    machine.Gpr[Rc] = Bw;
    machine.ConstantBuffers[{Slot, Offset}] = FBits(1.0f);
    EmitAndRun(C(Pattern::Hfma2C, Rd, Ra, Slot, Offset).Set(39, 8, Rc).Set(53, 2, 3));
    // Multiplying by the constant 1.0 leaves A, and C's high lane adds 0.75 to both: (2.25, 0.5).
    EXPECT_EQ(machine.Gpr[Rd], Halves(H(Lane(A, 0) + Lane(Bw, 1)), H(Lane(A, 1) + Lane(Bw, 1))));

    // The 32-bit-immediate form reads A's swizzle from bits 53-54, never from its immediate:
    // lanes of 1.0 leave A as it is.
    Fresh();
    machine.Gpr[Ra] = A;
    // The destination is also the addend here, so it has to be zero for the result to be A alone.
    machine.Gpr[Rd] = 0;
    EmitAndRun(I32(Pattern::Hfma232i, Rd, Ra, Halves(H(1.0f), H(1.0f))));
    EXPECT_EQ(machine.Gpr[Rd], A);
    Fresh();
    machine.Gpr[Ra] = A;
    machine.Gpr[Rd] = 0;
    EmitAndRun(I32(Pattern::Hfma232i, Rd, Ra, Halves(H(1.0f), H(1.0f))).Set(53, 2, 3));
    EXPECT_EQ(machine.Gpr[Rd], Halves(H(Lane(A, 1)), H(Lane(A, 1))));
}

TEST_F(HalfTest, Hset2WritesLaneMasksOrHalfOnes) {
    // Lt on lanes (1.5 < -2.0, -0.25 < 0.75): only the high lane holds.
    struct Case {
        std::string_view pattern;
        bool boolFloat;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {Pattern::Hset2R, false, 0xFFFF0000u},
        {Pattern::Hset2R, true, Halves(0, H(1.0f))},
        {Pattern::Hset2C, false, 0xFFFF0000u},
        {Pattern::Hset2I, true, Halves(0, H(1.0f))},
    };
    for (const Case& c : cases) {
        Fresh();
        machine.Gpr[Ra] = A;
        Word word;
        if (c.pattern == Pattern::Hset2R) {
            machine.Gpr[Rb] = Bw;
            // The register form keeps the condition in bits 35-38 and the float flag in bit 49.
            // The other two forms have the condition at 49-52 and the flag at 53.
            word = R(c.pattern, Rd, Ra, Rb).Set(35, 4, 1).SetBit(49, c.boolFloat);
        } else if (c.pattern == Pattern::Hset2C) {
            // One float for both lanes, negated to 1.0.
            machine.ConstantBuffers[{Slot, Offset}] = FBits(-1.0f);
            word = C(c.pattern, Rd, Ra, Slot, Offset).Set(49, 4, 1).SetBit(56, true).SetBit(53, c.boolFloat);
        } else {
            // Immediate lanes -2.0 (0x300) and 0.75 (0x0E8).
            word = HalfImmediate(c.pattern, Rd, Ra, 0x300, 0x0E8);
            word.Set(49, 4, 1).SetBit(53, c.boolFloat);
        }
        // With PT as the source predicate and the combining field left at zero, the comparison
        // alone decides each lane.
        EmitAndRun(word.Set(39, 3, PT));
        EXPECT_EQ(machine.Gpr[Rd], c.expected) << "case " << (&c - cases) << std::hex << " " << machine.Gpr[Rd];
    }

    // Both lanes, and the combination with an inverted source predicate by Or.
    Fresh();
    machine.Gpr[Ra] = A;
    machine.Gpr[Rb] = Bw;
    // Condition 4 is greater-than: 1.5 > -2.0 holds and -0.25 > 0.75 doesn't. The inverted PT is
    // false, so Or leaves the lanes as compared, and only the low mask is set.
    EmitAndRun(R(Pattern::Hset2R, Rd, Ra, Rb).Set(35, 4, 4).Set(39, 3, PT).SetBit(42, true).Set(45, 2, 1));
    EXPECT_EQ(machine.Gpr[Rd], 0x0000FFFFu);
    Fresh();
    machine.Gpr[Ra] = A;
    machine.Gpr[Rb] = Bw;
    // Condition 15 holds whatever the operands are, so both lanes are filled.
    EmitAndRun(R(Pattern::Hset2R, Rd, Ra, Rb).Set(35, 4, 15).Set(39, 3, PT));
    EXPECT_EQ(machine.Gpr[Rd], 0xFFFFFFFFu);
}

// Without hAnd, pd receives the low lane's result and pdn the high lane's. With it, pd receives
// the And of both lanes and pdn the inverse. The register row with condition 5 tells the modes
// apart: both lanes hold, so separate results would set both predicates, while the conjunction
// clears pdn.
TEST_F(HalfTest, Hsetp2WritesLanesOrTheirConjunction) {
    struct Case {
        std::string_view pattern;
        int condition;
        bool hAnd;
        std::uint32_t pd, pdn;
    };
    // A = (1.5, -0.25), B = (-2.0, 0.75).
    const Case cases[] = {
        {Pattern::Hsetp2R, 1, false, 0, True}, {Pattern::Hsetp2R, 4, false, True, 0},
        {Pattern::Hsetp2R, 1, true, 0, True},  {Pattern::Hsetp2R, 5, true, True, 0},
        {Pattern::Hsetp2I, 1, false, 0, True}, {Pattern::Hsetp2C, 4, true, True, 0},
    };
    for (const Case& c : cases) {
        Fresh();
        machine.Gpr[Ra] = A;
        Word word;
        if (c.pattern == Pattern::Hsetp2R) {
            machine.Gpr[Rb] = Bw;
            // The register field is passed as 0 because HSETP2 keeps its two destination
            // predicates in bits 0-5, which are filled in just before the run.
            word = R(c.pattern, 0, Ra, Rb).Set(35, 4, static_cast<std::uint64_t>(c.condition)).SetBit(49, c.hAnd);
        } else if (c.pattern == Pattern::Hsetp2I) {
            word = HalfImmediate(c.pattern, 0, Ra, 0x300, 0x0E8);
            word.Set(49, 4, static_cast<std::uint64_t>(c.condition)).SetBit(53, c.hAnd);
        } else {
            // One float for both lanes: the absolute value, then the negation, gives -3.0.
            machine.ConstantBuffers[{Slot, Offset}] = FBits(-3.0f);
            word = C(c.pattern, 0, Ra, Slot, Offset).Set(49, 4, static_cast<std::uint64_t>(c.condition));
            // Against -3.0 both 1.5 and -0.25 are greater, so the conjunction is true.
            word.SetBit(53, c.hAnd).SetBit(54, true).SetBit(56, true);
        }
        EmitAndRun(word.Set(3, 3, P1).Set(0, 3, P2).Set(39, 3, PT));
        EXPECT_EQ(machine.Predicates[P1], c.pd) << "case " << (&c - cases);
        EXPECT_EQ(machine.Predicates[P2], c.pdn) << "case " << (&c - cases);
    }
}

} // namespace
