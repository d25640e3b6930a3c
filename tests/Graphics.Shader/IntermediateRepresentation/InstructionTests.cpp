#include "Graphics.Shader/IntermediateRepresentation/Instruction.h"
#include "Graphics.Shader/IntermediateRepresentation/InstructionEffect.h"
#include "Graphics.Shader/IntermediateRepresentation/InstructionExtensions.h"
#include "Graphics.Shader/IntermediateRepresentation/IoVariable.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandType.h"
#include "Graphics.Shader/IntermediateRepresentation/StorageKind.h"
#include "Graphics.Shader/IntermediateRepresentation/TextureFlags.h"

#include <gtest/gtest.h>

using namespace Shader::IR;

namespace {

TEST(InstructionTest, ValuesThatTablesDependOn) {
    EXPECT_EQ(static_cast<int>(Instruction::Absolute), 1);
    EXPECT_EQ(static_cast<int>(Instruction::Comment), 31);
    EXPECT_EQ(static_cast<int>(Instruction::Load), 74);
    EXPECT_EQ(static_cast<int>(Instruction::Return), 97);
    EXPECT_EQ(static_cast<int>(Instruction::VoteAny), 120);
    EXPECT_EQ(static_cast<int>(Instruction::Count), 123);
    EXPECT_EQ(static_cast<int>(Instruction::FP32), 0x10000);
    EXPECT_EQ(static_cast<int>(Instruction::FP64), 0x20000);
    EXPECT_EQ(static_cast<int>(Instruction::Mask), 0xFFFF);
    EXPECT_EQ(static_cast<int>(StorageKind::GlobalMemoryU16), 15);
    EXPECT_EQ(static_cast<int>(IoVariable::ViewportMask), 41);
    EXPECT_EQ(static_cast<int>(OperandType::Undefined), 6);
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
        SCOPED_TRACE(ToString(c.inst & Instruction::Mask));
        EXPECT_EQ(InstructionExtensions::IsAtomic(c.inst), c.atomic);
        EXPECT_EQ(InstructionExtensions::IsComparison(c.inst), c.comparison);
        EXPECT_EQ(InstructionExtensions::IsTextureQuery(c.inst), c.textureQuery);
        EXPECT_EQ(InstructionExtensions::IsImage(c.inst), c.image);
        EXPECT_EQ(InstructionExtensions::IsImageStore(c.inst), c.imageStore);
    }
}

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
    EXPECT_EQ(ToString(static_cast<InstructionEffect>(9)), "9");
}

TEST(InstructionTest, NameTablesGiveMemberNamesOrTheDecimalValue) {
    EXPECT_EQ(ToString(Instruction::FusedMultiplyAdd), "FusedMultiplyAdd");
    EXPECT_EQ(ToString(Instruction::FSIBegin), "FSIBegin");
    EXPECT_EQ(ToString(static_cast<Instruction>(0)), "0");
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
        EXPECT_FALSE(name.empty() || (name[0] >= '0' && name[0] <= '9')) << i;
    }
}

} // namespace
