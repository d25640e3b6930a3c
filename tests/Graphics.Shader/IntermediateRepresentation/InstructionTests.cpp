/*
 * Pins down the numbering of the instruction set and the questions asked about an instruction:
 * which group it belongs to, what effect it has, whether it must be kept when its value is unused,
 * and what it is called. An instruction value is an opcode in the low 16 bits with an optional
 * type flag above them, and the tests separate the questions that ignore the flag from those that
 * compare the whole value. Small tables of chosen cases stand beside loops over the full opcode
 * range, so a new opcode has to be placed in the sets here as well.
 */
#include "Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Graphics.Shader/IntermediateRepresentation/Instruction.h"
#include "Graphics.Shader/IntermediateRepresentation/InstructionEffect.h"
#include "Graphics.Shader/IntermediateRepresentation/InstructionExtensions.h"
#include "Graphics.Shader/IntermediateRepresentation/IoVariable.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandType.h"
#include "Graphics.Shader/IntermediateRepresentation/StorageKind.h"
#include "Graphics.Shader/IntermediateRepresentation/TextureFlags.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <set>

using namespace Shader::IR;

namespace {

// A new enum member in the middle shifts all those after it, and these samples, spread over the
// range, show that. Count is one past the last opcode, 130, which is what lets the loops below
// stop at it. The type flags start at 0x10000, just above Mask, so that flag and opcode can be
// combined with an or and taken apart again.
TEST(InstructionTest, ValuesThatTablesDependOn) {
    EXPECT_EQ(static_cast<int>(Instruction::Absolute), 1);
    EXPECT_EQ(static_cast<int>(Instruction::Comment), 31);
    EXPECT_EQ(static_cast<int>(Instruction::Load), 74);
    EXPECT_EQ(static_cast<int>(Instruction::Return), 97);
    EXPECT_EQ(static_cast<int>(Instruction::VoteAny), 120);
    EXPECT_EQ(static_cast<int>(Instruction::ConvertU64ToFP64), 130);
    EXPECT_EQ(static_cast<int>(Instruction::Count), 131);
    EXPECT_EQ(static_cast<int>(Instruction::FP32), 0x10000);
    EXPECT_EQ(static_cast<int>(Instruction::FP64), 0x20000);
    EXPECT_EQ(static_cast<int>(Instruction::Mask), 0xFFFF);
    EXPECT_EQ(static_cast<int>(StorageKind::GlobalMemoryU16), 15);
    EXPECT_EQ(static_cast<int>(IoVariable::ViewportMask), 41);
    EXPECT_EQ(static_cast<int>(OperandType::Undefined), 6);
    // The atomic kind is a number within the four bits of AtomicMask, not a flag of its own:
    // 0x90000 is kind 9.
    EXPECT_EQ(static_cast<int>(TextureFlags::CAS), 0x90000);
    EXPECT_EQ(static_cast<int>(TextureFlags::AtomicMask), 0xF0000);
}

TEST(InstructionTest, ExtensionTestsMaskTheTypeFlags) {
    struct Case {
        Instruction inst;
        bool atomic, comparison, textureQuery, image, imageStore;
    };
    const Case cases[] = {
        {Instruction::AtomicAdd, true, false, false, false, false},
        {Instruction::AtomicXor, true, false, false, false, false},
        {Instruction::Ballot, false, false, false, false, false},
        {Instruction::CompareEqual | Instruction::FP32, false, true, false, false, false},
        {Instruction::CompareNotEqual | Instruction::FP64, false, true, false, false, false},
        {Instruction::ConditionalSelect, false, false, false, false, false},
        {Instruction::Lod | Instruction::FP32, false, false, true, false, false},
        {Instruction::TextureQuerySamples, false, false, true, false, false},
        {Instruction::TextureQuerySize, false, false, true, false, false},
        {Instruction::TextureSample, false, false, false, false, false},
        {Instruction::ImageLoad, false, false, false, true, false},
        {Instruction::ImageStore, false, false, false, true, true},
        {Instruction::ImageAtomic, false, false, false, true, true},
    };
    for (const Case& c : cases) {
        // The flag is masked off for the trace because a flagged value has no name and would print
        // as a number.
        SCOPED_TRACE(ToString(c.inst & Instruction::Mask));
        EXPECT_EQ(InstructionExtensions::IsAtomic(c.inst), c.atomic);
        EXPECT_EQ(InstructionExtensions::IsComparison(c.inst), c.comparison);
        EXPECT_EQ(InstructionExtensions::IsTextureQuery(c.inst), c.textureQuery);
        EXPECT_EQ(InstructionExtensions::IsImage(c.inst), c.image);
        EXPECT_EQ(InstructionExtensions::IsImageStore(c.inst), c.imageStore);
    }
}

// Every opcode against the sets the tests name, so a row that lands in the wrong group shows.
TEST(InstructionTest, ExtensionTestsOverEveryOpcode) {
    using I = Instruction;
    // The sets hold bare opcodes. The loop looks up the bare opcode but passes flagged forms as
    // well, so a test that forgot to mask the flag would fail here.
    const std::set<I> atomics = {I::AtomicAdd,    I::AtomicAnd,    I::AtomicCompareAndSwap, I::AtomicMinS32,
                                 I::AtomicMinU32, I::AtomicMaxS32, I::AtomicMaxU32,         I::AtomicOr,
                                 I::AtomicSwap,   I::AtomicXor};
    const std::set<I> comparisons = {
        I::CompareEqual,      I::CompareGreater, I::CompareGreaterOrEqual, I::CompareGreaterOrEqualU32,
        I::CompareGreaterU32, I::CompareLess,    I::CompareLessOrEqual,    I::CompareLessOrEqualU32,
        I::CompareLessU32,    I::CompareNotEqual};
    const std::set<I> textureQueries = {I::Lod, I::TextureQuerySamples, I::TextureQuerySize};
    const std::set<I> images = {I::ImageLoad, I::ImageStore, I::ImageAtomic};
    // An image atomic writes its image, so it counts as a store too; ImageLoad is the one image
    // operation left out.
    const std::set<I> imageWrites = {I::ImageStore, I::ImageAtomic};
    // These sets overlap on purpose. The block ends are the three branches plus the two exits; the
    // unconditional ends leave out the two conditional branches, which can fall through. The
    // structured ends have no branches and take LoopBreak and LoopContinue instead, which in turn
    // do not end a basic block.
    const std::set<I> blockEnds = {I::Branch, I::BranchIfFalse, I::BranchIfTrue, I::Discard, I::Return};
    const std::set<I> branches = {I::Branch, I::BranchIfFalse, I::BranchIfTrue};
    const std::set<I> unconditionalEnds = {I::Branch, I::Discard, I::Return};
    const std::set<I> exits = {I::Discard, I::Return};
    const std::set<I> structuredEnds = {I::Discard, I::LoopBreak, I::LoopContinue, I::Return};

    // Starts at 1 because 0 is not an opcode; it is tried separately below, together with Count
    // and Mask.
    for (int value = 1; value < static_cast<int>(I::Count); value++) {
        auto inst = static_cast<I>(value);
        SCOPED_TRACE(ToString(inst));
        for (I flagged : {inst, inst | I::FP32, inst | I::FP64}) {
            EXPECT_EQ(InstructionExtensions::IsAtomic(flagged), atomics.contains(inst));
            EXPECT_EQ(InstructionExtensions::IsComparison(flagged), comparisons.contains(inst));
            EXPECT_EQ(InstructionExtensions::IsTextureQuery(flagged), textureQueries.contains(inst));
            EXPECT_EQ(InstructionExtensions::IsImage(flagged), images.contains(inst));
            EXPECT_EQ(InstructionExtensions::IsImageStore(flagged), imageWrites.contains(inst));
        }
        // The block's end is recognised by the whole value: a flagged value is no jump.
        EXPECT_EQ(BasicBlock::IsControlFlowInst(inst), blockEnds.contains(inst));
        EXPECT_FALSE(BasicBlock::IsControlFlowInst(inst | I::FP32));
        EXPECT_EQ(InstructionExtensions::IsBranch(inst), branches.contains(inst));
        EXPECT_EQ(InstructionExtensions::EndsUnconditionally(inst), unconditionalEnds.contains(inst));
        EXPECT_EQ(InstructionExtensions::IsExit(inst), exits.contains(inst));
        EXPECT_EQ(InstructionExtensions::EndsStructuredBlock(inst), structuredEnds.contains(inst));
        // The tests for branches and ends compare the whole value, unlike the group tests above,
        // which mask the flag.
        EXPECT_FALSE(InstructionExtensions::EndsStructuredBlock(inst | I::FP32));
        EXPECT_FALSE(InstructionExtensions::IsBranch(inst | I::FP32) ||
                     InstructionExtensions::EndsUnconditionally(inst | I::FP64));
    }
    // None of these is an opcode: 0 lies before the first, Count just past the last and Mask is
    // the largest value that 16 bits hold. The questions must answer false for them, so a lookup
    // by opcode needs a bound at both ends.
    for (I outside : {static_cast<I>(0), I::Count, I::Mask}) {
        EXPECT_FALSE(InstructionExtensions::IsAtomic(outside) || InstructionExtensions::IsComparison(outside) ||
                     InstructionExtensions::IsTextureQuery(outside) || InstructionExtensions::IsImage(outside) ||
                     BasicBlock::IsControlFlowInst(outside) || InstructionExtensions::IsBranch(outside));
    }
}

// The effect is judged from the opcode alone, without the storage kind, so Load counts as a memory
// read whatever it loads from. An operation has just one effect: TextureSample and Lod are classed
// under Derivative, and Call under WritesMemory.
TEST(InstructionTest, EffectsSayWhatMayNotMoveOrGo) {
    using E = InstructionEffect;
    struct Case {
        Instruction inst;
        InstructionEffect effect;
    };
    const Case cases[] = {
        {Instruction::Add | Instruction::FP32, E::Pure},
        {Instruction::Copy, E::Pure},
        {Instruction::TextureQuerySize, E::Pure},
        {Instruction::Load, E::ReadsMemory},
        {Instruction::ImageLoad, E::ReadsMemory},
        {Instruction::InterpolateAtOffset, E::ReadsMemory},
        {Instruction::Store, E::WritesMemory},
        {Instruction::AtomicCompareAndSwap, E::WritesMemory},
        {Instruction::ImageAtomic, E::WritesMemory},
        {Instruction::Call, E::WritesMemory},
        {Instruction::EndPrimitive, E::WritesMemory},
        {Instruction::Barrier, E::Barrier},
        {Instruction::FSIEnd, E::Barrier},
        {Instruction::BranchIfTrue, E::Control},
        {Instruction::Discard, E::Control},
        {Instruction::Return, E::Control},
        {Instruction::Ballot, E::Subgroup},
        {Instruction::ShuffleXor, E::Subgroup},
        {Instruction::SwizzleAdd, E::Subgroup},
        {Instruction::Ddy | Instruction::FP32, E::Derivative},
        {Instruction::Lod, E::Derivative},
        {Instruction::TextureSample, E::Derivative},
        // No opcode has these values: nothing can generate them.
        {static_cast<Instruction>(0), E::Pure},
        {Instruction::Count, E::Pure},
        {Instruction::Mask, E::Pure},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetEffect(c.inst), c.effect) << ToString(c.inst & Instruction::Mask);
    }
    EXPECT_EQ(ToString(InstructionEffect::WritesMemory), "WritesMemory");
    // A number without a member name prints as its decimal value, as in the other name tables.
    EXPECT_EQ(ToString(static_cast<InstructionEffect>(9)), "9");
}

// Only operations that give a value and write memory on the way must outlive an unused value;
// every other opcode, with or without a type flag, is free to go once nothing reads it. Both
// optimizers ask this one question.
TEST(InstructionTest, WritesBesidesItsValueOverEveryOpcode) {
    // The ten atomics on memory, Call and ImageAtomic. Store and EndPrimitive have the effect
    // WritesMemory too, yet are expected to answer false, so this question cannot be replaced by a
    // test of the effect.
    const Instruction kept[] = {
        Instruction::AtomicAdd,    Instruction::AtomicAnd,    Instruction::AtomicCompareAndSwap,
        Instruction::AtomicMinS32, Instruction::AtomicMinU32, Instruction::AtomicMaxS32,
        Instruction::AtomicMaxU32, Instruction::AtomicOr,     Instruction::AtomicSwap,
        Instruction::AtomicXor,    Instruction::Call,         Instruction::ImageAtomic,
    };
    for (int value = 1; value < static_cast<int>(Instruction::Count); value++) {
        auto inst = static_cast<Instruction>(value);
        bool expected = std::find(std::begin(kept), std::end(kept), inst) != std::end(kept);
        // The expected answer comes from the bare opcode and has to hold for the flagged forms as
        // well.
        for (Instruction flagged : {inst, inst | Instruction::FP32, inst | Instruction::FP64}) {
            EXPECT_EQ(WritesBesidesItsValue(flagged), expected) << ToString(inst);
        }
    }
}

TEST(InstructionTest, NameTablesGiveMemberNamesOrTheDecimalValue) {
    EXPECT_EQ(ToString(Instruction::FusedMultiplyAdd), "FusedMultiplyAdd");
    EXPECT_EQ(ToString(Instruction::FSIBegin), "FSIBegin");
    EXPECT_EQ(ToString(static_cast<Instruction>(0)), "0");
    // Names are looked up by the whole value, so the flag turns the result into a number: Add is 2
    // and FP32 is 65536, which makes 65538.
    EXPECT_EQ(ToString(Instruction::Add | Instruction::FP32), "65538");
    EXPECT_EQ(ToString(StorageKind::SharedMemory16), "SharedMemory16");
    EXPECT_EQ(ToString(IoVariable::FragmentOutputColor), "FragmentOutputColor");
    EXPECT_EQ(ToString(static_cast<IoVariable>(45)), "45");
    EXPECT_EQ(ToString(OperandType::LocalVariable), "LocalVariable");
    EXPECT_EQ(ToString(TextureFlags::None), "None"); // shared with the atomic kind Add
    EXPECT_EQ(ToString(TextureFlags::Swap), "Swap");

    // Every opcode has its own name.
    for (int i = 1; i < static_cast<int>(Instruction::Count); i++) {
        std::string name = ToString(static_cast<Instruction>(i));
        // A leading digit means that the decimal fallback was used, so an opcode without a row in
        // the name table is caught here.
        EXPECT_FALSE(name.empty() || (name[0] >= '0' && name[0] <= '9')) << i;
    }
}

} // namespace
