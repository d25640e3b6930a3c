/*
 * Tests the shader helper functions that HelperFunctionManager writes in IR: their ids, names and
 * signatures, and what they compute. Most tests request an id, which is an index into the
 * fixture's function list, then run that function in an IrMachine over a WordMemory and compare
 * raw words. The list is the shared state: the manager appends to it and the interpreter is built
 * from it, so a function has to be requested before the machine that runs it is made. Hooks on the
 * memory and the machine stand in for shader inputs, constant buffers, other subgroup lanes and
 * racing invocations. The last test looks at emitted operations directly and runs nothing.
 */
#include "Graphics.Shader/Translation/HelperFunctionManager.h"

#include "Graphics.Shader/IntermediateRepresentation/Function.h"
#include "Graphics.Shader/IntermediateRepresentation/IoVariable.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Graphics.Shader/Translation/EmitterContext.h"
#include "PipelineTestSupport.h"
#include "TestKit/IrMachine.h"
#include "TestKit/WordMemory.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>

using namespace PipelineTest;
using Shader::ShaderStage;
using Shader::IR::Function;
using Shader::IR::IoVariable;
using Shader::IR::StorageKind;
using Shader::Translation::EmitterContext;
using Shader::Translation::HelperFunctionManager;
using Shader::Translation::HelperFunctionName;
using TestKit::IrMachine;
using TestKit::WordMemory;

namespace {

// Base fixture for tests that run helpers. The conversion wrappers build a new memory and machine
// on every call, so no state passes from one conversion to the next and functions added since the
// last call are in the list handed over.
class HelperFunctionTest : public IrFixture {
protected:
    // Position in this vector is the function id. The manager under test usually holds this very
    // vector; some tests fill a separate list and then assign it here, because Interpreter reads
    // nothing else.
    std::vector<Function*> functions;

    IrMachine Interpreter(WordMemory& memory) const { return memory.Machine(functions); }

    std::uint32_t CallDoubleToFloat(std::int32_t id, double value) {
        std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
        return CallDoubleToFloatBits(id, bits);
    }

    // A double travels as two 32-bit arguments, low word first: 1.0 is 0x3FF0000000000000 and is
    // passed as {0, 0x3FF00000}. Taking raw bits lets callers pass NaN patterns without a
    // floating-point value being handled on the way.
    std::uint32_t CallDoubleToFloatBits(std::int32_t id, std::uint64_t bits) {
        WordMemory memory;
        IrMachine run = Interpreter(memory);
        auto result = run.Call(id, {static_cast<std::uint32_t>(bits), static_cast<std::uint32_t>(bits >> 32)});
        EXPECT_TRUE(result.ReturnValue.has_value());
        // A missing return value has already failed the expectation above; the fallback word just
        // lets the caller go on without reading an empty optional.
        return result.ReturnValue.value_or(0xDEADBEEF);
    }

    // The result does not fit one 32-bit return value, so the helper returns nothing and writes
    // two out arguments after its input: index 0 is the float, 1 the low word, 2 the high word.
    // The high word is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    std::uint64_t CallFloatToDouble(std::int32_t id, std::uint32_t bits) {
        WordMemory memory;
        IrMachine run = Interpreter(memory);
        auto result = run.Call(id, {bits});
        EXPECT_FALSE(result.ReturnValue.has_value());
        return (static_cast<std::uint64_t>(result.Arguments.at(2)) << 32) | result.Arguments.at(1);
    }
};

// Comparing bits rather than floats tells -0.0 (0x80000000) from 0.0, which a floating-point
// comparison treats as equal.
std::uint32_t FloatBits(float value) {
    return std::bit_cast<std::uint32_t>(value);
}

TEST_F(HelperFunctionTest, FunctionsAreAppendedBehindTheListAndReusedPerKey) {
    // Three entries are already there, so the first generated id must be 3. They can be null
    // because the manager appends behind them and this test runs no function.
    functions.assign(3, nullptr);
    HelperFunctionManager hfm(functions, ShaderStage::Compute);

    std::int32_t convert = hfm.GetOrCreateFunctionId(HelperFunctionName::ConvertDoubleToFloat);
    EXPECT_EQ(convert, 3);
    EXPECT_EQ(hfm.GetOrCreateFunctionId(HelperFunctionName::ConvertDoubleToFloat), 3);
    EXPECT_EQ(functions.size(), 4u);

    // The memory id is part of the cache key, so ids 0 and 1 get a function each, and asking for 1
    // again returns the function already made.
    std::int32_t min0 = hfm.GetOrCreateFunctionId(HelperFunctionName::SharedAtomicMinS32, 0);
    std::int32_t min1 = hfm.GetOrCreateFunctionId(HelperFunctionName::SharedAtomicMinS32, 1);
    EXPECT_EQ(min0, 4);
    EXPECT_EQ(min1, 5);
    EXPECT_EQ(hfm.GetOrCreateFunctionId(HelperFunctionName::SharedAtomicMinS32, 1), 5);
    EXPECT_EQ(functions[4]->Name(), "SharedAtomicMin_0");
    EXPECT_EQ(functions[5]->Name(), "SharedAtomicMin_1");

    std::int32_t shuffle = hfm.GetOrCreateShuffleFunctionId(HelperFunctionName::Shuffle, 32);
    // Shuffles are cached by name without the subgroup size: the request for 64 gets the function
    // made for 32. One manager therefore serves one subgroup size per shuffle name, and a test
    // that needs both sizes uses two managers. The total is 3 placeholders, 1 conversion, 2
    // atomics and 1 shuffle, which makes 7.
    EXPECT_EQ(hfm.GetOrCreateShuffleFunctionId(HelperFunctionName::Shuffle, 64), shuffle);
    EXPECT_EQ(functions.size(), 7u);
    // The manager works on the caller's vector itself, which is why functions requested through it
    // can be run by the fixture.
    EXPECT_EQ(&hfm.Functions(), &functions);
}

// There are three request forms: by name, by name with a memory id, and by name with a subgroup
// size. A name asked for through the wrong form throws, even when another form accepts it, and the
// list must stay as long as it was. A value outside the enumeration shows up in the message as its
// number.
TEST_F(HelperFunctionTest, NameOutsideTheRequestFormFailsWithoutAppending) {
    functions.assign(1, nullptr);
    HelperFunctionManager hfm(functions, ShaderStage::Compute);
    EXPECT_EQ(FailureOf([&] { hfm.GetOrCreateFunctionId(HelperFunctionName::Shuffle); }),
              "ArgumentException: Invalid function name Shuffle");
    EXPECT_EQ(FailureOf([&] { hfm.GetOrCreateFunctionId(HelperFunctionName::ConvertDoubleToFloat, 0); }),
              "ArgumentException: Invalid function name ConvertDoubleToFloat");
    EXPECT_EQ(FailureOf([&] { hfm.GetOrCreateShuffleFunctionId(HelperFunctionName::SharedStore8, 32); }),
              "ArgumentException: Invalid function name SharedStore8");
    EXPECT_EQ(FailureOf([&] { hfm.GetOrCreateFunctionId(static_cast<HelperFunctionName>(99)); }),
              "ArgumentException: Invalid function name 99");
    EXPECT_EQ(FailureOf([&] { hfm.GetOrCreateFunctionId(HelperFunctionName::Invalid); }),
              "ArgumentException: Invalid function name Invalid");
    EXPECT_EQ(functions.size(), 1u);
    // A failed request leaves nothing cached: the next valid one still gets the next id.
    EXPECT_EQ(hfm.GetOrCreateFunctionId(HelperFunctionName::TextureSizeUnscale), 1);
}

// Checks signatures by table, since callers of a helper must pass matching arguments.
// TexelFetchScale depends on the stage: in a fragment shader it takes a third input, the axis
// selector used further down, and in a vertex shader only two. The shuffles have one out argument,
// which tells whether the source lane was valid.
TEST_F(HelperFunctionTest, GeneratedFunctionsCarryTheirNamesAndArgumentCounts) {
    struct Case {
        ShaderStage Stage;
        HelperFunctionName Name;
        std::int32_t Key; // memory id or subgroup size, -1 for the unkeyed form
        bool Shuffle;
        const char* FunctionName;
        bool ReturnsValue;
        std::int32_t In;
        std::int32_t Out;
    };
    const Case cases[] = {
        {ShaderStage::Compute, HelperFunctionName::ConvertDoubleToFloat, -1, false, "ConvertDoubleToFloat", true, 2, 0},
        {ShaderStage::Compute, HelperFunctionName::ConvertFloatToDouble, -1, false, "ConvertFloatToDouble", false, 1,
         2},
        {ShaderStage::Compute, HelperFunctionName::SharedAtomicMaxS32, 2, false, "SharedAtomicMax_2", true, 2, 0},
        {ShaderStage::Compute, HelperFunctionName::SharedStore8, 0, false, "SharedStore8_0", false, 2, 0},
        {ShaderStage::Compute, HelperFunctionName::SharedStore16, 3, false, "SharedStore16_3", false, 2, 0},
        {ShaderStage::Compute, HelperFunctionName::ShuffleDown, 32, true, "ShuffleDown", true, 3, 1},
        {ShaderStage::Compute, HelperFunctionName::ShuffleXor, 32, true, "ShuffleXor", true, 3, 1},
        {ShaderStage::Fragment, HelperFunctionName::TexelFetchScale, -1, false, "TexelFetchScale", true, 3, 0},
        {ShaderStage::Vertex, HelperFunctionName::TexelFetchScale, -1, false, "TexelFetchScale", true, 2, 0},
        {ShaderStage::Fragment, HelperFunctionName::TextureSizeUnscale, -1, false, "TextureSizeUnscale", true, 2, 0},
    };
    for (const Case& c : cases) {
        // A new list and manager for each row keep the stage and the cache of one case from
        // affecting the next.
        std::vector<Function*> list;
        HelperFunctionManager hfm(list, c.Stage);
        // Shuffle is tested first because a shuffle's key, a subgroup size, is also non-negative
        // and would otherwise select the memory id form. The key test includes 0, which is a valid
        // memory id.
        std::int32_t id = c.Shuffle    ? hfm.GetOrCreateShuffleFunctionId(c.Name, c.Key)
                          : c.Key >= 0 ? hfm.GetOrCreateFunctionId(c.Name, c.Key)
                                       : hfm.GetOrCreateFunctionId(c.Name);
        Function* function = list.at(static_cast<std::size_t>(id));
        SCOPED_TRACE(c.FunctionName);
        EXPECT_EQ(function->Name(), c.FunctionName);
        EXPECT_EQ(function->ReturnsValue(), c.ReturnsValue);
        EXPECT_EQ(function->InArgumentsCount(), c.In);
        EXPECT_EQ(function->OutArgumentsCount(), c.Out);
        EXPECT_FALSE(function->Blocks().empty());
    }
}

// Expected bits come from the host's own double to float conversion, so the helper has to match
// IEEE 754 rounding to nearest, ties to even, with values too large for a float becoming infinity.
// NaNs have a test of their own below.
TEST_F(HelperFunctionTest, DoubleToFloatRoundsToNearestEvenAndClampsOutOfRangeValues) {
    HelperFunctionManager hfm(functions, ShaderStage::Compute);
    std::int32_t id = hfm.GetOrCreateFunctionId(HelperFunctionName::ConvertDoubleToFloat);

    // The largest float is 2^128 - 2^104, so the midpoint to 2^128 lies 2^103 above it. That sum
    // is exact in a double, which makes the boundary between the largest float and infinity
    // testable to the last bit.
    const double flMax = std::numeric_limits<float>::max();
    const double flMin = std::numeric_limits<float>::min();
    // 2^-149 is the smallest positive float, a denormal. Fractions of it test rounding where the
    // result has hardly any bits left: half of it ties to 0, 0.75 rounds up to one unit, and both
    // 1.5 and 2.5 tie to the even two units.
    const double tiny = std::ldexp(1.0, -149);
    // The last three values test ties at normal precision, where one step above 1.0 is 2^-23. 1 +
    // 2^-24 ties down to 0x3F800000, 1 + 3 * 2^-24 ties up to 0x3F800002, and 1 + 2^-24 + 2^-40 is
    // just over the tie and gives 0x3F800001, so the bits shifted out must still count.
    const double values[] = {
        0.0,
        -0.0,
        1.0,
        -2.5,
        0.1,
        123456.789,
        flMax,
        -flMax,
        // Just below the midpoint to the next power of two stays finite; the midpoint rounds up.
        std::nextafter(flMax + std::ldexp(1.0, 103), 0.0),
        flMax + std::ldexp(1.0, 103),
        1e39,
        -1e300,
        std::numeric_limits<double>::max(),
        std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(),
        flMin,
        -flMin,
        std::nextafter(flMin, 0.0),
        flMin * 0.75,
        tiny,
        -tiny,
        tiny * 0.5,
        tiny * 0.75,
        tiny * 1.5,
        tiny * 2.5,
        std::ldexp(1.0, -160),
        1e-50,
        std::numeric_limits<double>::denorm_min(),
        -std::numeric_limits<double>::denorm_min(),
        1.0 + std::ldexp(1.0, -24),
        1.0 + 3 * std::ldexp(1.0, -24),
        1.0 + std::ldexp(1.0, -24) + std::ldexp(1.0, -40),
    };
    for (double value : values) {
        SCOPED_TRACE(value);
        EXPECT_EQ(CallDoubleToFloat(id, value), FloatBits(static_cast<float>(value)));
    }

    // A sweep of patterns across the whole exponent range.
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 3000; i++) {
        // A linear congruential step with a fixed seed; unsigned overflow wraps by definition, so
        // every run tests the same patterns and a failure can be repeated.
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        double value = std::bit_cast<double>(state);
        if (std::isnan(value)) {
            continue;
        }
        // ASSERT ends the sweep at the first mismatch instead of reporting thousands, and the
        // hexadecimal state is the exact input that failed.
        ASSERT_EQ(CallDoubleToFloatBits(id, state), FloatBits(static_cast<float>(value))) << std::hex << state;
    }
}

// The expected word is the sign, the quiet bit and the top 23 of the 52 fraction bits, which means
// the fraction shifted right by 29. For 0x7FF0000020000000 the fraction 0x20000000 becomes 1,
// giving 0x7FC00001. Without the forced quiet bit, 0x7FF0000000000001 would lose its whole payload
// and turn into infinity, 0x7F800000.
TEST_F(HelperFunctionTest, DoubleToFloatKeepsNaNsQuietWithTheirSignAndTopPayload) {
    HelperFunctionManager hfm(functions, ShaderStage::Compute);
    std::int32_t id = hfm.GetOrCreateFunctionId(HelperFunctionName::ConvertDoubleToFloat);
    struct Case {
        std::uint64_t Bits;
        std::uint32_t Expected;
    };
    const Case cases[] = {
        {0x7FF8000000000000ull, 0x7FC00000u}, // quiet NaN
        {0xFFF8000000000000ull, 0xFFC00000u}, // negative quiet NaN
        {0x7FF0000000000001ull, 0x7FC00000u}, // payload only in the dropped bits
        {0x7FFFFFFFFFFFFFFFull, 0x7FFFFFFFu}, // a payload of all ones must not wrap around
        {0x7FF0000020000000ull, 0x7FC00001u}, // the lowest kept payload bit
    };
    for (const Case& c : cases) {
        std::uint32_t result = CallDoubleToFloatBits(id, c.Bits);
        EXPECT_EQ(result, c.Expected) << std::hex << c.Bits;
        EXPECT_TRUE(std::isnan(std::bit_cast<float>(result)));
    }
}

TEST_F(HelperFunctionTest, FloatToDoubleIsExactIncludingDenormalsZerosAndSpecials) {
    HelperFunctionManager hfm(functions, ShaderStage::Compute);
    std::int32_t id = hfm.GetOrCreateFunctionId(HelperFunctionName::ConvertFloatToDouble);

    EXPECT_EQ(CallFloatToDouble(id, 0x3F800000u), 0x3FF0000000000000ull);
    // A float denormal is a normal number as a double, so the helper has to renormalise it:
    // 0x00000001 is 2^-149 and becomes 0x36A0000000000000. The list covers both ends of the
    // denormal range, the smallest normal and largest finite float, both zeros and both
    // infinities.
    const std::uint32_t patterns[] = {0x00000000u, 0x80000000u, 0x00000001u, 0x80000001u, 0x00000003u,
                                      0x007FFFFFu, 0x00400000u, 0x00000100u, 0x00800000u, 0x7F7FFFFFu,
                                      0x7F800000u, 0xFF800000u, 0xC0490FDBu, 0x3DCCCCCDu};
    for (std::uint32_t bits : patterns) {
        double expected = static_cast<double>(std::bit_cast<float>(bits));
        EXPECT_EQ(CallFloatToDouble(id, bits), std::bit_cast<std::uint64_t>(expected)) << std::hex << bits;
    }
    // A NaN stays a NaN with its payload on top of the fraction.
    EXPECT_EQ(CallFloatToDouble(id, 0x7FC00001u), 0x7FF8000020000000ull);
    // This NaN has its quiet bit clear and keeps it clear, because the fraction is just shifted
    // left by 29. That differs from ConvertDoubleToFloat, which sets the quiet bit.
    EXPECT_EQ(CallFloatToDouble(id, 0xFF800001u), 0xFFF0000020000000ull);

    std::uint32_t state = 12345;
    for (int i = 0; i < 3000; i++) {
        state = state * 1664525u + 1013904223u;
        float value = std::bit_cast<float>(state);
        // NaNs are left out because a host conversion sets the quiet bit of a signalling NaN,
        // while the helper passes the bits through, as checked above.
        if (std::isnan(value)) {
            continue;
        }
        ASSERT_EQ(CallFloatToDouble(id, state), std::bit_cast<std::uint64_t>(static_cast<double>(value)))
            << std::hex << state;
    }
}

TEST_F(HelperFunctionTest, SharedAtomicsCompareSignedAndRetryWhenTheWordChanged) {
    HelperFunctionManager hfm(functions, ShaderStage::Compute);
    std::int32_t minId = hfm.GetOrCreateFunctionId(HelperFunctionName::SharedAtomicMinS32, 1);
    std::int32_t maxId = hfm.GetOrCreateFunctionId(HelperFunctionName::SharedAtomicMaxS32, 1);
    // Memory id 1, word 6. The atomics take the word index itself as their first argument, unlike
    // the small stores below, which take a byte address.
    const WordMemory::Address word = {1, 6};

    WordMemory memory;
    IrMachine run = Interpreter(memory);
    // Set after the machine was made and still seen by it: the machine works on this memory
    // object, so a test can prepare and inspect words around each call.
    memory.Words[{StorageKind::SharedMemory, word}] = 3;
    auto result = run.Call(minId, {6, static_cast<std::uint32_t>(-5)});
    // The helper returns the word as it was before the operation. The operands are chosen to
    // expose an unsigned comparison: -5 is 0xFFFFFFFB, so an unsigned minimum would have left 3 in
    // place, and an unsigned maximum in the next call would have kept -5.
    EXPECT_EQ(result.ReturnValue, 3u);
    // The outer parentheses are needed because the preprocessor does not see braces or brackets as
    // grouping and would split the macro's arguments at the comma.
    EXPECT_EQ((memory.Words[{StorageKind::SharedMemory, word}]), static_cast<std::uint32_t>(-5));

    result = run.Call(maxId, {6, 0x7FFFFFFFu});
    EXPECT_EQ(result.ReturnValue, static_cast<std::uint32_t>(-5));
    EXPECT_EQ((memory.Words[{StorageKind::SharedMemory, word}]), 0x7FFFFFFFu);

    // Another invocation writes between the load and the first compare-and-swap.
    WordMemory racingMemory;
    IrMachine racing = Interpreter(racingMemory);
    racingMemory.Words[{StorageKind::SharedMemory, word}] = 10;
    int atomics = 0;
    // Runs ahead of each atomic and changes the word just the first time. The helper loaded 10 and
    // offers min(10, 4) = 4, but the word is now 2, so the swap fails. The second round computes
    // min(2, 4) = 2 and succeeds. That makes two atomics, and without the retry the 2 from the
    // other invocation would be lost or misreported.
    racingMemory.BeforeAtomicHook = [&](StorageKind, const WordMemory::Address&) {
        if (atomics++ == 0) {
            racingMemory.Words[{StorageKind::SharedMemory, word}] = 2;
        }
    };
    result = racing.Call(minId, {6, 4});
    EXPECT_EQ(atomics, 2);
    EXPECT_EQ(result.ReturnValue, 2u);
    EXPECT_EQ((racingMemory.Words[{StorageKind::SharedMemory, word}]), 2u);
}

TEST_F(HelperFunctionTest, SmallSharedStoresReplaceOnlyTheirBytes) {
    HelperFunctionManager hfm(functions, ShaderStage::Compute);
    std::int32_t store8 = hfm.GetOrCreateFunctionId(HelperFunctionName::SharedStore8, 0);
    std::int32_t store16 = hfm.GetOrCreateFunctionId(HelperFunctionName::SharedStore16, 0);

    WordMemory memory;
    IrMachine run = Interpreter(memory);
    memory.Words[{StorageKind::SharedMemory, {0, 1}}] = 0x11223344u;
    // Byte address 5 is word 1, byte 1, so the value lands in bits 8 to 15. Only the low byte 0xAB
    // of 0x1AB may be stored; the excess bit would otherwise spill into the neighbouring byte and
    // give 0x23.
    auto result = run.Call(store8, {5, 0x1ABu});
    EXPECT_FALSE(result.ReturnValue.has_value());
    EXPECT_EQ((memory.Words[{StorageKind::SharedMemory, {0, 1}}]), 0x1122AB44u);
    // Byte address 6 is the upper half of word 1, so 0xBEEF goes to bits 16 to 31 and the 0xAB44
    // below it survives.
    run.Call(store16, {6, 0xBEEFu});
    EXPECT_EQ((memory.Words[{StorageKind::SharedMemory, {0, 1}}]), 0xBEEFAB44u);
    // The last byte of word 0 needs the largest shift, 24. The word was not set before and counts
    // as zero.
    run.Call(store8, {3, 0x7Fu});
    EXPECT_EQ((memory.Words[{StorageKind::SharedMemory, {0, 0}}]), 0x7F000000u);
}

// Runs a shuffle for a single lane. The machine has no other lanes, so the hooks supply the lane
// id and invent the values read from elsewhere.
class ShuffleTest : public HelperFunctionTest {
protected:
    struct Outcome {
        std::uint32_t Value;
        std::uint32_t Valid;
    };

    // The other lanes hold 1000 + their host lane index.
    Outcome Shuffle(std::int32_t id, std::uint32_t hostLane, std::uint32_t laneOperand, std::uint32_t clampAndSegment) {
        WordMemory memory;
        IrMachine run = Interpreter(memory);
        memory.LoadHook = [&](StorageKind kind, const WordMemory::Address& address) -> std::optional<std::uint32_t> {
            if (kind == StorageKind::Input &&
                address == WordMemory::Address{static_cast<std::uint32_t>(IoVariable::SubgroupLaneId)}) {
                return hostLane;
            }
            return std::nullopt;
        };
        // s[1] is the lane the helper finally chose to read, so a result of 1010 says that the
        // source was lane 10. A result of 7, the value passed in below, means that the lane kept
        // its own.
        run.SubgroupHook = [](const Shader::IR::Operation& shuffle, IrMachine::Values s) -> std::uint64_t {
            EXPECT_EQ(shuffle.Inst(), Instruction::Shuffle);
            if (s.size() != 2) {
                throw std::logic_error("a two-source shuffle expected");
            }
            return 1000 + s[1];
        };
        // Inputs are the lane's own value, the lane operand and the control word; index 3 is the
        // out argument with the validity mask.
        auto result = run.Call(id, {7, laneOperand, clampAndSegment});
        return {result.ReturnValue.value_or(0xDEADBEEF), result.Arguments.at(3)};
    }
};

TEST_F(ShuffleTest, LanesOutsideTheClampOrSegmentKeepTheirOwnValue) {
    HelperFunctionManager hfm(functions, ShaderStage::Compute);
    std::int32_t shuffle = hfm.GetOrCreateShuffleFunctionId(HelperFunctionName::Shuffle, 32);
    std::int32_t down = hfm.GetOrCreateShuffleFunctionId(HelperFunctionName::ShuffleDown, 32);
    std::int32_t up = hfm.GetOrCreateShuffleFunctionId(HelperFunctionName::ShuffleUp, 32);
    std::int32_t xorId = hfm.GetOrCreateShuffleFunctionId(HelperFunctionName::ShuffleXor, 32);
    const std::uint32_t invalid = 0;
    const std::uint32_t valid = 0xFFFFFFFFu;

    struct Case {
        std::int32_t Id;
        std::uint32_t Lane;
        std::uint32_t Operand;
        std::uint32_t Control;
        std::uint32_t Value;
        std::uint32_t Valid;
    };
    // The control word has the clamp in its low bits and the segment mask from bit 8 up. For lane
    // 13 with 0x1807 the mask is 0x18 and the clamp 7: the segment starts at 13 & 0x18 = 8 and
    // ends at 8 + 7 = 15, and operand 2 selects lane 10. With 0x1803 it ends at 11, so operand 5,
    // lane 13, is refused. Up is held to the segment's first lane: 13 - 6 = 7 lies below 8, while
    // 5 - 5 = 0 passes with a clamp of 0.
    const Case cases[] = {
        {shuffle, 3, 5, 0x1F, 1005, valid},
        {shuffle, 13, 2, 0x1807, 1010, valid}, // segments of 8 lanes: lane 2 of
                                               // lane 13's segment
        {shuffle, 13, 5, 0x1803, 7, invalid},  // lane 13 of the segment, beyond its clamp of 11
        {down, 28, 3, 0x1F, 1031, valid},
        {down, 30, 4, 0x1F, 7, invalid},
        {up, 5, 5, 0x0, 1000, valid},
        {up, 2, 4, 0x0, 7, invalid},     // a negative source lane
        {up, 13, 6, 0x1800, 7, invalid}, // below the segment's first lane
        {xorId, 6, 1, 0x1F, 1007, valid},
        {xorId, 6, 0x20, 0x1F, 7, invalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "id " << c.Id << " lane " << c.Lane << " operand " << c.Operand);
        Outcome outcome = Shuffle(c.Id, c.Lane, c.Operand, c.Control);
        EXPECT_EQ(outcome.Value, c.Value);
        EXPECT_EQ(outcome.Valid, c.Valid);
    }
}

TEST_F(ShuffleTest, WideHostSubgroupsShuffleWithinTheWarpOfTheLane) {
    HelperFunctionManager hfm(functions, ShaderStage::Compute);
    std::int32_t shuffle = hfm.GetOrCreateShuffleFunctionId(HelperFunctionName::Shuffle, 64);
    std::int32_t down = hfm.GetOrCreateShuffleFunctionId(HelperFunctionName::ShuffleDown, 64);
    // A 64-lane host subgroup holds two warps of 32. Lane 37 is lane 5 of the second, which starts
    // at 32, so operand 2 means host lane 34. Lane 63 is the last of its warp, and going down by 1
    // leaves it, hence the invalid result.
    EXPECT_EQ(Shuffle(shuffle, 37, 2, 0x1F).Value, 1034u);
    EXPECT_EQ(Shuffle(down, 62, 1, 0x1F).Value, 1063u);
    EXPECT_EQ(Shuffle(down, 63, 1, 0x1F).Valid, 0u);

    // With 32 the lane id is used as it is.
    std::vector<Function*> narrowList;
    // A second manager is needed because the first would answer a request for 32 with its cached
    // 64-lane function.
    HelperFunctionManager narrow(narrowList, ShaderStage::Compute);
    narrow.GetOrCreateShuffleFunctionId(HelperFunctionName::Shuffle, 32);
    // From here on id 0 means the 32-lane shuffle. The ids that hfm gave out no longer fit the
    // list, so the 64-lane checks have to come first.
    functions = narrowList;
    EXPECT_EQ(Shuffle(0, 3, 9, 0x1F).Value, 1009u);
}

// Runs a scaling helper against a made-up support buffer. One element of the scale array gets the
// tested scale and the others read as 1.0, so a helper that picks the wrong index returns an
// unscaled result. A load from anywhere else fails the test.
class ScaleTest : public HelperFunctionTest {
protected:
    // The support buffer: "frag_scale_count" (field 4) and "render_scale" (field 5) elements.
    std::int32_t Call(std::int32_t id, std::vector<std::uint32_t> arguments, std::uint32_t fragScaleCount,
                      std::uint32_t scaleIndex, float scale, float fragX = 0.0f, float fragY = 0.0f) {
        WordMemory memory;
        IrMachine run = Interpreter(memory);
        memory.LoadHook = [=](StorageKind kind, const WordMemory::Address& a) -> std::optional<std::uint32_t> {
            if (kind == StorageKind::ConstantBuffer && a == WordMemory::Address{0, 4}) {
                return fragScaleCount;
            }
            if (kind == StorageKind::ConstantBuffer && a.size() == 3 && a[0] == 0 && a[1] == 5) {
                return a[2] == scaleIndex ? FloatBits(scale) : FloatBits(1.0f);
            }
            if (kind == StorageKind::Input && a.size() == 2 &&
                a[0] == static_cast<std::uint32_t>(IoVariable::FragmentCoord)) {
                return FloatBits(a[1] == 0 ? fragX : fragY);
            }
            ADD_FAILURE() << "unexpected load";
            return 0u;
        };
        return static_cast<std::int32_t>(run.Call(id, std::move(arguments)).ReturnValue.value_or(0xDEADBEEF));
    }
};

TEST_F(ScaleTest, TexelFetchScaleMultipliesByTheSlotsScale) {
    std::vector<Function*> computeList;
    HelperFunctionManager compute(computeList, ShaderStage::Compute);
    compute.GetOrCreateFunctionId(HelperFunctionName::TexelFetchScale);
    functions = computeList;
    // Arguments are the coordinate and the texture slot. Slot 2 reads element 3, as the slots
    // start at element 1 of the array, and 7 * 2.0 = 14.
    EXPECT_EQ(Call(0, {7, 2}, 0, 3, 2.0f), 14);
    EXPECT_EQ(Call(0, {7, 2}, 0, 3, 1.0f), 7);

    // A vertex shader's slots follow the fragment scales.
    std::vector<Function*> vertexList;
    HelperFunctionManager vertex(vertexList, ShaderStage::Vertex);
    vertex.GetOrCreateFunctionId(HelperFunctionName::TexelFetchScale);
    functions = vertexList;
    // With 4 fragment scales ahead of it, slot 2 of a vertex shader is element 1 + 4 + 2 = 7. The
    // next call puts the scale at element 3, where a compute shader would look, and must come out
    // unscaled.
    EXPECT_EQ(Call(0, {7, 2}, 4, 7, 3.0f), 21);
    EXPECT_EQ(Call(0, {7, 2}, 4, 3, 3.0f), 7);
}

TEST_F(ScaleTest, NegativeFragmentScaleAddsThePixelRemainderOnTheChosenAxis) {
    HelperFunctionManager hfm(functions, ShaderStage::Fragment);
    std::int32_t id = hfm.GetOrCreateFunctionId(HelperFunctionName::TexelFetchScale);
    // 3 * 2 + mod(5.5, 2) = 7.5 on y; 3 * 2 + mod(2.25, 2) = 6.25 on x.
    EXPECT_EQ(Call(id, {3, 0, 0xFFFFFFFFu}, 0, 1, -2.0f, 2.25f, 5.5f), 7);
    EXPECT_EQ(Call(id, {3, 0, 0}, 0, 1, -2.0f, 2.25f, 5.5f), 6);
    // A positive scale multiplies and adds no remainder: 3 * 2 = 6.
    EXPECT_EQ(Call(id, {3, 0, 0}, 0, 1, 2.0f, 2.25f, 5.5f), 6);
}

TEST_F(ScaleTest, TextureSizeUnscaleDividesByTheScalesMagnitude) {
    HelperFunctionManager hfm(functions, ShaderStage::Fragment);
    std::int32_t id = hfm.GetOrCreateFunctionId(HelperFunctionName::TextureSizeUnscale);
    // The sign of a scale marks how fetches treat the fragment position and says nothing about the
    // size, so 10 divided by -2 must be 5, as for 2.
    EXPECT_EQ(Call(id, {10, 0}, 0, 1, -2.0f), 5);
    EXPECT_EQ(Call(id, {10, 0}, 0, 1, 2.0f), 5);
    EXPECT_EQ(Call(id, {10, 0}, 0, 1, 1.0f), 10);
    EXPECT_EQ(Call(id, {10, 0}, 0, 1, -1.0f), 10);
}

// Checks the two operations that turn a byte address into a shift within its word: address & 3,
// then << 3. Address 5 gives byte 1 and shift 8, the position seen in the SharedStore8 test. The
// operands are compared by pointer, which proves that the shift consumes the mask's result and
// that the returned operand is the shift's.
TEST_F(HelperFunctionTest, BitOffsetIsTheByteTimesEight) {
    EmitterContext context;
    Operand* address = OperandHelper::Local();
    Operand* bitOffset = HelperFunctionManager::GetBitOffset(context, address);
    ASSERT_EQ(context.Operations().size(), 2u);
    Operation* mask = context.Operations()[0];
    Operation* shift = context.Operations()[1];
    EXPECT_EQ(mask->Inst(), Instruction::BitwiseAnd);
    EXPECT_EQ(mask->GetSource(0), address);
    EXPECT_EQ(mask->GetSource(1)->Value(), 3);
    EXPECT_EQ(shift->Inst(), Instruction::ShiftLeft);
    EXPECT_EQ(shift->GetSource(0), mask->Dest());
    EXPECT_EQ(shift->GetSource(1)->Value(), 3);
    EXPECT_EQ(shift->Dest(), bitOffset);
}

} // namespace
