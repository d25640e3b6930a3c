#pragma once

#include "Graphics.Shader/IntermediateRepresentation/Instruction.h"
#include "Graphics.Shader/Translation/AggregateType.h"

#include <array>
#include <cstdint>

namespace Shader::StructuredIr {

// The result and source types of every IR instruction, from the rows of Instructions.def. A type
// of 0 (Invalid) in a row means a scalar whose element type the instruction's FP32/FP64 flag
// decides (S32 without a flag); Void as the destination marks an instruction without a result.
class InstructionInfo {
public:
    struct InstInfo {
        Translation::AggregateType DestType = Translation::AggregateType::Invalid;
        // As many as the widest row lists (InterpolateAtOffset: the input's three, then x and y).
        std::array<Translation::AggregateType, 5> SrcTypes{};
        std::int32_t SrcCount = 0;
    };

    static Translation::AggregateType GetDestVarType(IR::Instruction inst);
    static Translation::AggregateType GetSrcVarType(IR::Instruction inst, std::int32_t index);
    static Translation::AggregateType GetFinalVarType(Translation::AggregateType type, IR::Instruction inst);

    // Copy is unary and TextureSample is not; otherwise whether the row lists one source type.
    static bool IsUnary(IR::Instruction inst);

    // The row of the instruction's opcode (low 16 bits); the index error past the table.
    static const InstInfo& GetInfo(IR::Instruction inst);
};

} // namespace Shader::StructuredIr
