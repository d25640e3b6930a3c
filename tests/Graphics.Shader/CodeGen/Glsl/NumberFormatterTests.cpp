/*
 * Checks the text of GLSL literals for floats, integers and booleans, including the values and
 * types that have none. The formatter is called directly without a generator context, and its
 * results are compared character by character.
 */
#include "GlslTestSupport.h"

#include "Graphics.Shader/CodeGen/Glsl/NumberFormatter.h"

#include <bit>
#include <cstdint>
#include <limits>

namespace GlslTests {
namespace {

using Shader::CodeGen::Glsl::NumberFormatter;
using Shader::Translation::AggregateType;

// Nine significant digits are enough to get the same float back, so 0.1f shows its stored value,
// and 123456789 appears as 123456792, the nearest float. Whole numbers get .0 so that GLSL does
// not read them as integers, while an exponent already marks a float. The cases on either side of
// the switch to exponents are 123456792.0 and 1E+09 for large values, and 0.0001f and 1e-5f for
// small ones.
TEST(GlslNumberFormatter, FloatsUseNineSignificantDigitsAndAlwaysReadAsFloats) {
    struct Case {
        float Value;
        const char* Text;
    };
    const Case cases[] = {
        {1.0f, "1.0"},
        {0.5f, "0.5"},
        {0.1f, "0.100000001"},
        {16777216.0f, "16777216.0"},
        {1e10f, "1E+10"},
        {1e-5f, "9.99999975E-06"},
        {-0.0f, "-0.0"},
        {0.0f, "0.0"},
        {-2.5f, "-2.5"},
        {123456789.0f, "123456792.0"},
        {1e9f, "1E+09"},
        {0.0001f, "0.0000999999975"},
        {1e-6f, "9.99999997E-07"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NumberFormatter::FormatFloat(c.Value), c.Text) << c.Text;
    }
}

TEST(GlslNumberFormatter, NaNAndInfinityHaveNoLiteral) {
    std::string text;
    // The Try forms report a missing literal by returning false, which lets a caller fall back to
    // the bits. The plain form throws instead.
    EXPECT_FALSE(NumberFormatter::TryFormatFloat(std::numeric_limits<float>::infinity(), text));
    EXPECT_FALSE(NumberFormatter::TryFormat(0x7FC00000, AggregateType::FP32, text));
    EXPECT_EQ(FailureOf([] { NumberFormatter::FormatFloat(std::numeric_limits<float>::quiet_NaN()); }),
              "ArgumentException: Failed to convert float value to string.");
}

// The limit applies to the magnitude, so -256 is still decimal. Beyond it the hexadecimal text
// shows the two's complement bits: -257 is 0x100000000 - 0x101 = 0xFFFFFEFF.
TEST(GlslNumberFormatter, IntegersAreDecimalUpTo256AndHexBeyond) {
    EXPECT_EQ(NumberFormatter::FormatInt(256), "256");
    EXPECT_EQ(NumberFormatter::FormatInt(257), "0x101");
    EXPECT_EQ(NumberFormatter::FormatInt(-256), "-256");
    EXPECT_EQ(NumberFormatter::FormatInt(-257), "0xFFFFFEFF");
    EXPECT_EQ(NumberFormatter::FormatUint(0), "0u");
    EXPECT_EQ(NumberFormatter::FormatUint(256), "256u");
    EXPECT_EQ(NumberFormatter::FormatUint(257), "0x101u");
    EXPECT_EQ(NumberFormatter::FormatUint(0xFFFFFFFFu), "0xFFFFFFFFu");
    EXPECT_EQ(NumberFormatter::FormatInt(-1, AggregateType::U32), "0xFFFFFFFFu");
}

TEST(GlslNumberFormatter, TypedLiterals) {
    std::string text;
    ASSERT_TRUE(NumberFormatter::TryFormat(0, AggregateType::FP32, text));
    EXPECT_EQ(text, "0.0");
    // Only the sign bit is set here. The sign of zero has to survive, because -0.0 and 0.0 have
    // different bits.
    ASSERT_TRUE(NumberFormatter::TryFormat(std::bit_cast<std::int32_t>(0x80000000u), AggregateType::FP32, text));
    EXPECT_EQ(text, "-0.0");
    ASSERT_TRUE(NumberFormatter::TryFormat(5, AggregateType::Bool, text));
    EXPECT_EQ(text, "true");
    ASSERT_TRUE(NumberFormatter::TryFormat(0, AggregateType::Bool, text));
    EXPECT_EQ(text, "false");
    // A type that the formatter does not handle throws even from the Try form. Its false result is
    // kept for values of a handled type that cannot be written.
    EXPECT_EQ(FailureOf([&] { NumberFormatter::TryFormat(1, AggregateType::FP64, text); }),
              "ArgumentException: Invalid variable type \"FP64\".");
    EXPECT_EQ(FailureOf([] { NumberFormatter::FormatInt(1, AggregateType::FP32); }),
              "ArgumentException: Invalid variable type \"FP32\".");
}

} // namespace
} // namespace GlslTests
