/*
 * Answers type questions about IR instructions from two tables that the compiler fills by
 * expanding Instructions.def twice. TypeTable holds each row's result and listed sources, and
 * SourceTypeRules holds the single type shared by all sources where a row has one. Lookups strip
 * the flags to get the opcode and index the tables; GetFinalVarType then uses the flags to settle
 * entries left as Invalid.
 */
#include "Graphics.Shader/StructuredIr/InstructionInfo.h"

#include "Common/Exception.h"

#include <initializer_list>

namespace Shader::StructuredIr {

using IR::Instruction;
using Translation::AggregateType;

namespace {

constexpr std::int32_t TableSize = static_cast<std::int32_t>(Instruction::Count);

using Table = std::array<InstructionInfo::InstInfo, TableSize>;

constexpr InstructionInfo::InstInfo Row(AggregateType dest, std::initializer_list<AggregateType> sources) {
    InstructionInfo::InstInfo info;
    info.DestType = dest;
    if (sources.size() > info.SrcTypes.size()) {
        // Reached only while the table is built at compile time, where it stops the build.
        throw "a row of Instructions.def lists more sources than InstInfo holds";
    }
    for (AggregateType source : sources) {
        info.SrcTypes[static_cast<std::size_t>(info.SrcCount++)] = source;
    }
    return info;
}

// A row's source list comes in parentheses so that its commas do not split the macro's arguments;
// this name placed before it strips them, turning (S32, FP32) into S32, FP32.
#define MORVANE_UNPACK(...) __VA_ARGS__

constexpr Table BuildTable() {
    // The local names in this function let the rows write their types unqualified.
    constexpr AggregateType Flag = AggregateType::Invalid; // by the instruction's flag
    constexpr AggregateType Untyped = AggregateType::Invalid;
    constexpr AggregateType Bool = AggregateType::Bool;
    constexpr AggregateType FP32 = AggregateType::FP32;
    constexpr AggregateType FP64 = AggregateType::FP64;
    constexpr AggregateType S32 = AggregateType::S32;
    constexpr AggregateType U32 = AggregateType::U32;
    constexpr AggregateType Void = AggregateType::Void;
    constexpr AggregateType Vec4 = AggregateType::Vector4;

    // Value-initialized, so an opcode without a row keeps an Invalid result and a source count of
    // 0.
    Table t{};
#define MORVANE_IR_INSTRUCTION(name, value, result, sources, typing, effect, group, glsl, spirv)                       \
    t[value] = Row(result, {MORVANE_UNPACK sources});
#include "Graphics.Shader/IntermediateRepresentation/Instructions.def"
    return t;
}

#undef MORVANE_UNPACK

// Built by the compiler: nothing to initialize at run time, and a malformed row fails the build.
constexpr Table TypeTable = BuildTable();

// The one type of every source of an opcode whose Typing is not Listed; Invalid where it is.
constexpr std::array<AggregateType, TableSize> BuildSourceTypeRules() {
    constexpr AggregateType Listed = AggregateType::Invalid;
    constexpr AggregateType AllS32 = AggregateType::S32;
    constexpr AggregateType AllFP32 = AggregateType::FP32;

    std::array<AggregateType, TableSize> rules{};
#define MORVANE_IR_INSTRUCTION(name, value, result, sources, typing, effect, group, glsl, spirv) rules[value] = typing;
#include "Graphics.Shader/IntermediateRepresentation/Instructions.def"
    return rules;
}

constexpr std::array<AggregateType, TableSize> SourceTypeRules = BuildSourceTypeRules();

Instruction Opcode(Instruction inst) noexcept {
    return inst & Instruction::Mask;
}

} // namespace

// The bound check here also covers SourceTypeRules, which has the same size; GetSrcVarType
// therefore calls this before indexing that table.
const InstructionInfo::InstInfo& InstructionInfo::GetInfo(Instruction inst) {
    std::int32_t opcode = static_cast<std::int32_t>(Opcode(inst));
    if (opcode >= TableSize) {
        throw Common::IndexOutOfRangeException();
    }
    return TypeTable[static_cast<std::size_t>(opcode)];
}

AggregateType InstructionInfo::GetDestVarType(Instruction inst) {
    return GetFinalVarType(GetInfo(inst).DestType, inst);
}

AggregateType InstructionInfo::GetSrcVarType(Instruction inst, std::int32_t index) {
    const InstInfo& info = GetInfo(inst);
    AggregateType every = SourceTypeRules[static_cast<std::size_t>(Opcode(inst))];
    // A shared type is returned before the index is looked at, so the range check below applies
    // only to listed sources.
    if (every != AggregateType::Invalid) {
        return every;
    }
    if (index < 0 || index >= info.SrcCount) {
        throw Common::IndexOutOfRangeException();
    }
    return GetFinalVarType(info.SrcTypes[static_cast<std::size_t>(index)], inst);
}

// Concrete types pass through unchanged whatever the flags say. For an Invalid entry FP32 is
// tested before FP64, and Void throws, so asking for the result type of an instruction without a
// result fails here.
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

// Both exceptions are decided on the bare opcode, so type flags do not affect them, and before the
// row's source count is consulted.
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
