/*
 * Pins down the table that gives each instruction its result and source types, and the similar
 * lookup for operands. Some tests walk the whole instruction enumeration, so a new instruction
 * without a row fails until it is listed as untyped. Others check chosen types, the instructions
 * whose sources all follow one rule, and the exact errors for misuse. A type comes from the
 * instruction's row, from the float flag joined to the instruction, or from a rule that ignores
 * both the flag and the source index.
 */
#include "StructuredIrTestSupport.h"

#include "Graphics.Shader/StructuredIr/AstOperand.h"
#include "Graphics.Shader/StructuredIr/InstructionInfo.h"
#include "Graphics.Shader/StructuredIr/OperandInfo.h"

#include <set>

using namespace Shader::StructuredIr;
using Shader::IR::Instruction;
using Shader::IR::OperandType;
using Shader::Translation::AggregateType;
using StructuredIrTests::FailureOf;

namespace {

// These are flags to be joined to an instruction with |, not operations in their own right.
constexpr Instruction FP32 = Instruction::FP32;
constexpr Instruction FP64 = Instruction::FP64;

// Both sets are compared for equality, so they are exact: an instruction that gains a row must
// leave the first set, and one that gains a source list must leave the second.
TEST(InstructionInfoTest, EveryInstructionHasARowOrIsOneOfTheUntypedOnes) {
    const std::set<Instruction> untyped = {
        Instruction::Barrier,      Instruction::Branch,
        Instruction::Comment,      Instruction::Copy,
        Instruction::Discard,      Instruction::EmitVertex,
        Instruction::EndPrimitive, Instruction::FSIBegin,
        Instruction::FSIEnd,       Instruction::GroupMemoryBarrier,
        Instruction::LoopBreak,    Instruction::LoopContinue,
        Instruction::MarkLabel,    Instruction::MemoryBarrier,
    };
    // Instructions whose row has a destination type but no source list.
    const std::set<Instruction> noSources = {
        Instruction::Call, Instruction::ImageLoad, Instruction::ImageStore, Instruction::ImageAtomic,
        Instruction::Load, Instruction::Lod,       Instruction::Store,      Instruction::TextureSample};

    // Starts at 1 because value 0 is checked separately below, and stops before Count, which is
    // the number of entries and not an instruction.
    for (std::int32_t value = 1; value < static_cast<std::int32_t>(Instruction::Count); value++) {
        Instruction inst = static_cast<Instruction>(value);
        // A row counts as filled if it has a result type or at least one source, as an empty entry
        // has the Invalid type and no sources.
        const InstructionInfo::InstInfo& info = InstructionInfo::GetInfo(inst);
        // Call's row (result by flag, no sources) holds the same values as an empty one.
        bool hasRow = info.DestType != AggregateType::Invalid || info.SrcCount != 0 || inst == Instruction::Call;
        EXPECT_EQ(hasRow, !untyped.contains(inst)) << Shader::IR::ToString(inst);
        EXPECT_EQ(info.SrcCount == 0, untyped.contains(inst) || noSources.contains(inst)) << Shader::IR::ToString(inst);
    }
    // Value 0 is a valid index with an empty entry, while Count is one past the end and must throw
    // instead of reading beyond the table.
    EXPECT_EQ(InstructionInfo::GetInfo(static_cast<Instruction>(0)).SrcCount, 0);
    EXPECT_EQ(FailureOf([] { InstructionInfo::GetInfo(Instruction::Count); }),
              "IndexOutOfRangeException: Index was outside the bounds of the array.");
}

// The same instruction can give different types: Add yields S32 without a flag, FP32 or FP64 with
// one. Fixed types win over the flag, so CompareLess|FP32 still yields Bool, and the first source
// of ConditionalSelect|FP32 is Bool while the second is FP32.
TEST(InstructionInfoTest, TypesComeFromTheRowOrTheFloatFlag) {
    struct Case {
        AggregateType Actual;
        AggregateType Expected;
        const char* What;
    };
    // The lookups run while this array is being built, so one that throws ends the test before any
    // row is compared. The last field names the row in a failure message.
    const Case cases[] = {
        {InstructionInfo::GetDestVarType(Instruction::Add | FP32), AggregateType::FP32, "Add|FP32"},
        {InstructionInfo::GetDestVarType(Instruction::Add | FP64), AggregateType::FP64, "Add|FP64"},
        {InstructionInfo::GetDestVarType(Instruction::Add), AggregateType::S32, "Add"},
        {InstructionInfo::GetDestVarType(Instruction::CompareLess | FP32), AggregateType::Bool, "CompareLess"},
        {InstructionInfo::GetDestVarType(Instruction::UnpackDouble2x32), AggregateType::U32, "UnpackDouble2x32"},
        {InstructionInfo::GetDestVarType(Instruction::Call), AggregateType::S32, "Call"},
        {InstructionInfo::GetSrcVarType(Instruction::ConditionalSelect | FP32, 0), AggregateType::Bool, "CondSel 0"},
        {InstructionInfo::GetSrcVarType(Instruction::ConditionalSelect | FP32, 1), AggregateType::FP32, "CondSel 1"},
        {InstructionInfo::GetSrcVarType(Instruction::ShiftRightU32, 0), AggregateType::U32, "ShiftRightU32 0"},
        {InstructionInfo::GetSrcVarType(Instruction::ShiftRightU32, 1), AggregateType::S32, "ShiftRightU32 1"},
        {InstructionInfo::GetSrcVarType(Instruction::TextureSample, 7), AggregateType::FP32, "TextureSample"},
        {InstructionInfo::GetSrcVarType(Instruction::ImageStore, 2), AggregateType::FP32, "ImageStore"},
        {InstructionInfo::GetSrcVarType(Instruction::Load, 3), AggregateType::S32, "Load"},
        {InstructionInfo::GetSrcVarType(Instruction::Call, 9), AggregateType::S32, "Call"},
        {InstructionInfo::GetSrcVarType(Instruction::AtomicCompareAndSwap, 3), AggregateType::S32, "CAS 3"},
        {InstructionInfo::GetSrcVarType(Instruction::AtomicMaxU32, 2), AggregateType::S32, "AtomicMaxU32 2"},
        {InstructionInfo::GetSrcVarType(Instruction::VectorExtract, 0), AggregateType::Vector4, "VectorExtract 0"},
        {InstructionInfo::GetSrcVarType(Instruction::Shuffle, 1), AggregateType::U32, "Shuffle 1"},
        {InstructionInfo::GetSrcVarType(Instruction::Ballot, 0), AggregateType::Bool, "Ballot"},
        // The widest row: the input's three address sources, then the offset's x and y.
        {InstructionInfo::GetSrcVarType(Instruction::InterpolateAtOffset, 2), AggregateType::S32, "AtOffset 2"},
        {InstructionInfo::GetSrcVarType(Instruction::InterpolateAtOffset, 3), AggregateType::FP32, "AtOffset x"},
        {InstructionInfo::GetSrcVarType(Instruction::InterpolateAtOffset, 4), AggregateType::FP32, "AtOffset y"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.Actual, c.Expected) << c.What;
    }
}

// Sorts all instructions into three groups by asking for a source far beyond any row: always FP32,
// always S32, or an exception.
TEST(InstructionInfoTest, OnlyMemoryCallAndTextureOperationsTypeEverySourceByOneRule) {
    const std::set<Instruction> everyFP32 = {Instruction::ImageLoad, Instruction::ImageStore, Instruction::ImageAtomic,
                                             Instruction::Lod, Instruction::TextureSample};
    // Not const, because the loop below adds the atomic operations. It takes the whole range from
    // AtomicAdd to AtomicXor, so an enumerator placed between them is expected to follow the S32
    // rule as well.
    std::set<Instruction> everyS32 = {Instruction::Call, Instruction::Load, Instruction::Store};
    for (std::int32_t value = static_cast<std::int32_t>(Instruction::AtomicAdd);
         value <= static_cast<std::int32_t>(Instruction::AtomicXor); value++) {
        everyS32.insert(static_cast<Instruction>(value));
    }
    // Past the widest row, only a rule gives a type.
    constexpr std::int32_t farSource = 9;
    // The FP64 flag is joined on purpose: the expected answers are FP32 and S32, which shows that
    // the rule is applied before the flag is looked at. Instructions outside both sets have only
    // their row, and index 9 lies past its end.
    for (std::int32_t value = 1; value < static_cast<std::int32_t>(Instruction::Count); value++) {
        Instruction inst = static_cast<Instruction>(value);
        if (everyFP32.contains(inst)) {
            EXPECT_EQ(InstructionInfo::GetSrcVarType(inst | FP64, farSource), AggregateType::FP32)
                << Shader::IR::ToString(inst);
        } else if (everyS32.contains(inst)) {
            EXPECT_EQ(InstructionInfo::GetSrcVarType(inst | FP64, farSource), AggregateType::S32)
                << Shader::IR::ToString(inst);
        } else {
            EXPECT_EQ(FailureOf([&] { InstructionInfo::GetSrcVarType(inst | FP64, farSource); }),
                      "IndexOutOfRangeException: Index was outside the bounds of the array.")
                << Shader::IR::ToString(inst);
        }
    }
}

// Asking for a result that does not exist is an argument error that names the instruction, while a
// source index beyond the row is a range error. Add has sources 0 and 1, so 2 fails;
// InterpolateAtOffset has 0 to 4, so 5 fails; Copy has no source list, so even 0 fails.
TEST(InstructionInfoTest, MisuseFailsWithTheDocumentedErrors) {
    EXPECT_EQ(FailureOf([] { InstructionInfo::GetDestVarType(Instruction::Store); }),
              "ArgumentException: Invalid operand for instruction \"Store\".");
    EXPECT_EQ(FailureOf([] { InstructionInfo::GetDestVarType(Instruction::BranchIfTrue); }),
              "ArgumentException: Invalid operand for instruction \"BranchIfTrue\".");
    EXPECT_EQ(FailureOf([] { InstructionInfo::GetSrcVarType(Instruction::Add, 2); }),
              "IndexOutOfRangeException: Index was outside the bounds of the array.");
    EXPECT_EQ(FailureOf([] { InstructionInfo::GetSrcVarType(Instruction::Copy, 0); }),
              "IndexOutOfRangeException: Index was outside the bounds of the array.");
    EXPECT_EQ(FailureOf([] { InstructionInfo::GetSrcVarType(Instruction::InterpolateAtOffset, 5); }),
              "IndexOutOfRangeException: Index was outside the bounds of the array.");
}

// The source count in the table does not settle this question: Copy, Load and TextureSample all
// list no sources, yet only Copy counts as unary. The flagged Floor shows that a float flag does
// not hide the instruction.
TEST(InstructionInfoTest, UnaryInstructions) {
    EXPECT_TRUE(InstructionInfo::IsUnary(Instruction::Copy));
    EXPECT_TRUE(InstructionInfo::IsUnary(Instruction::Floor | FP32));
    EXPECT_TRUE(InstructionInfo::IsUnary(Instruction::LogicalNot));
    EXPECT_FALSE(InstructionInfo::IsUnary(Instruction::Ceiling | FP32));
    EXPECT_FALSE(InstructionInfo::IsUnary(Instruction::TextureSample));
    EXPECT_FALSE(InstructionInfo::IsUnary(Instruction::Add));
    EXPECT_FALSE(InstructionInfo::IsUnary(Instruction::Load));
}

// There are two ways to ask: with an operand, or with just its kind. A local carries its own type,
// FP64 here, so it can be answered only from the operand, and the kind LocalVariable alone is
// refused. Constants, arguments and undefined values come out as S32.
TEST(InstructionInfoTest, OperandTypes) {
    Common::Arena arena;
    // Must be active before the operands below are created, since they are allocated from the
    // arena.
    Shader::IR::IrArena::Scope scope(arena);

    EXPECT_EQ(OperandInfo::GetVarType(*AstOperand::Constant(0x3F800000)), AggregateType::S32);
    EXPECT_EQ(OperandInfo::GetVarType(*AstOperand::Local(AggregateType::FP64)), AggregateType::FP64);
    EXPECT_EQ(OperandInfo::GetVarType(OperandType::Argument), AggregateType::S32);
    EXPECT_EQ(OperandInfo::GetVarType(OperandType::Undefined), AggregateType::S32);
    EXPECT_EQ(FailureOf([] { OperandInfo::GetVarType(OperandType::ConstantBuffer); }),
              "ArgumentException: Invalid operand type \"ConstantBuffer\".");
    EXPECT_EQ(FailureOf([] { OperandInfo::GetVarType(OperandType::LocalVariable); }),
              "ArgumentException: Invalid operand type \"LocalVariable\".");
}

} // namespace
