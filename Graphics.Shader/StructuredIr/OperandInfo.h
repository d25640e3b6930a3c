#pragma once

#include "Graphics.Shader/IntermediateRepresentation/OperandType.h"
#include "Graphics.Shader/Translation/AggregateType.h"

namespace Shader::StructuredIr {

class AstOperand;

// The type of a leaf operand.
class OperandInfo {
public:
    // A local variable's own type; otherwise the type of its kind.
    static Translation::AggregateType GetVarType(const AstOperand& operand);
    // S32 for Argument, Constant and Undefined; ArgumentException "Invalid operand type \"<kind>\"."
    // for the other kinds.
    static Translation::AggregateType GetVarType(IR::OperandType type);
};

} // namespace Shader::StructuredIr
