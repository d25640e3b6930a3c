#include "Graphics.Shader/CodeGen/Spirv/CodeGenContext.h"
#include "Graphics.Shader/CodeGen/Spirv/Instructions.h"

#include "Common/Exception.h"
#include "Graphics.Shader/IntermediateRepresentation/Instruction.h"
#include "Graphics.Shader/StructuredIr/AstOperation.h"

#include <array>
#include <cstddef>

namespace Shader::CodeGen::Spirv {

namespace {

constexpr std::size_t TableSize = static_cast<std::size_t>(IR::Instruction::Count);

using GeneratorTable = std::array<Instructions::Generator, TableSize>;

// Control flow (Branch, BranchIfFalse, BranchIfTrue, MarkLabel) is carried by the structured
// blocks and copies by assignments, so those entries stay empty.
GeneratorTable BuildTable() {
    GeneratorTable table{};
    table[static_cast<std::size_t>(IR::Instruction::Absolute)] = &Instructions::GenerateAbsolute;
    table[static_cast<std::size_t>(IR::Instruction::Add)] = &Instructions::GenerateAdd;
    table[static_cast<std::size_t>(IR::Instruction::AtomicAdd)] = &Instructions::GenerateAtomicAdd;
    table[static_cast<std::size_t>(IR::Instruction::AtomicAnd)] = &Instructions::GenerateAtomicAnd;
    table[static_cast<std::size_t>(IR::Instruction::AtomicCompareAndSwap)] =
        &Instructions::GenerateAtomicCompareAndSwap;
    table[static_cast<std::size_t>(IR::Instruction::AtomicMinS32)] = &Instructions::GenerateAtomicMinS32;
    table[static_cast<std::size_t>(IR::Instruction::AtomicMinU32)] = &Instructions::GenerateAtomicMinU32;
    table[static_cast<std::size_t>(IR::Instruction::AtomicMaxS32)] = &Instructions::GenerateAtomicMaxS32;
    table[static_cast<std::size_t>(IR::Instruction::AtomicMaxU32)] = &Instructions::GenerateAtomicMaxU32;
    table[static_cast<std::size_t>(IR::Instruction::AtomicOr)] = &Instructions::GenerateAtomicOr;
    table[static_cast<std::size_t>(IR::Instruction::AtomicSwap)] = &Instructions::GenerateAtomicSwap;
    table[static_cast<std::size_t>(IR::Instruction::AtomicXor)] = &Instructions::GenerateAtomicXor;
    table[static_cast<std::size_t>(IR::Instruction::Ballot)] = &Instructions::GenerateBallot;
    table[static_cast<std::size_t>(IR::Instruction::Barrier)] = &Instructions::GenerateBarrier;
    table[static_cast<std::size_t>(IR::Instruction::BitCount)] = &Instructions::GenerateBitCount;
    table[static_cast<std::size_t>(IR::Instruction::BitfieldExtractS32)] = &Instructions::GenerateBitfieldExtractS32;
    table[static_cast<std::size_t>(IR::Instruction::BitfieldExtractU32)] = &Instructions::GenerateBitfieldExtractU32;
    table[static_cast<std::size_t>(IR::Instruction::BitfieldInsert)] = &Instructions::GenerateBitfieldInsert;
    table[static_cast<std::size_t>(IR::Instruction::BitfieldReverse)] = &Instructions::GenerateBitfieldReverse;
    table[static_cast<std::size_t>(IR::Instruction::BitwiseAnd)] = &Instructions::GenerateBitwiseAnd;
    table[static_cast<std::size_t>(IR::Instruction::BitwiseExclusiveOr)] = &Instructions::GenerateBitwiseExclusiveOr;
    table[static_cast<std::size_t>(IR::Instruction::BitwiseNot)] = &Instructions::GenerateBitwiseNot;
    table[static_cast<std::size_t>(IR::Instruction::BitwiseOr)] = &Instructions::GenerateBitwiseOr;
    table[static_cast<std::size_t>(IR::Instruction::Call)] = &Instructions::GenerateCall;
    table[static_cast<std::size_t>(IR::Instruction::Ceiling)] = &Instructions::GenerateCeiling;
    table[static_cast<std::size_t>(IR::Instruction::Clamp)] = &Instructions::GenerateClamp;
    table[static_cast<std::size_t>(IR::Instruction::ClampU32)] = &Instructions::GenerateClampU32;
    table[static_cast<std::size_t>(IR::Instruction::Comment)] = &Instructions::GenerateComment;
    table[static_cast<std::size_t>(IR::Instruction::CompareEqual)] = &Instructions::GenerateCompareEqual;
    table[static_cast<std::size_t>(IR::Instruction::CompareGreater)] = &Instructions::GenerateCompareGreater;
    table[static_cast<std::size_t>(IR::Instruction::CompareGreaterOrEqual)] =
        &Instructions::GenerateCompareGreaterOrEqual;
    table[static_cast<std::size_t>(IR::Instruction::CompareGreaterOrEqualU32)] =
        &Instructions::GenerateCompareGreaterOrEqualU32;
    table[static_cast<std::size_t>(IR::Instruction::CompareGreaterU32)] = &Instructions::GenerateCompareGreaterU32;
    table[static_cast<std::size_t>(IR::Instruction::CompareLess)] = &Instructions::GenerateCompareLess;
    table[static_cast<std::size_t>(IR::Instruction::CompareLessOrEqual)] = &Instructions::GenerateCompareLessOrEqual;
    table[static_cast<std::size_t>(IR::Instruction::CompareLessOrEqualU32)] =
        &Instructions::GenerateCompareLessOrEqualU32;
    table[static_cast<std::size_t>(IR::Instruction::CompareLessU32)] = &Instructions::GenerateCompareLessU32;
    table[static_cast<std::size_t>(IR::Instruction::CompareNotEqual)] = &Instructions::GenerateCompareNotEqual;
    table[static_cast<std::size_t>(IR::Instruction::ConditionalSelect)] = &Instructions::GenerateConditionalSelect;
    table[static_cast<std::size_t>(IR::Instruction::ConvertFP32ToFP64)] = &Instructions::GenerateConvertFP32ToFP64;
    table[static_cast<std::size_t>(IR::Instruction::ConvertFP64ToFP32)] = &Instructions::GenerateConvertFP64ToFP32;
    table[static_cast<std::size_t>(IR::Instruction::ConvertFP32ToS32)] = &Instructions::GenerateConvertFP32ToS32;
    table[static_cast<std::size_t>(IR::Instruction::ConvertFP32ToU32)] = &Instructions::GenerateConvertFP32ToU32;
    table[static_cast<std::size_t>(IR::Instruction::ConvertFP64ToS32)] = &Instructions::GenerateConvertFP64ToS32;
    table[static_cast<std::size_t>(IR::Instruction::ConvertFP64ToU32)] = &Instructions::GenerateConvertFP64ToU32;
    table[static_cast<std::size_t>(IR::Instruction::ConvertS32ToFP32)] = &Instructions::GenerateConvertS32ToFP32;
    table[static_cast<std::size_t>(IR::Instruction::ConvertS32ToFP64)] = &Instructions::GenerateConvertS32ToFP64;
    table[static_cast<std::size_t>(IR::Instruction::ConvertU32ToFP32)] = &Instructions::GenerateConvertU32ToFP32;
    table[static_cast<std::size_t>(IR::Instruction::ConvertU32ToFP64)] = &Instructions::GenerateConvertU32ToFP64;
    table[static_cast<std::size_t>(IR::Instruction::Cosine)] = &Instructions::GenerateCosine;
    table[static_cast<std::size_t>(IR::Instruction::Ddx)] = &Instructions::GenerateDdx;
    table[static_cast<std::size_t>(IR::Instruction::Ddy)] = &Instructions::GenerateDdy;
    table[static_cast<std::size_t>(IR::Instruction::Discard)] = &Instructions::GenerateDiscard;
    table[static_cast<std::size_t>(IR::Instruction::Divide)] = &Instructions::GenerateDivide;
    table[static_cast<std::size_t>(IR::Instruction::EmitVertex)] = &Instructions::GenerateEmitVertex;
    table[static_cast<std::size_t>(IR::Instruction::EndPrimitive)] = &Instructions::GenerateEndPrimitive;
    table[static_cast<std::size_t>(IR::Instruction::ExponentB2)] = &Instructions::GenerateExponentB2;
    table[static_cast<std::size_t>(IR::Instruction::FSIBegin)] = &Instructions::GenerateFSIBegin;
    table[static_cast<std::size_t>(IR::Instruction::FSIEnd)] = &Instructions::GenerateFSIEnd;
    table[static_cast<std::size_t>(IR::Instruction::FindLSB)] = &Instructions::GenerateFindLSB;
    table[static_cast<std::size_t>(IR::Instruction::FindMSBS32)] = &Instructions::GenerateFindMSBS32;
    table[static_cast<std::size_t>(IR::Instruction::FindMSBU32)] = &Instructions::GenerateFindMSBU32;
    table[static_cast<std::size_t>(IR::Instruction::Floor)] = &Instructions::GenerateFloor;
    table[static_cast<std::size_t>(IR::Instruction::FusedMultiplyAdd)] = &Instructions::GenerateFusedMultiplyAdd;
    table[static_cast<std::size_t>(IR::Instruction::GroupMemoryBarrier)] = &Instructions::GenerateGroupMemoryBarrier;
    table[static_cast<std::size_t>(IR::Instruction::ImageLoad)] = &Instructions::GenerateImageLoad;
    table[static_cast<std::size_t>(IR::Instruction::ImageStore)] = &Instructions::GenerateImageStore;
    table[static_cast<std::size_t>(IR::Instruction::ImageAtomic)] = &Instructions::GenerateImageAtomic;
    table[static_cast<std::size_t>(IR::Instruction::IsNan)] = &Instructions::GenerateIsNan;
    table[static_cast<std::size_t>(IR::Instruction::Load)] = &Instructions::GenerateLoad;
    table[static_cast<std::size_t>(IR::Instruction::Lod)] = &Instructions::GenerateLod;
    table[static_cast<std::size_t>(IR::Instruction::LogarithmB2)] = &Instructions::GenerateLogarithmB2;
    table[static_cast<std::size_t>(IR::Instruction::LogicalAnd)] = &Instructions::GenerateLogicalAnd;
    table[static_cast<std::size_t>(IR::Instruction::LogicalExclusiveOr)] = &Instructions::GenerateLogicalExclusiveOr;
    table[static_cast<std::size_t>(IR::Instruction::LogicalNot)] = &Instructions::GenerateLogicalNot;
    table[static_cast<std::size_t>(IR::Instruction::LogicalOr)] = &Instructions::GenerateLogicalOr;
    table[static_cast<std::size_t>(IR::Instruction::LoopBreak)] = &Instructions::GenerateLoopBreak;
    table[static_cast<std::size_t>(IR::Instruction::LoopContinue)] = &Instructions::GenerateLoopContinue;
    table[static_cast<std::size_t>(IR::Instruction::Maximum)] = &Instructions::GenerateMaximum;
    table[static_cast<std::size_t>(IR::Instruction::MaximumU32)] = &Instructions::GenerateMaximumU32;
    table[static_cast<std::size_t>(IR::Instruction::MemoryBarrier)] = &Instructions::GenerateMemoryBarrier;
    table[static_cast<std::size_t>(IR::Instruction::Minimum)] = &Instructions::GenerateMinimum;
    table[static_cast<std::size_t>(IR::Instruction::MinimumU32)] = &Instructions::GenerateMinimumU32;
    table[static_cast<std::size_t>(IR::Instruction::Modulo)] = &Instructions::GenerateModulo;
    table[static_cast<std::size_t>(IR::Instruction::Multiply)] = &Instructions::GenerateMultiply;
    table[static_cast<std::size_t>(IR::Instruction::MultiplyHighS32)] = &Instructions::GenerateMultiplyHighS32;
    table[static_cast<std::size_t>(IR::Instruction::MultiplyHighU32)] = &Instructions::GenerateMultiplyHighU32;
    table[static_cast<std::size_t>(IR::Instruction::Negate)] = &Instructions::GenerateNegate;
    table[static_cast<std::size_t>(IR::Instruction::PackDouble2x32)] = &Instructions::GeneratePackDouble2x32;
    table[static_cast<std::size_t>(IR::Instruction::PackHalf2x16)] = &Instructions::GeneratePackHalf2x16;
    table[static_cast<std::size_t>(IR::Instruction::ReciprocalSquareRoot)] =
        &Instructions::GenerateReciprocalSquareRoot;
    table[static_cast<std::size_t>(IR::Instruction::Return)] = &Instructions::GenerateReturn;
    table[static_cast<std::size_t>(IR::Instruction::Round)] = &Instructions::GenerateRound;
    table[static_cast<std::size_t>(IR::Instruction::ShiftLeft)] = &Instructions::GenerateShiftLeft;
    table[static_cast<std::size_t>(IR::Instruction::ShiftRightS32)] = &Instructions::GenerateShiftRightS32;
    table[static_cast<std::size_t>(IR::Instruction::ShiftRightU32)] = &Instructions::GenerateShiftRightU32;
    table[static_cast<std::size_t>(IR::Instruction::Shuffle)] = &Instructions::GenerateShuffle;
    table[static_cast<std::size_t>(IR::Instruction::ShuffleDown)] = &Instructions::GenerateShuffleDown;
    table[static_cast<std::size_t>(IR::Instruction::ShuffleUp)] = &Instructions::GenerateShuffleUp;
    table[static_cast<std::size_t>(IR::Instruction::ShuffleXor)] = &Instructions::GenerateShuffleXor;
    table[static_cast<std::size_t>(IR::Instruction::Sine)] = &Instructions::GenerateSine;
    table[static_cast<std::size_t>(IR::Instruction::SquareRoot)] = &Instructions::GenerateSquareRoot;
    table[static_cast<std::size_t>(IR::Instruction::Store)] = &Instructions::GenerateStore;
    table[static_cast<std::size_t>(IR::Instruction::Subtract)] = &Instructions::GenerateSubtract;
    table[static_cast<std::size_t>(IR::Instruction::SwizzleAdd)] = &Instructions::GenerateSwizzleAdd;
    table[static_cast<std::size_t>(IR::Instruction::TextureSample)] = &Instructions::GenerateTextureSample;
    table[static_cast<std::size_t>(IR::Instruction::TextureQuerySamples)] = &Instructions::GenerateTextureQuerySamples;
    table[static_cast<std::size_t>(IR::Instruction::TextureQuerySize)] = &Instructions::GenerateTextureQuerySize;
    table[static_cast<std::size_t>(IR::Instruction::Truncate)] = &Instructions::GenerateTruncate;
    table[static_cast<std::size_t>(IR::Instruction::UnpackDouble2x32)] = &Instructions::GenerateUnpackDouble2x32;
    table[static_cast<std::size_t>(IR::Instruction::UnpackHalf2x16)] = &Instructions::GenerateUnpackHalf2x16;
    table[static_cast<std::size_t>(IR::Instruction::VectorExtract)] = &Instructions::GenerateVectorExtract;
    table[static_cast<std::size_t>(IR::Instruction::VoteAll)] = &Instructions::GenerateVoteAll;
    table[static_cast<std::size_t>(IR::Instruction::VoteAllEqual)] = &Instructions::GenerateVoteAllEqual;
    table[static_cast<std::size_t>(IR::Instruction::VoteAny)] = &Instructions::GenerateVoteAny;
    table[static_cast<std::size_t>(IR::Instruction::InterpolateAtCentroid)] =
        &Instructions::GenerateInterpolateAtCentroid;
    table[static_cast<std::size_t>(IR::Instruction::InterpolateAtOffset)] = &Instructions::GenerateInterpolateAtOffset;
    return table;
}

const GeneratorTable& Table() {
    static const GeneratorTable table = BuildTable();
    return table;
}

} // namespace

Instructions::Generator Instructions::GetGenerator(std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= TableSize) {
        throw Common::IndexOutOfRangeException();
    }
    return Table()[static_cast<std::size_t>(index)];
}

OperationResult Instructions::Generate(CodeGenContext& context, StructuredIr::AstOperation& operation) {
    std::int32_t index = static_cast<std::int32_t>(operation.Inst() & IR::Instruction::Mask);
    Generator generator = GetGenerator(index);
    if (generator == nullptr) {
        throw Common::NotImplementedException(IR::ToString(operation.Inst()));
    }
    return generator(context, operation);
}

} // namespace Shader::CodeGen::Spirv
