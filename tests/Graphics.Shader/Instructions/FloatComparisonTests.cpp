// FSETP, FSET, FCMP and FMNMX: the sixteen conditions with ordered and unordered NaN handling,
// predicate combination, boolean and float results, flags, and minimum or maximum by predicate.
#include "FloatEmitTestSupport.h"

#include "Common/Exception.h"
#include "Graphics.Shader/Decoders/InstEnums.h"
#include "Graphics.Shader/Instructions/InstEmit.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandHelper.h"

#include <cmath>
#include <limits>
#include <string>

namespace {

using namespace FloatEmitTest;
using Shader::IR::Instruction;

// Each operand has its own register, so one source can be changed without disturbing the others.
constexpr int Rd = 0, Ra = 1, Rb = 2, Rc = 3;
constexpr int Slot = 1, Offset = 3;
constexpr int P1 = 1, P2 = 2;

// What condition c (0 to 15) says of a and b.
bool Holds(int c, float a, float b) {
    bool unordered = std::isnan(a) || std::isnan(b);
    // Conditions 0, 7, 8 and 15 ignore how the values are ordered and are settled first. The rest
    // are a relation in the low three bits, with bit 3 added for NaN.
    switch (c) {
    case 0:
        return false;
    case 7:
        return !unordered;
    case 8:
        return unordered;
    case 15:
        return true;
    default:
        break;
    }
    bool ordered = false;
    switch (c & 7) {
    case 1:
        ordered = a < b;
        break;
    case 2:
        ordered = a == b;
        break;
    case 3:
        ordered = a <= b;
        break;
    case 4:
        ordered = a > b;
        break;
    case 5:
        // Written as two comparisons because a != b is true for NaN, whereas condition 5 must be
        // false then.
        ordered = a < b || a > b;
        break;
    case 6:
        ordered = a >= b;
        break;
    }
    // Bit 3 makes the condition hold for NaN as well: on (NaN, 1), condition 1 gives false and 9
    // gives true.
    return ordered || ((c & 8) != 0 && unordered);
}

const float NaN = std::numeric_limits<float>::quiet_NaN();
const float Inf = std::numeric_limits<float>::infinity();

struct Pair {
    float a, b;
};
// Covers less, greater and equal, zeros of opposite sign (which compare equal), NaN on either side
// and on both, and infinities.
const Pair Pairs[] = {{1.0f, 2.0f}, {2.0f, 1.0f}, {1.5f, 1.5f}, {-0.0f, 0.0f}, {NaN, 1.0f},
                      {1.0f, NaN},  {NaN, NaN},   {-Inf, Inf},  {Inf, Inf}};

using FloatComparisonTest = FloatFixture;

TEST_F(FloatComparisonTest, FsetpWritesEveryConditionAndItsComplement) {
    for (int c = 0; c < 16; c++) {
        for (const Pair& p : Pairs) {
            SCOPED_TRACE("condition " + std::to_string(c) + " on " + std::to_string(p.a) + ", " + std::to_string(p.b));
            Fresh();
            machine.Gpr[Ra] = FBits(p.a);
            machine.Gpr[Rb] = FBits(p.b);
            // Pd = P1, Pdn = P2, combined by And with PT.
            EmitAndRun(R(Pattern::FsetpR, 0, Ra, Rb)
                           .Set(0, 3, P2)
                           .Set(3, 3, P1)
                           .Set(39, 3, PT)
                           .Set(48, 4, static_cast<std::uint64_t>(c)));
            EXPECT_EQ(machine.Predicates[P1], B(Holds(c, p.a, p.b)));
            // P2 negates the outcome and does not test the opposite relation. For condition 4 on
            // (NaN, 1), P1 is false and P2 true, although "less or equal" is false too.
            EXPECT_EQ(machine.Predicates[P2], B(!Holds(c, p.a, p.b)));
        }
    }
}

TEST_F(FloatComparisonTest, ConstantConditionsAppendNoComparison) {
    // The outcome does not depend on the operands here, so the registers need no values.
    for (int c : {0, 15}) {
        Fresh();
        EmitAndRun(R(Pattern::FsetpR, 0, Ra, Rb)
                       .Set(0, 3, P2)
                       .Set(3, 3, P1)
                       .Set(39, 3, PT)
                       .Set(48, 4, static_cast<std::uint64_t>(c)));
        // Condition 0 or 15 should become a constant, so neither a comparison nor a NaN test may
        // appear in the operation list.
        EXPECT_EQ(Count(Instruction::CompareLess | Instruction::FP32), 0u);
        EXPECT_EQ(Count(Instruction::IsNan | Instruction::FP32), 0u);
        EXPECT_EQ(machine.Predicates[P1], B(c == 15));
    }
    // Ne is a plain comparison, Neu adds the two NaN tests.
    Fresh();
    // The operations are counted but not run, so Emit is enough and the predicate fields can stay
    // unset.
    Emit(R(Pattern::FsetpR, 0, Ra, Rb).Set(48, 4, 5));
    EXPECT_EQ(Count(Instruction::IsNan | Instruction::FP32), 0u);
    Fresh();
    Emit(R(Pattern::FsetpR, 0, Ra, Rb).Set(48, 4, 13));
    // One test for each operand, since NaN on either side makes 13 hold.
    EXPECT_EQ(Count(Instruction::IsNan | Instruction::FP32), 2u);
}

TEST_F(FloatComparisonTest, ConditionsOutsideTheFieldFail) {
    // One constant serves as both operands, because the failure comes from the condition and not
    // from the values.
    Shader::IR::Operand* a = Shader::IR::OperandHelper::Constant(0);
    try {
        // The field is four bits wide, so 16 cannot come from an instruction word. Calling the
        // helper directly is the way to pass it.
        Shader::Instructions::InstEmit::GetFPComparison(Context(), static_cast<Shader::Decoders::FComp>(16), a, a,
                                                        Instruction::FP32);
        // Reached just when nothing was thrown, so a missing exception fails the test.
        FAIL() << "no failure";
    } catch (const Common::Exception& error) {
        EXPECT_EQ(error.Kind(), "ArgumentException");
        EXPECT_EQ(error.Message(), "Unexpected condition \"16\".");
    }
}

TEST_F(FloatComparisonTest, FsetpModifiersAndPredicateCombination) {
    struct Case {
        // 0 is And, 1 is Or and 2 is Xor; 3 ignores the predicate and keeps the comparison alone.
        int boolOp;
        bool srcTrue, srcInv;
        bool absA, negA, absB, negB;
        float a, b;
    };
    // Condition Lt throughout.
    const Case cases[] = {
        {0, true, false, false, false, false, false, 1.0f, 2.0f},
        {0, false, false, false, false, false, false, 1.0f, 2.0f},
        {1, false, false, false, false, false, false, 3.0f, 2.0f},
        {1, true, false, false, false, false, false, 3.0f, 2.0f},
        {2, true, false, false, false, false, false, 1.0f, 2.0f},
        {2, false, true, false, false, false, false, 1.0f, 2.0f},
        {0, true, false, true, false, false, false, -3.0f, 2.0f},
        {0, true, false, false, true, false, false, 3.0f, 2.0f},
        {0, true, false, false, false, true, false, 1.0f, -2.0f},
        {0, true, false, false, false, false, true, 1.0f, 2.0f},
        {0, true, false, true, true, true, true, -1.0f, -2.0f},
        {3, false, false, false, false, false, false, 1.0f, 2.0f},
    };
    // Predicate 4 is the one combined with the comparison, so the cases can make it false, which
    // PT could not be.
    for (const Case& c : cases) {
        Fresh();
        machine.Gpr[Ra] = FBits(c.a);
        machine.Gpr[Rb] = FBits(c.b);
        machine.Predicates[4] = B(c.srcTrue);
        EmitAndRun(R(Pattern::FsetpR, 0, Ra, Rb)
                       .Set(0, 3, P2)
                       .Set(3, 3, P1)
                       .Set(48, 4, 1)
                       .Set(39, 3, 4)
                       .SetBit(42, c.srcInv)
                       .Set(45, 2, static_cast<std::uint64_t>(c.boolOp))
                       .SetBit(7, c.absA)
                       .SetBit(43, c.negA)
                       .SetBit(44, c.absB)
                       .SetBit(6, c.negB));
        // The reference applies the absolute value before the negation, so both flags together
        // give -|a|.
        float a = c.absA ? std::fabs(c.a) : c.a;
        a = c.negA ? -a : a;
        float b = c.absB ? std::fabs(c.b) : c.b;
        b = c.negB ? -b : b;
        bool cmp = a < b;
        // Inequality of the two flags is the predicate after its optional inversion.
        bool pred = c.srcTrue != c.srcInv;
        // Applied to the comparison and to its negation separately, so P2 need not be the opposite
        // of P1. With 3 < 2 under Or and a true predicate both come out true; under And with a
        // false predicate both are false.
        auto combine = [&](bool value) {
            switch (c.boolOp) {
            case 0:
                return value && pred;
            case 1:
                return value || pred;
            case 2:
                return value != pred;
            default:
                return value;
            }
        };
        EXPECT_EQ(machine.Predicates[P1], B(combine(cmp))) << "case " << (&c - cases);
        EXPECT_EQ(machine.Predicates[P2], B(combine(!cmp))) << "case " << (&c - cases);
    }
}

TEST_F(FloatComparisonTest, FsetpFormsReadTheirSecondSource) {
    // Gt: 1.5 against 1.0 in each form.
    machine.Gpr[Ra] = FBits(1.5f);
    machine.Gpr[Rb] = FBits(1.0f);
    // The fields are P1 at bit 3, P2 at bit 0, the combining predicate at bit 39 and the condition
    // at bit 48. Combining with PT by And leaves the comparison unchanged.
    EmitAndRun(R(Pattern::FsetpR, 0, Ra, Rb).Set(3, 3, P1).Set(0, 3, P2).Set(39, 3, PT).Set(48, 4, 4));
    EXPECT_EQ(machine.Predicates[P1], True);

    Fresh();
    machine.Gpr[Ra] = FBits(1.5f);
    // 1.5 > 2.0 fails, so P1 must be false when the immediate is read correctly.
    EmitAndRun(I(Pattern::FsetpI, 0, Ra, FloatImm20(2.0f)).Set(3, 3, P1).Set(0, 3, P2).Set(39, 3, PT).Set(48, 4, 4));
    EXPECT_EQ(machine.Predicates[P1], 0u);

    Fresh();
    machine.Gpr[Ra] = FBits(1.5f);
    machine.ConstantBuffers[{Slot, Offset}] = FBits(-1.0f);
    // 1.5 > -1.0 holds, with the second source coming from the buffer word.
    EmitAndRun(C(Pattern::FsetpC, 0, Ra, Slot, Offset).Set(3, 3, P1).Set(0, 3, P2).Set(39, 3, PT).Set(48, 4, 4));
    EXPECT_EQ(machine.Predicates[P1], True);
}

TEST_F(FloatComparisonTest, FsetWritesBooleansOrFloatsWithTheirFlags) {
    struct Case {
        float a, b;
        bool boolFloat;
        std::uint32_t value, z, n;
    };
    // Condition Lt, combined with PT by And, flags requested.
    const Case cases[] = {
        {1.0f, 2.0f, false, True, 0, True},
        {2.0f, 1.0f, false, 0, True, 0},
        {1.0f, 2.0f, true, 0x3F800000u, 0, 0},
        {2.0f, 1.0f, true, 0, True, 0},
    };
    // The two forms differ just in where b comes from, so they share the same cases and
    // expectations.
    std::string_view patterns[] = {Pattern::FsetR, Pattern::FsetC};
    for (std::string_view pattern : patterns) {
        for (const Case& c : cases) {
            Fresh();
            machine.Gpr[Ra] = FBits(c.a);
            machine.Gpr[Rb] = FBits(c.b);
            // b is put in both the register and the buffer, so the set-up need not depend on the
            // pattern.
            machine.ConstantBuffers[{Slot, Offset}] = FBits(c.b);
            Word word = pattern == Pattern::FsetR ? R(pattern, Rd, Ra, Rb) : C(pattern, Rd, Ra, Slot, Offset);
            EmitAndRun(word.Set(48, 4, 1).Set(39, 3, PT).SetBit(52, c.boolFloat).SetBit(47, true));
            EXPECT_EQ(machine.Gpr[Rd], c.value);
            EXPECT_EQ(machine.Flags[0], c.z);
            // The integer True counts as negative and sets this flag, while the float 1.0 does
            // not. A false result is zero either way.
            EXPECT_EQ(machine.Flags[1], c.n);
        }
    }

    // Modifier bits: AbsA 54, NegA 43, AbsB 44, NegB 53. -(|-3|) < -(|2|) is true.
    Fresh();
    machine.Gpr[Ra] = FBits(-3.0f);
    // The absolute value is taken before the negation, so a becomes -3 and b becomes -2.
    EmitAndRun(I(Pattern::FsetI, Rd, Ra, FloatImm20(-2.0f))
                   .Set(48, 4, 1)
                   .Set(39, 3, PT)
                   .SetBit(54, true)
                   .SetBit(43, true)
                   .SetBit(44, true)
                   .SetBit(53, true));
    EXPECT_EQ(machine.Gpr[Rd], True);
}

TEST_F(FloatComparisonTest, FcmpSelectsAWhenCComparedWithZeroHolds) {
    struct Case {
        std::string_view pattern;
        int c;
        float value;
        bool selectsA;
    };
    // The third source is compared with zero: 0.5 >= 0 picks a, while -0.5 >= 0 picks b. For NaN,
    // condition 13 holds and 5 does not, so the last two cases differ just in bit 3.
    const Case cases[] = {
        {Pattern::FcmpR, 6, 0.5f, true}, {Pattern::FcmpR, 6, -0.5f, false}, {Pattern::FcmpI, 1, -0.5f, true},
        {Pattern::FcmpC, 2, 0.0f, true}, {Pattern::FcmpRc, 4, 0.0f, false}, {Pattern::FcmpR, 13, NaN, true},
        {Pattern::FcmpR, 5, NaN, false},
    };
    // Neither equals a tested value, so the result shows which source was selected.
    const float a = 10.0f, b = 20.0f;
    for (const Case& c : cases) {
        Fresh();
        machine.Gpr[Ra] = FBits(a);
        Word word;
        if (c.pattern == Pattern::FcmpR) {
            machine.Gpr[Rb] = FBits(b);
            machine.Gpr[Rc] = FBits(c.value);
            word = R(c.pattern, Rd, Ra, Rb).Set(39, 8, Rc);
        } else if (c.pattern == Pattern::FcmpI) {
            machine.Gpr[Rc] = FBits(c.value);
            // The immediate takes the place of Rb as b, while the value to test still comes from
            // Rc.
            word = I(c.pattern, Rd, Ra, FloatImm20(b)).Set(39, 8, Rc);
        } else if (c.pattern == Pattern::FcmpC) {
            machine.ConstantBuffers[{Slot, Offset}] = FBits(b);
            machine.Gpr[Rc] = FBits(c.value);
            word = C(c.pattern, Rd, Ra, Slot, Offset).Set(39, 8, Rc);
        } else {
            // Rc form: B is the register, C the buffer word.
            machine.Gpr[Rc] = FBits(b);
            machine.ConstantBuffers[{Slot, Offset}] = FBits(c.value);
            word = C(c.pattern, Rd, Ra, Slot, Offset).Set(39, 8, Rc);
        }
        // The condition field sits at the same place in all forms, so it is set once after the
        // sources are ready.
        EmitAndRun(word.Set(48, 4, static_cast<std::uint64_t>(c.c)));
        EXPECT_EQ(GetFloat(Rd), c.selectsA ? a : b) << "case " << (&c - cases);
    }
}

TEST_F(FloatComparisonTest, FmnmxPicksTheMinimumWhileThePredicateHolds) {
    struct Case {
        std::string_view pattern;
        int pred;
        bool predValue, inv;
        bool absA, negA, absB, negB;
    };
    // In order, the results are min(-3, 2) = -3, max(-3, 2) = 2 by inversion, max(-3, 2) = 2 by a
    // false predicate, min(3, -2) = -2 and min(3, 2) = 2.
    const Case cases[] = {
        {Pattern::FmnmxR, PT, true, false, false, false, false, false},
        {Pattern::FmnmxR, PT, true, true, false, false, false, false},
        {Pattern::FmnmxI, 3, false, false, false, false, false, false},
        {Pattern::FmnmxC, 3, true, false, true, false, false, true},
        {Pattern::FmnmxR, 3, true, false, false, true, true, false},
    };
    const float a = -3.0f, b = 2.0f;
    for (const Case& c : cases) {
        Fresh();
        machine.Gpr[Ra] = FBits(a);
        machine.Gpr[Rb] = FBits(b);
        // Both places hold b, so whichever form is chosen below finds it ready.
        machine.ConstantBuffers[{Slot, Offset}] = FBits(b);
        machine.Predicates[3] = B(c.predValue);
        // The preset value 7 is not an expected result, so a flag that is not written makes the
        // check fail.
        machine.Flags = {7, 7, 7, 7};
        Word word = c.pattern == Pattern::FmnmxR   ? R(c.pattern, Rd, Ra, Rb)
                    : c.pattern == Pattern::FmnmxI ? I(c.pattern, Rd, Ra, FloatImm20(b))
                                                   : C(c.pattern, Rd, Ra, Slot, Offset);
        EmitAndRun(word.Set(39, 3, static_cast<std::uint64_t>(c.pred))
                       .SetBit(42, c.inv)
                       .SetBit(46, c.absA)
                       .SetBit(48, c.negA)
                       .SetBit(49, c.absB)
                       .SetBit(45, c.negB)
                       .SetBit(47, true));
        float x = c.absA ? std::fabs(a) : a;
        x = c.negA ? -x : x;
        float y = c.absB ? std::fabs(b) : b;
        y = c.negB ? -y : y;
        // PT counts as true whatever predValue says. The minimum is taken when the predicate and
        // the inversion flag differ, so a true predicate with inversion gives the maximum.
        bool minimum = (c.pred == PT ? true : c.predValue) != c.inv;
        float expected = minimum ? std::fmin(x, y) : std::fmax(x, y);
        EXPECT_EQ(GetFloat(Rd), expected) << "case " << (&c - cases);
        // The flags describe the selected value after the modifiers: -2 in the fourth case sets
        // the negative flag although b itself is 2.
        EXPECT_EQ(machine.Flags[1], B(expected < 0.0f));
        EXPECT_EQ(machine.Flags[0], B(expected == 0.0f));
    }
}

TEST_F(FloatComparisonTest, FmnmxFetchesThePredicateBeforeTheModifiers) {
    // Inversion and absolute value are both requested so that each leaves an operation whose
    // position can be checked. Nothing is run, as just the order matters.
    Emit(R(Pattern::FmnmxR, Rd, Ra, Rb).Set(39, 3, 3).SetBit(42, true).SetBit(46, true));
    const auto& operations = Context().Operations();
    // Ends the test on a list that is too short, before its first two elements are accessed.
    ASSERT_GE(operations.size(), 2u);
    // The inverted predicate comes first and the absolute value of a second; swapping the two
    // fetches in the emitter would fail here even though the computed result would be the same.
    EXPECT_EQ(operations[0]->Inst(), Instruction::BitwiseNot);
    EXPECT_EQ(operations[1]->Inst(), Instruction::Absolute | Instruction::FP32);
}

} // namespace
