// MUFU, RRO and NOP: every function with its modifiers and saturation, the double-precision
// high-word forms, the logged unnamed functions, the range reduction as a copy, and NOP.
#include "FloatEmitTestSupport.h"

#include "Graphics.Shader/IntermediateRepresentation/Operand.h"

#include <cmath>
#include <string>

namespace {

using namespace FloatEmitTest;
using Shader::IR::Instruction;

constexpr int Rd = 0, Ra = 1, Rb = 2;
constexpr int Slot = 1, Offset = 3;

// The function field is 4 bits wide, so 0 to 15 can be encoded; the tests treat 0 to 8 as named
// and 9 to 15 as unnamed.
Word Mufu(int function, int rd, int ra) {
    return Op(Pattern::Mufu)
        .Set(0, 8, static_cast<std::uint64_t>(rd))
        .Set(8, 8, static_cast<std::uint64_t>(ra))
        .Set(20, 4, static_cast<std::uint64_t>(function));
}

// Models the functions that see just the upper half of a double. The float's bits become the high
// word above a zero low word, and the high word of the result is returned as a float. For 4.0f the
// bits 0x40800000 form the double 512.0, whose reciprocal has the high word 0x3F600000, read back
// as 0.875f.
float HighWordDouble(float high, double (*function)(double)) {
    std::uint64_t bits = std::uint64_t{FBits(high)} << 32;
    double result = function(std::bit_cast<double>(bits));
    return AsFloat(static_cast<std::uint32_t>(DBits(result) >> 32));
}

using MufuTest = FloatFixture;

TEST_F(MufuTest, EveryFunctionWithItsModifiers) {
    struct Case {
        int function;
        float (*reference)(float);
    };
    const Case cases[] = {
        {0, [](float x) { return std::cos(x); }},
        {1, [](float x) { return std::sin(x); }},
        {2, [](float x) { return std::exp2(x); }},
        {3, [](float x) { return std::log2(x); }},
        {4, [](float x) { return 1.0f / x; }},
        {5, [](float x) { return 1.0f / std::sqrt(x); }},
        {6, [](float x) { return HighWordDouble(x, [](double d) { return 1.0 / d; }); }},
        {7, [](float x) { return HighWordDouble(x, [](double d) { return 1.0 / std::sqrt(d); }); }},
        {8, [](float x) { return std::sqrt(x); }},
    };
    const float values[] = {0.3f, -2.5f, 4.0f};
    for (const Case& c : cases) {
        for (float value : values) {
            // Counts through all eight combinations, one bit each for absolute, negate and
            // saturate.
            for (int modifiers = 0; modifiers < 8; modifiers++) {
                bool absolute = (modifiers & 1) != 0, negate = (modifiers & 2) != 0, saturate = (modifiers & 4) != 0;
                SCOPED_TRACE("function " + std::to_string(c.function) + " of " + std::to_string(value) + " modifiers " +
                             std::to_string(modifiers));
                // Starts each combination anew, so that a result or log line from the previous one
                // cannot satisfy or spoil the checks.
                Fresh();
                machine.Gpr[Ra] = FBits(value);
                EmitAndRun(Mufu(c.function, Rd, Ra).SetBit(46, absolute).SetBit(48, negate).SetBit(50, saturate));
                // The absolute value is taken before the negation, so both together turn -2.5 into
                // 2.5 and then back into -2.5.
                float x = absolute ? std::fabs(value) : value;
                x = negate ? -x : x;
                float expected = c.reference(x);
                if (saturate) {
                    // fmax returns its other argument when one is NaN, so a saturated NaN is
                    // expected to be 0. The logarithm of -2.5, for instance, is NaN unsaturated
                    // and 0 saturated.
                    expected = std::fmin(std::fmax(expected, 0.0f), 1.0f);
                }
                if (std::isnan(expected)) {
                    EXPECT_TRUE(std::isnan(GetFloat(Rd)));
                } else {
                    // Compares bit patterns, so even the sign of a zero matters. NaN is handled
                    // apart because its bits may differ.
                    EXPECT_EQ(machine.Gpr[Rd], FBits(expected)) << GetFloat(Rd) << " vs " << expected;
                }
                EXPECT_TRUE(accessor.LogLines.empty());
            }
        }
    }
}

TEST_F(MufuTest, ReciprocalDividesTheConstantOne) {
    Emit(Mufu(4, Rd, Ra));
    const auto& operations = Context().Operations();
    ASSERT_EQ(operations.size(), 2u);
    EXPECT_EQ(operations[0]->Inst(), Instruction::Divide | Instruction::FP32);
    // 0x3F800000 is 1.0f, so the constant is the dividend and the register the divisor.
    EXPECT_EQ(operations[0]->GetSource(0)->Value(), 0x3F800000);
}

TEST_F(MufuTest, UnnamedFunctionsLogAndCopyTheModifiedOperand) {
    for (int function = 9; function < 16; function++) {
        Fresh();
        machine.Gpr[Ra] = FBits(-1.5f);
        // Absolute is set throughout and negate for function 12 alone, which shows that both
        // modifiers still apply on this path: -1.5 becomes 1.5, and -1.5 again for 12.
        EmitAndRun(Mufu(function, Rd, Ra).SetBit(46, true).SetBit(48, function == 12));
        EXPECT_EQ(GetFloat(Rd), function == 12 ? -1.5f : 1.5f);
        // An ASSERT, because the next line indexes the first entry.
        ASSERT_EQ(accessor.LogLines.size(), 1u);
        EXPECT_EQ(accessor.LogLines[0], "Invalid MUFU operation \"" + std::to_string(function) + "\".");
    }
}

TEST_F(MufuTest, RangeReductionCopiesItsModifiedOperand) {
    struct Case {
        std::string_view pattern;
        bool absolute, negate;
        float expected;
    };
    const Case cases[] = {{Pattern::RroR, false, false, -2.5f},
                          {Pattern::RroR, true, false, 2.5f},
                          {Pattern::RroI, false, true, 2.5f},
                          {Pattern::RroC, true, true, -2.5f}};
    for (const Case& c : cases) {
        Fresh();
        // Register, constant buffer and immediate all supply -2.5, so the expected value depends
        // on the modifiers alone.
        machine.Gpr[Rb] = FBits(-2.5f);
        machine.ConstantBuffers[{Slot, Offset}] = FBits(-2.5f);
        // The source form follows from the pattern. The modifier bits set below differ from those
        // of MUFU: absolute is bit 49 and negate is bit 45.
        Word word = c.pattern == Pattern::RroR   ? R(c.pattern, Rd, 0, Rb)
                    : c.pattern == Pattern::RroI ? I(c.pattern, Rd, 0, FloatImm20(-2.5f))
                                                 : C(c.pattern, Rd, 0, Slot, Offset);
        // Bit 39 selects the reduction for exponentials; it changes nothing.
        EmitAndRun(word.SetBit(49, c.absolute).SetBit(45, c.negate).SetBit(39, true));
        // c refers to an element of cases, so the pointer difference is its index.
        EXPECT_EQ(GetFloat(Rd), c.expected) << "case " << (&c - cases);
    }
}

TEST_F(MufuTest, NopAppendsNothing) {
    Emit(Op(Pattern::Nop).Set(8, 8, 0xF));
    // Neither an operation nor a log line may appear, so NOP counts as a handled instruction.
    EXPECT_EQ(OperationCount(), 0u);
    EXPECT_TRUE(accessor.LogLines.empty());
}

} // namespace
