/*
 * Derives the type of a leaf operand, taking a local variable's declared type from the operand and
 * mapping the other accepted kinds to a fixed type.
 */
#include "Graphics.Shader/StructuredIr/OperandInfo.h"

#include "Common/Exception.h"
#include "Graphics.Shader/StructuredIr/AstOperand.h"

namespace Shader::StructuredIr {

Translation::AggregateType OperandInfo::GetVarType(const AstOperand& operand) {
    // Locals must be handled here, since the overload that sees just the kind has no case for them
    // and throws.
    if (operand.Type() == IR::OperandType::LocalVariable) {
        return operand.VarType();
    }
    return GetVarType(operand.Type());
}

Translation::AggregateType OperandInfo::GetVarType(IR::OperandType type) {
    switch (type) {
    case IR::OperandType::Argument:
    case IR::OperandType::Constant:
    case IR::OperandType::Undefined:
        return Translation::AggregateType::S32;
    default:
        throw Common::ArgumentException("Invalid operand type \"" + IR::ToString(type) + "\".");
    }
}

} // namespace Shader::StructuredIr
