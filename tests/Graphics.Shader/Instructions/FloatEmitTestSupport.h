/*
 * Gives tests of floating-point instruction emission their bit-pattern helpers, the encoding
 * patterns to build words from, and a fixture to run them. A test typically loads registers with
 * SetDouble or raw bits, emits and runs a word with EmitAndRun, then reads the outcome with
 * GetFloat or GetDouble, or counts the emitted operations. Registers hold 32-bit words throughout,
 * so a float takes one and a double takes a pair. The short names for building words come from the
 * integer tests.
 */
#pragma once

#include "Common/Arena.h"
#include "Graphics.Shader/Decoders/DecodedProgram.h"
#include "Graphics.Shader/Decoders/InstOp.h"
#include "Graphics.Shader/Decoders/InstTable.h"
#include "Graphics.Shader/IntermediateRepresentation/Instruction.h"
#include "Graphics.Shader/IntermediateRepresentation/IrArena.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Graphics.Shader/Translation/AttributeUsage.h"
#include "Graphics.Shader/Translation/EmitterContext.h"
#include "Graphics.Shader/Translation/FeatureFlags.h"
#include "Graphics.Shader/Translation/ResourceManager.h"
#include "Graphics.Shader/Translation/ResourceReservations.h"
#include "Graphics.Shader/Translation/ShaderDefinitions.h"
#include "Graphics.Shader/Translation/TranslationOptions.h"
#include "Graphics.Shader/Translation/TranslatorContext.h"
#include "TestKit/FakeGpuAccessor.h"
#include "TestKit/IrDump.h"

#include "IntegerEmitTestSupport.h"
#include "TestKit/IrMachine.h"
#include "TestKit/ScalarSemantics.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace FloatEmitTest {

using IntegerEmitTest::C;
using IntegerEmitTest::I;
using IntegerEmitTest::I32;
using IntegerEmitTest::Op;
using IntegerEmitTest::PT;
using IntegerEmitTest::R;
using IntegerEmitTest::RZ;
using IntegerEmitTest::Word;

constexpr std::uint32_t True = 0xFFFFFFFFu;

// Builds the expected word for a comparison result: all ones or zero, not 1 or 0.
inline std::uint32_t B(bool value) {
    return value ? True : 0u;
}

// Comparing bits instead of floats tells -0 from +0 and lets a NaN equal itself.
inline std::uint32_t FBits(float value) {
    return std::bit_cast<std::uint32_t>(value);
}

inline float AsFloat(std::uint32_t bits) {
    return std::bit_cast<float>(bits);
}

// The full 64-bit pattern; in registers it is split into two words, as SetDouble does.
inline std::uint64_t DBits(double value) {
    return std::bit_cast<std::uint64_t>(value);
}

// Exponent all ones and only the top mantissa bit set: a positive quiet NaN with no further
// payload.
inline std::uint32_t QuietNan() {
    return 0x7FC00000u;
}

// Two half-precision lanes in one word, lane 0 low.
inline std::uint32_t Halves(std::uint16_t low, std::uint16_t high) {
    // Halves(0x3C00, 0x4000) gives 0x40003C00. Widening before the shift keeps the arithmetic
    // unsigned when the high lane has its top bit set.
    return static_cast<std::uint32_t>(low) | static_cast<std::uint32_t>(high) << 16;
}

// The half-precision bits of a float that a half holds exactly.
inline std::uint16_t H(float value) {
    // H(1.0f) is 0x3C00. The conversion comes from TestKit rather than FloatEmitMachine, so
    // expected values do not depend on that class's own narrowing.
    return TestKit::ScalarSemantics::FloatToHalf(FBits(value));
}

// The 20-bit immediate of a single-precision I form holding value (its low 12 bits must be 0).
inline std::int32_t FloatImm20(float value) {
    // 1.0f is 0x3F800000 and yields 0x3F800. The sign lands in bit 19, so -1.0f yields 0xBF800, a
    // positive integer and not a sign-extended one.
    std::uint32_t bits = FBits(value);
    // The expectation does not stop the test: for 0.1f, 0x3DCCCCCD, it records a failure and the
    // truncated bits are still returned.
    EXPECT_EQ(bits & 0xFFFu, 0u) << value << " does not fit the immediate";
    return static_cast<std::int32_t>(bits >> 12);
}

// Encoding patterns of the instruction table rows.
namespace Pattern {
// Related rows can differ in very few characters. The three Fadd rows here share the ending 01011x
// and differ in their first eight characters, while FmulR differs from FaddR only in that ending,
// 01101x. Compare whole strings when editing one.
constexpr std::string_view FaddR = "0101110001011x";
constexpr std::string_view FaddI = "0011100x01011x";
constexpr std::string_view FaddC = "0100110001011x";
constexpr std::string_view Fadd32i = "000010xxxxxxxx";
constexpr std::string_view FfmaR = "010110011xxxxx";
constexpr std::string_view FfmaI = "0011001x1xxxxx";
constexpr std::string_view FfmaC = "010010011xxxxx";
constexpr std::string_view FfmaRc = "010100011xxxxx";
constexpr std::string_view Ffma32i = "000011xxxxxxxx";
constexpr std::string_view FmulR = "0101110001101x";
constexpr std::string_view FmulI = "0011100x01101x";
constexpr std::string_view FmulC = "0100110001101x";
constexpr std::string_view Fmul32i = "00011110xxxxxx";
constexpr std::string_view DaddR = "0101110001110x";
constexpr std::string_view DaddI = "0011100x01110x";
constexpr std::string_view DaddC = "0100110001110x";
constexpr std::string_view DfmaR = "010110110111xx";
constexpr std::string_view DfmaI = "0011011x0111xx";
constexpr std::string_view DfmaC = "010010110111xx";
constexpr std::string_view DfmaRc = "010100110111xx";
constexpr std::string_view DmulR = "0101110010000x";
constexpr std::string_view DmulI = "0011100x10000x";
constexpr std::string_view DmulC = "0100110010000x";
constexpr std::string_view Hadd2R = "0101110100010x";
constexpr std::string_view Hadd2I = "0111101x0xxxxx";
constexpr std::string_view Hadd2C = "0111101x1xxxxx";
constexpr std::string_view Hadd232i = "0010110xxxxxxx";
constexpr std::string_view Hfma2R = "0101110100000x";
constexpr std::string_view Hfma2I = "01110xxx0xxxxx";
constexpr std::string_view Hfma2C = "01110xxx1xxxxx";
constexpr std::string_view Hfma2Rc = "01100xxx1xxxxx";
constexpr std::string_view Hfma232i = "0010100xxxxxxx";
constexpr std::string_view Hmul2R = "0101110100001x";
constexpr std::string_view Hmul2I = "0111100x0xxxxx";
constexpr std::string_view Hmul2C = "0111100x1xxxxx";
constexpr std::string_view Hmul232i = "0010101xxxxxxx";
constexpr std::string_view FcmpR = "010110111010xx";
constexpr std::string_view FcmpI = "0011011x1010xx";
constexpr std::string_view FcmpC = "010010111010xx";
constexpr std::string_view FcmpRc = "010100111010xx";
constexpr std::string_view FsetR = "01011000xxxxxx";
constexpr std::string_view FsetI = "0011000xxxxxxx";
constexpr std::string_view FsetC = "01001000xxxxxx";
constexpr std::string_view FsetpR = "010110111011xx";
constexpr std::string_view FsetpI = "0011011x1011xx";
constexpr std::string_view FsetpC = "010010111011xx";
// The three Dset rows match the Ffma rows with the same suffix except for the ninth character, 0
// here and 1 there, so one wrong digit selects a different instruction.
constexpr std::string_view DsetR = "010110010xxxxx";
constexpr std::string_view DsetI = "0011001x0xxxxx";
constexpr std::string_view DsetC = "010010010xxxxx";
constexpr std::string_view DsetpR = "010110111000xx";
constexpr std::string_view DsetpI = "0011011x1000xx";
constexpr std::string_view DsetpC = "010010111000xx";
constexpr std::string_view Hset2R = "0101110100011x";
constexpr std::string_view Hset2I = "0111110x0xxxxx";
constexpr std::string_view Hset2C = "0111110x1xxxxx";
constexpr std::string_view Hsetp2R = "0101110100100x";
constexpr std::string_view Hsetp2I = "0111111x0xxxxx";
constexpr std::string_view Hsetp2C = "0111111x1xxxxx";
constexpr std::string_view FmnmxR = "0101110001100x";
constexpr std::string_view FmnmxI = "0011100x01100x";
constexpr std::string_view FmnmxC = "0100110001100x";
constexpr std::string_view DmnmxR = "0101110001010x";
constexpr std::string_view DmnmxI = "0011100x01010x";
constexpr std::string_view DmnmxC = "0100110001010x";
constexpr std::string_view F2fR = "0101110010101x";
constexpr std::string_view F2fI = "0011100x10101x";
constexpr std::string_view F2fC = "0100110010101x";
constexpr std::string_view F2iR = "0101110010110x";
constexpr std::string_view F2iI = "0011100x10110x";
constexpr std::string_view F2iC = "0100110010110x";
constexpr std::string_view I2fR = "0101110010111x";
constexpr std::string_view I2fI = "0011100x10111x";
constexpr std::string_view I2fC = "0100110010111x";
constexpr std::string_view I2iR = "0101110011100x";
constexpr std::string_view I2iI = "0011100x11100x";
constexpr std::string_view I2iC = "0100110011100x";
constexpr std::string_view Mufu = "0101000010000x";
constexpr std::string_view Nop = "0101000010110x";
constexpr std::string_view RroR = "0101110010010x";
constexpr std::string_view RroI = "0011100x10010x";
constexpr std::string_view RroC = "0100110010010x";
} // namespace Pattern

// Emission through the instruction table into a compute shader's emitter context, run on the
// test machine, with the helpers of floating-point values.
class FloatFixture : public IntegerEmitTest::EmitContextFixture {
protected:
    // Emits the word and runs everything emitted since the last Fresh.
    void EmitAndRun(const Word& word) {
        Emit(word);
        Run();
    }

    // The size of the raw list, so labels and comments in it count as well. Comparing it before
    // and after an emission shows whether a word added anything.
    std::size_t OperationCount() { return Context().Operations().size(); }

    // How many emitted operations have the instruction (type flags included).
    std::size_t Count(Shader::IR::Instruction inst) {
        // The whole instruction value is compared, so counting Add alone does not find an Add
        // combined with FP32; pass the combined value.
        std::size_t count = 0;
        for (const Shader::IR::Operation* operation : Context().Operations()) {
            count += operation->Inst() == inst ? 1 : 0;
        }
        return count;
    }

    // The low word goes to reg and the high word to reg | 1, so reg must be even: an odd number
    // names the same register twice and the low word is lost. For 1.0 in register 4, register 4
    // gets 0 and register 5 gets 0x3FF00000.
    void SetDouble(int reg, double value) {
        std::uint64_t bits = DBits(value);
        machine.Gpr[static_cast<std::size_t>(reg)] = static_cast<std::uint32_t>(bits);
        machine.Gpr[static_cast<std::size_t>(reg | 1)] = static_cast<std::uint32_t>(bits >> 32);
    }

    // Reads the pair as SetDouble lays it out, with the same need for an even reg. The high word
    // is widened to 64 bits before the shift, since shifting a 32-bit value by 32 is undefined.
    double GetDouble(int reg) const {
        std::uint64_t bits = machine.Gpr[static_cast<std::size_t>(reg)] |
                             std::uint64_t{machine.Gpr[static_cast<std::size_t>(reg | 1)]} << 32;
        return std::bit_cast<double>(bits);
    }

    // Reinterprets the word without converting it. To check for a particular NaN, compare the
    // register's bits instead, because a NaN never equals itself as a float.
    float GetFloat(int reg) const { return AsFloat(machine.Gpr[static_cast<std::size_t>(reg)]); }
};

} // namespace FloatEmitTest
