#include "Graphics.Shader/StructuredIr/InstructionInfo.h"

#include "Common/Exception.h"

#include <initializer_list>

namespace Shader::StructuredIr {

using IR::Instruction;
using Translation::AggregateType;

namespace {

constexpr std::int32_t TableSize = static_cast<std::int32_t>(Instruction::Count);

using Table = std::array<InstructionInfo::InstInfo, TableSize>;

void Add(Table& table, Instruction inst, AggregateType dest, std::initializer_list<AggregateType> sources) {
    InstructionInfo::InstInfo& info = table[static_cast<std::size_t>(inst)];
    info.DestType = dest;
    info.SrcCount = 0;
    for (AggregateType source : sources) {
        info.SrcTypes[static_cast<std::size_t>(info.SrcCount++)] = source;
    }
}

Table BuildTable() {
    constexpr AggregateType F = AggregateType::Invalid; // by the instruction's flag
    constexpr AggregateType Bool = AggregateType::Bool;
    constexpr AggregateType FP32 = AggregateType::FP32;
    constexpr AggregateType FP64 = AggregateType::FP64;
    constexpr AggregateType S32 = AggregateType::S32;
    constexpr AggregateType U32 = AggregateType::U32;
    constexpr AggregateType Void = AggregateType::Void;
    constexpr AggregateType Vec4 = AggregateType::Vector4;

    Table t{};
    for (Instruction inst : {Instruction::Absolute, Instruction::Cosine, Instruction::ExponentB2, Instruction::Floor,
                             Instruction::LogarithmB2, Instruction::Negate, Instruction::ReciprocalSquareRoot,
                             Instruction::Round, Instruction::Sine, Instruction::SquareRoot, Instruction::Truncate}) {
        Add(t, inst, F, {F});
    }
    for (Instruction inst : {Instruction::Add, Instruction::Ceiling, Instruction::Divide, Instruction::Maximum,
                             Instruction::Minimum, Instruction::Modulo, Instruction::Multiply, Instruction::Subtract}) {
        Add(t, inst, F, {F, F});
    }
    Add(t, Instruction::Clamp, F, {F, F, F});
    Add(t, Instruction::FusedMultiplyAdd, F, {F, F, F});
    Add(t, Instruction::ConditionalSelect, F, {Bool, F, F});
    Add(t, Instruction::Call, F, {});
    Add(t, Instruction::VectorExtract, F, {Vec4, S32});
    for (Instruction inst :
         {Instruction::AtomicAdd, Instruction::AtomicAnd, Instruction::AtomicMinU32, Instruction::AtomicMaxU32,
          Instruction::AtomicOr, Instruction::AtomicSwap, Instruction::AtomicXor}) {
        Add(t, inst, U32, {S32, S32, U32});
    }
    Add(t, Instruction::AtomicCompareAndSwap, U32, {S32, S32, U32, U32});
    for (Instruction inst : {Instruction::AtomicMinS32, Instruction::AtomicMaxS32, Instruction::BitfieldExtractS32}) {
        Add(t, inst, S32, {S32, S32, S32});
    }
    Add(t, Instruction::BitfieldExtractU32, U32, {U32, S32, S32});
    Add(t, Instruction::BitfieldInsert, S32, {S32, S32, S32, S32});
    for (Instruction inst : {Instruction::BitCount, Instruction::BitfieldReverse, Instruction::BitwiseNot,
                             Instruction::FindLSB, Instruction::FindMSBS32, Instruction::TextureQuerySamples}) {
        Add(t, inst, S32, {S32});
    }
    Add(t, Instruction::FindMSBU32, S32, {U32});
    for (Instruction inst : {Instruction::BitwiseAnd, Instruction::BitwiseExclusiveOr, Instruction::BitwiseOr,
                             Instruction::MultiplyHighS32, Instruction::ShiftLeft, Instruction::ShiftRightS32,
                             Instruction::TextureQuerySize}) {
        Add(t, inst, S32, {S32, S32});
    }
    Add(t, Instruction::ShiftRightU32, U32, {U32, S32});
    for (Instruction inst : {Instruction::MaximumU32, Instruction::MinimumU32, Instruction::MultiplyHighU32}) {
        Add(t, inst, U32, {U32, U32});
    }
    Add(t, Instruction::ClampU32, U32, {U32, U32, U32});
    Add(t, Instruction::Ballot, U32, {Bool});
    Add(t, Instruction::IsNan, Bool, {F});
    for (Instruction inst : {Instruction::CompareEqual, Instruction::CompareGreater, Instruction::CompareGreaterOrEqual,
                             Instruction::CompareLess, Instruction::CompareLessOrEqual, Instruction::CompareNotEqual}) {
        Add(t, inst, Bool, {F, F});
    }
    for (Instruction inst : {Instruction::CompareGreaterOrEqualU32, Instruction::CompareGreaterU32,
                             Instruction::CompareLessOrEqualU32, Instruction::CompareLessU32}) {
        Add(t, inst, Bool, {U32, U32});
    }
    for (Instruction inst : {Instruction::LogicalAnd, Instruction::LogicalExclusiveOr, Instruction::LogicalOr}) {
        Add(t, inst, Bool, {Bool, Bool});
    }
    for (Instruction inst :
         {Instruction::LogicalNot, Instruction::VoteAll, Instruction::VoteAllEqual, Instruction::VoteAny}) {
        Add(t, inst, Bool, {Bool});
    }
    Add(t, Instruction::BranchIfFalse, Void, {Bool});
    Add(t, Instruction::BranchIfTrue, Void, {Bool});
    Add(t, Instruction::Return, Void, {U32});
    Add(t, Instruction::ConvertFP32ToFP64, FP64, {FP32});
    Add(t, Instruction::ConvertFP64ToFP32, FP32, {FP64});
    Add(t, Instruction::ConvertFP32ToS32, S32, {FP32});
    Add(t, Instruction::ConvertFP32ToU32, U32, {FP32});
    Add(t, Instruction::ConvertFP64ToS32, S32, {FP64});
    Add(t, Instruction::ConvertFP64ToU32, U32, {FP64});
    Add(t, Instruction::UnpackDouble2x32, U32, {FP64});
    Add(t, Instruction::ConvertS32ToFP32, FP32, {S32});
    Add(t, Instruction::ConvertS32ToFP64, FP64, {S32});
    Add(t, Instruction::ConvertU32ToFP32, FP32, {U32});
    Add(t, Instruction::UnpackHalf2x16, FP32, {U32});
    Add(t, Instruction::ConvertU32ToFP64, FP64, {U32});
    Add(t, Instruction::PackDouble2x32, FP64, {U32, U32});
    Add(t, Instruction::PackHalf2x16, U32, {FP32, FP32});
    Add(t, Instruction::Ddx, FP32, {FP32});
    Add(t, Instruction::Ddy, FP32, {FP32});
    for (Instruction inst :
         {Instruction::Shuffle, Instruction::ShuffleDown, Instruction::ShuffleUp, Instruction::ShuffleXor}) {
        Add(t, inst, FP32, {FP32, U32});
    }
    Add(t, Instruction::SwizzleAdd, FP32, {FP32, FP32, S32});
    for (Instruction inst : {Instruction::ImageLoad, Instruction::Load, Instruction::Lod, Instruction::TextureSample}) {
        Add(t, inst, FP32, {});
    }
    Add(t, Instruction::InterpolateAtCentroid, FP32, {S32, S32, S32});
    Add(t, Instruction::InterpolateAtOffset, FP32, {S32, S32, S32, FP32, FP32});
    Add(t, Instruction::ImageAtomic, S32, {});
    Add(t, Instruction::ImageStore, Void, {});
    Add(t, Instruction::Store, Void, {});
    return t;
}

const Table& GetTable() {
    static const Table table = BuildTable();
    return table;
}

Instruction Opcode(Instruction inst) noexcept {
    return inst & Instruction::Mask;
}

} // namespace

const InstructionInfo::InstInfo& InstructionInfo::GetInfo(Instruction inst) {
    std::int32_t opcode = static_cast<std::int32_t>(Opcode(inst));
    if (opcode >= TableSize) {
        throw Common::IndexOutOfRangeException();
    }
    return GetTable()[static_cast<std::size_t>(opcode)];
}

AggregateType InstructionInfo::GetDestVarType(Instruction inst) {
    return GetFinalVarType(GetInfo(inst).DestType, inst);
}

AggregateType InstructionInfo::GetSrcVarType(Instruction inst, std::int32_t index) {
    switch (Opcode(inst)) {
    case Instruction::ImageLoad:
    case Instruction::ImageStore:
    case Instruction::ImageAtomic:
    case Instruction::Lod:
    case Instruction::TextureSample:
        return AggregateType::FP32;
    case Instruction::Call:
    case Instruction::Load:
    case Instruction::Store:
        return AggregateType::S32;
    default:
        break;
    }
    std::int32_t opcode = static_cast<std::int32_t>(Opcode(inst));
    if (opcode >= static_cast<std::int32_t>(Instruction::AtomicAdd) &&
        opcode <= static_cast<std::int32_t>(Instruction::AtomicXor)) {
        return AggregateType::S32;
    }
    const InstInfo& info = GetInfo(inst);
    if (index < 0 || index >= info.SrcCount) {
        throw Common::IndexOutOfRangeException();
    }
    return GetFinalVarType(info.SrcTypes[static_cast<std::size_t>(index)], inst);
}

AggregateType InstructionInfo::GetFinalVarType(AggregateType type, Instruction inst) {
    if (type == AggregateType::Invalid) {
        if (Common::HasFlag(inst, Instruction::FP32)) {
            return AggregateType::FP32;
        }
        if (Common::HasFlag(inst, Instruction::FP64)) {
            return AggregateType::FP64;
        }
        return AggregateType::S32;
    }
    if (type == AggregateType::Void) {
        throw Common::ArgumentException("Invalid operand for instruction \"" + IR::ToString(inst) + "\".");
    }
    return type;
}

bool InstructionInfo::IsUnary(Instruction inst) {
    Instruction opcode = Opcode(inst);
    if (opcode == Instruction::Copy) {
        return true;
    }
    if (opcode == Instruction::TextureSample) {
        return false;
    }
    return GetInfo(inst).SrcCount == 1;
}

} // namespace Shader::StructuredIr
