/*
 * Runs the constant-folding pass on single operations and compares the result, bit for bit, with
 * what the instruction yields at run time. The tests append an operation to the current block,
 * hand it to the pass and inspect the same object, since folding rewrites it in place into a copy
 * of one constant or constant-buffer word. Others check that operations without a matching fold
 * stay as they were, and that the bitfield and half-float helpers agree with independent
 * calculations.
 */
#include "Graphics.Shader/Translation/Optimizations/ConstantFolding.h"

#include "OptimizerFixture.h"

#include <cmath>
#include <limits>

namespace OptimizerTest {
namespace {

using Shader::Translation::Optimizations::ConstantFolding;

// A quiet NaN with an empty payload. It is kept as bits because NaN never compares equal to itself
// as a float.
constexpr std::uint32_t NaN = 0x7FC00000u;

// Operands carry raw 32-bit words, so a float enters the tables as its bit pattern: 1.0f becomes
// 0x3F800000.
std::uint32_t F(float value) {
    return std::bit_cast<std::uint32_t>(value);
}

// One row of the table: source words and the expected word, all as raw bits whatever type the
// instruction reads them as. The index matters for unpacking halves, where 1 picks the upper 16
// bits and 0 the lower; other rows leave it at zero.
struct FoldCase {
    const char* name;
    Instruction inst;
    std::vector<std::uint32_t> sources;
    std::uint32_t expected;
    std::int32_t index = 0;
};

class ConstantFoldingTest : public OptimizerFixture {
protected:
    // Appends the operation with constant sources and a fresh local as its destination, but does
    // not fold it, so a test can note its state first. The number of sources is not checked, which
    // lets a test build one with too many.
    Operation* Make(Instruction inst, const std::vector<std::uint32_t>& sources, std::int32_t index = 0) {
        std::vector<Operand*> operands;
        for (std::uint32_t value : sources) {
            operands.push_back(CU(value));
        }
        Operand* dest = L();
        Operation* operation = IrArena::New<Operation>(inst, index, std::initializer_list<Operand*>{dest},
                                                       Operation::Operands(operands.data(), operands.size()));
        Current()->Operations().AddLast(operation);
        return operation;
    }
};

// Comparisons give all ones for true and zero for false. Shift counts and bitfield offsets are
// taken modulo 32, so offset 36 acts as 4 and (0xF0 >> 4) & 0xF = 0xF. Integer results wrap:
// 0x10001 squared is 0x100020001, of which 0x20001 remains.
TEST_F(ConstantFoldingTest, EveryRowComputesTheRunTimeBitPattern) {
    // Signed and unsigned rows often share sources to show that the sense decides: 0xFFFFFFFF is
    // -1 for Minimum but the largest value for MinimumU32. In the half rows, 0x0001 is 2 to the
    // power -24, or 0x33800000. The NaN 0x7C01 moves its payload up by 13 bits and gains the quiet
    // bit, giving 0x7FC02000.
    const FoldCase cases[] = {
        {"Add wraps", Instruction::Add, {0xFFFFFFFFu, 2}, 1},
        {"BitCount", Instruction::BitCount, {0xF0F00001u}, 9},
        {"BFE.U", Instruction::BitfieldExtractU32, {0xF0, 4, 4}, 0xF},
        {"BFE.U length 0 extracts nothing", Instruction::BitfieldExtractU32, {0xF0, 4, 0}, 0},
        {"BFE.U length 32", Instruction::BitfieldExtractU32, {0x12345678u, 0, 32}, 0x12345678u},
        {"BFE.U offset masked", Instruction::BitfieldExtractU32, {0xF0, 36, 4}, 0xF},
        {"BFE.S sign copied", Instruction::BitfieldExtractS32, {0xF0, 4, 4}, 0xFFFFFFFFu},
        {"BFE.S positive", Instruction::BitfieldExtractS32, {0x70, 4, 4}, 7},
        {"BFE.S length 0 extracts nothing", Instruction::BitfieldExtractS32, {0xF0, 4, 0}, 0},
        {"BFE.S length 32", Instruction::BitfieldExtractS32, {0x80000001u, 0, 32}, 0x80000001u},
        // The cut fields of BFE whose position is 32 or more: nothing unsigned, bit 31 signed.
        {"BFE.U at bit 32 extracts nothing", Instruction::BitfieldExtractU32, {0xFFFFFFFFu, 32, 0}, 0},
        {"BFE.S of bit 31 repeats it", Instruction::BitfieldExtractS32, {0x80000000u, 31, 1}, 0xFFFFFFFFu},
        {"And", Instruction::BitwiseAnd, {0xFF00FF00u, 0x0FF00FF0u}, 0x0F000F00u},
        {"Xor", Instruction::BitwiseExclusiveOr, {0xFF00FF00u, 0x0FF00FF0u}, 0xF0F0F0F0u},
        {"Not", Instruction::BitwiseNot, {0x0000FFFFu}, 0xFFFF0000u},
        {"Or", Instruction::BitwiseOr, {0xFF000000u, 0x000000FFu}, 0xFF0000FFu},
        {"Clamp below", Instruction::Clamp, {0xFFFFFFF6u, 0xFFFFFFFBu, 5}, 0xFFFFFFFBu},
        {"Clamp above", Instruction::Clamp, {7, 0xFFFFFFFBu, 5}, 5},
        {"ClampU32 above", Instruction::ClampU32, {0xFFFFFFFFu, 0, 5}, 5},
        {"CompareEqual", Instruction::CompareEqual, {3, 3}, 0xFFFFFFFFu},
        {"CompareGreater signed", Instruction::CompareGreater, {1, 0xFFFFFFFFu}, 0xFFFFFFFFu},
        {"CompareGreaterOrEqual", Instruction::CompareGreaterOrEqual, {1, 1}, 0xFFFFFFFFu},
        {"CompareGreaterOrEqualU32", Instruction::CompareGreaterOrEqualU32, {1, 0xFFFFFFFFu}, 0},
        {"CompareGreaterU32", Instruction::CompareGreaterU32, {0xFFFFFFFFu, 1}, 0xFFFFFFFFu},
        {"CompareLess signed", Instruction::CompareLess, {0xFFFFFFFFu, 1}, 0xFFFFFFFFu},
        {"CompareLessOrEqual", Instruction::CompareLessOrEqual, {2, 1}, 0},
        {"CompareLessOrEqualU32", Instruction::CompareLessOrEqualU32, {1, 0xFFFFFFFFu}, 0xFFFFFFFFu},
        {"CompareLessU32", Instruction::CompareLessU32, {0xFFFFFFFFu, 1}, 0},
        {"CompareNotEqual", Instruction::CompareNotEqual, {1, 2}, 0xFFFFFFFFu},
        {"Maximum signed", Instruction::Maximum, {0xFFFFFFFFu, 1}, 1},
        {"MaximumU32", Instruction::MaximumU32, {0xFFFFFFFFu, 1}, 0xFFFFFFFFu},
        {"Minimum signed", Instruction::Minimum, {0xFFFFFFFFu, 1}, 0xFFFFFFFFu},
        {"MinimumU32", Instruction::MinimumU32, {0xFFFFFFFFu, 1}, 1},
        {"Multiply keeps the low word", Instruction::Multiply, {0x10001u, 0x10001u}, 0x20001u},
        {"Negate", Instruction::Negate, {1}, 0xFFFFFFFFu},
        {"ShiftLeft count modulo 32", Instruction::ShiftLeft, {1, 33}, 2},
        {"ShiftLeft by 32 is no shift", Instruction::ShiftLeft, {5, 32}, 5},
        {"ShiftRightS32", Instruction::ShiftRightS32, {0x80000000u, 31}, 0xFFFFFFFFu},
        {"ShiftRightU32", Instruction::ShiftRightU32, {0x80000000u, 31}, 1},
        {"Subtract wraps", Instruction::Subtract, {0, 1}, 0xFFFFFFFFu},
        {"UnpackHalf2x16 high", Instruction::UnpackHalf2x16, {0x3C000000u}, 0x3F800000u, 1},
        {"UnpackHalf2x16 low", Instruction::UnpackHalf2x16, {0x3C000000u}, 0, 0},
        {"UnpackHalf2x16 subnormal", Instruction::UnpackHalf2x16, {0x00000001u}, 0x33800000u, 0},
        {"UnpackHalf2x16 largest subnormal", Instruction::UnpackHalf2x16, {0x000003FFu}, 0x387FC000u, 0},
        {"UnpackHalf2x16 -infinity", Instruction::UnpackHalf2x16, {0xFC000000u}, 0xFF800000u, 1},
        {"UnpackHalf2x16 NaN payload kept and quiet", Instruction::UnpackHalf2x16, {0x7C01u}, 0x7FC02000u, 0},
        {"UnpackHalf2x16 -2", Instruction::UnpackHalf2x16, {0xC000u}, 0xC0000000u, 0},
        {"FP32 Add", FP32(Instruction::Add), {F(1.5f), F(2.25f)}, F(3.75f)},
        {"FP32 Clamp", FP32(Instruction::Clamp), {F(5.0f), F(0.0f), F(1.0f)}, F(1.0f)},
        {"FP32 Clamp keeps NaN", FP32(Instruction::Clamp), {NaN, F(0.0f), F(1.0f)}, NaN},
        {"FP32 CompareEqual NaN", FP32(Instruction::CompareEqual), {NaN, NaN}, 0},
        {"FP32 CompareEqual signed zeros", FP32(Instruction::CompareEqual), {0x80000000u, 0}, 0xFFFFFFFFu},
        {"FP32 CompareGreater", FP32(Instruction::CompareGreater), {F(2.0f), F(1.0f)}, 0xFFFFFFFFu},
        {"FP32 CompareGreaterOrEqual NaN", FP32(Instruction::CompareGreaterOrEqual), {NaN, NaN}, 0},
        {"FP32 CompareLess", FP32(Instruction::CompareLess), {F(-1.0f), F(1.0f)}, 0xFFFFFFFFu},
        {"FP32 CompareLessOrEqual NaN", FP32(Instruction::CompareLessOrEqual), {F(1.0f), NaN}, 0},
        {"FP32 CompareNotEqual NaN", FP32(Instruction::CompareNotEqual), {NaN, NaN}, 0xFFFFFFFFu},
        {"FP32 Divide by zero", FP32(Instruction::Divide), {F(1.0f), F(0.0f)}, 0x7F800000u},
        {"FP32 Multiply", FP32(Instruction::Multiply), {F(1.5f), F(-2.0f)}, F(-3.0f)},
        {"FP32 Multiply keeps subnormals", FP32(Instruction::Multiply), {0x00800000u, F(0.5f)}, 0x00400000u},
        {"FP32 Negate zero", FP32(Instruction::Negate), {0}, 0x80000000u},
        {"FP32 Negate NaN flips the sign only", FP32(Instruction::Negate), {0x7FC00001u}, 0xFFC00001u},
        {"FP32 Subtract", FP32(Instruction::Subtract), {F(1.0f), F(0.25f)}, F(0.75f)},
    };

    for (const FoldCase& c : cases) {
        Operation* operation = Make(c.inst, c.sources, c.index);
        ConstantFolding::RunPass(resources, operation);
        // These two checks end the test at once, because the source read below means nothing
        // unless the operation has become a copy with one operand.
        ASSERT_EQ(operation->Inst(), Instruction::Copy) << c.name;
        ASSERT_EQ(operation->SourcesCount(), 1) << c.name;
        EXPECT_EQ(operation->GetSource(0)->Type(), OperandType::Constant) << c.name;
        // Comparing words instead of floats tells -0 from +0 and lets NaN rows be compared at all.
        EXPECT_EQ(static_cast<std::uint32_t>(operation->GetSource(0)->Value()), c.expected)
            << c.name << ": 0x" << std::hex << operation->GetSource(0)->Value();
    }
}

// The pass must leave an operation alone if its instruction and type have no fold, if any source
// is not a constant, or if the number of sources does not match.
TEST_F(ConstantFoldingTest, LeavesTypedMismatchesAndNonConstantSourcesAlone) {
    struct Case {
        const char* name;
        Operation* operation;
    };
    // The local is defined as a copy of 1, yet it still does not count as a constant: the pass
    // looks at the operand itself and not at the operation that defines it.
    Operand* local = Def(Instruction::Copy, {C(1)});
    const Case cases[] = {
        {"FP64 add", Make(Instruction::Add | Instruction::FP64, {1, 2})},
        {"FP32 bitwise and has no row", Make(FP32(Instruction::BitwiseAnd), {1, 3})},
        {"FP32 shift has no row", Make(FP32(Instruction::ShiftLeft), {1, 3})},
        {"a source is a local", Op(Instruction::Add, L(), {local, C(1)})},
        {"a source is a constant-buffer word", Op(Instruction::Add, L(), {OperandHelper::ConstantBuffer(0, 1), C(1)})},
        {"no row for Copy", Make(Instruction::Copy, {5})},
        {"wrong source count", Make(Instruction::Add, {1, 2, 3})},
    };
    for (const Case& c : cases) {
        // Instruction and source count are noted before the call, since the pass would change this
        // very object.
        Instruction before = c.operation->Inst();
        std::int32_t count = c.operation->SourcesCount();
        ConstantFolding::RunPass(resources, c.operation);
        EXPECT_EQ(c.operation->Inst(), before) << c.name;
        EXPECT_EQ(c.operation->SourcesCount(), count) << c.name;
    }
}

// A clamp whose minimum exceeds its maximum has no result, so folding fails with an exception. The
// message prints the bounds as the instruction reads them: the word 0xFFFFFFFF appears as -1 in
// the signed row and as 4294967295 in the unsigned one.
TEST_F(ConstantFoldingTest, ClampWithTheBoundsOutOfOrderFailsNamingThemInTheirOwnSense) {
    struct Case {
        Instruction inst;
        std::vector<std::uint32_t> sources;
        const char* failure;
    };
    const Case cases[] = {
        {Instruction::Clamp, {0, 5, 0xFFFFFFFFu}, "ArgumentException: '5' cannot be greater than -1."},
        {Instruction::ClampU32, {0, 0xFFFFFFFFu, 1}, "ArgumentException: '4294967295' cannot be greater than 1."},
        {FP32(Instruction::Clamp), {0, F(2.5f), F(1.0f)}, "ArgumentException: '2.5' cannot be greater than 1."},
    };
    for (const Case& c : cases) {
        Operation* operation = Make(c.inst, c.sources);
        EXPECT_EQ(FailureOf([&] { ConstantFolding::RunPass(resources, operation); }), c.failure);
    }
    // Bounds that are only out of order in the other sense fold normally.
    Operation* signedBounds = Make(Instruction::Clamp, {0xFFFFFFF0u, 0xFFFFFFFFu, 1});
    // Read as signed, the bounds are -1 and 1 and the value is -16, so the result is -1. Read as
    // unsigned, the minimum would exceed the maximum and the fold would fail.
    ConstantFolding::RunPass(resources, signedBounds);
    EXPECT_EQ(static_cast<std::uint32_t>(signedBounds->GetSource(0)->Value()), 0xFFFFFFFFu);
    Operation* unsignedBounds = Make(Instruction::ClampU32, {7, 1, 0xFFFFFFFFu});
    // Here the unsigned bounds 1 and 4294967295 are in order and 7 lies between them. The signed
    // reading would be 1 and -1, which is out of order.
    ConstantFolding::RunPass(resources, unsignedBounds);
    EXPECT_EQ(unsignedBounds->GetSource(0)->Value(), 7);
}

// A load with constant indices is replaced by a copy of a constant-buffer operand, which names the
// slot and a word offset of vector * 4 + element. The value itself is not known, so the result is
// not a constant.
TEST_F(ConstantFoldingTest, ConstantBufferLoadAtConstantIndicesBecomesTheWord) {
    std::int32_t binding = resources.GetConstantBufferBinding(3);
    // Builds a load from its four sources in the order binding, field, vector, element and folds
    // it at once, so the caller receives the operation in its final state.
    auto load = [&](std::int32_t b, std::int32_t field, std::int32_t vector, std::int32_t element) {
        Operand* dest = L();
        Operation* operation =
            IrArena::New<Operation>(Instruction::Load, StorageKind::ConstantBuffer, dest,
                                    std::initializer_list<Operand*>{C(b), C(field), C(vector), C(element)});
        Current()->Operations().AddLast(operation);
        ConstantFolding::RunPass(resources, operation);
        return operation;
    };

    // Vector 2, element 1 is word 2 * 4 + 1 = 9. The operand names slot 3, so the binding has to
    // be translated back to the slot it was given out for.
    Operation* folded = load(binding, 0, 2, 1);
    ASSERT_EQ(folded->Inst(), Instruction::Copy);
    EXPECT_EQ(folded->GetSource(0)->Type(), OperandType::ConstantBuffer);
    EXPECT_EQ(folded->GetSource(0)->GetCbufSlot(), 3);
    EXPECT_EQ(folded->GetSource(0)->GetCbufOffset(), 9);

    // This is the last word that folds: 4095 * 4 + 3 = 16383. One vector further, as in the loop
    // below, the load must stay.
    Operation* last = load(binding, 0, 4095, 3);
    ASSERT_EQ(last->Inst(), Instruction::Copy);
    EXPECT_EQ(last->GetSource(0)->GetCbufOffset(), 16383);

    // Another field, a binding no slot has, and words outside the buffer (which would otherwise
    // spill into the slot bits) stay loads.
    for (Operation* kept : {load(binding, 1, 2, 1), load(binding + 100, 0, 2, 1), load(binding, 0, 4096, 0),
                            load(binding, 0, 0x7FFFFFFF, 3), load(binding, 0, -1, 0), load(binding, 0, 0, -1)}) {
        EXPECT_EQ(kept->Inst(), Instruction::Load);
        EXPECT_EQ(kept->SourcesCount(), 4);
    }
}

TEST_F(ConstantFoldingTest, BitfieldExtractFoldsAgreeWithTheOperationOverLengths) {
    // The fold must give what the operation gives at run time: every length from 0 to 32 takes
    // exactly that many bits.
    for (std::uint32_t length = 0; length <= 32; length++) {
        // The 1 is 64 bits wide so that length 32 works: (1 << 32) - 1 is 0xFFFFFFFF, whereas
        // shifting a 32-bit value by 32 is undefined. Length 0 gives an empty mask and so a result
        // of 0.
        std::uint64_t mask = (std::uint64_t{1} << length) - 1;
        std::uint32_t value = 0xDEADBEEFu;
        std::uint32_t offset = 3;
        std::uint32_t expectedU = static_cast<std::uint32_t>((value >> offset) & mask);
        EXPECT_EQ(ConstantFolding::BitfieldExtractU32(value, offset, length), expectedU) << length;
        std::uint32_t expectedS = expectedU;
        // The sign is the top bit of the field. Shifted by 3 the value ends in binary 101, so
        // length 3 gives 5 unsigned and 0xFFFFFFFD signed. Length 0 has no top bit and would make
        // the shift count wrap; length 32 leaves no bits above to fill.
        if (length != 0 && length < 32 && ((expectedU >> (length - 1)) & 1) != 0) {
            expectedS |= ~static_cast<std::uint32_t>(mask);
        }
        EXPECT_EQ(ConstantFolding::BitfieldExtractS32(value, offset, length), expectedS) << length;
    }
}

TEST_F(ConstantFoldingTest, HalfConversionIsExactForEveryHalfValue) {
    // The counter is wider than 16 bits on purpose of termination: a 16-bit one would wrap from
    // 0xFFFF to 0 and the loop would not end.
    for (std::uint32_t half = 0; half <= 0xFFFF; half++) {
        std::uint32_t bits = ConstantFolding::HalfToFloatBits(static_cast<std::uint16_t>(half));
        std::uint32_t exponent = (half >> 10) & 0x1F;
        std::uint32_t mantissa = half & 0x3FF;
        // A NaN has no numeric value to compare with, so its bits are checked instead. The
        // exponent and quiet bit must be set, and the payload must be kept with its own top bit
        // set: 0x7C01 yields 0x201.
        if (exponent == 0x1F && mantissa != 0) {
            EXPECT_EQ(bits & 0x7FC00000u, 0x7FC00000u) << half;
            EXPECT_EQ((bits >> 13) & 0x3FF, mantissa | 0x200) << half;
            continue;
        }
        // With exponent 0 the value is mantissa * 2^-24, with no implied leading bit. Otherwise
        // the implied bit 0x400 is added and the scale is 2^(exponent - 25): for 0x3C00 that is
        // 1024 * 2^-10 = 1. A double holds each of these exactly.
        double magnitude = exponent == 0x1F ? std::numeric_limits<double>::infinity()
                           : exponent == 0
                               ? std::ldexp(static_cast<double>(mantissa), -24)
                               : std::ldexp(static_cast<double>(mantissa | 0x400), static_cast<int>(exponent) - 25);
        // Negating the magnitude also gives the right zero, since 0x8000 becomes -0.0 with the
        // bits 0x80000000. The conversion to float does not round, because every finite half value
        // fits a float exactly.
        float expected = static_cast<float>((half & 0x8000) != 0 ? -magnitude : magnitude);
        EXPECT_EQ(bits, std::bit_cast<std::uint32_t>(expected)) << half;
    }
}

} // namespace
} // namespace OptimizerTest
