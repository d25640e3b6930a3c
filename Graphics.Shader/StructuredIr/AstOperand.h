#pragma once

#include "Graphics.Shader/IntermediateRepresentation/OperandType.h"
#include "Graphics.Shader/StructuredIr/AstNode.h"
#include "Graphics.Shader/StructuredIr/AstNodeSet.h"
#include "Graphics.Shader/Translation/AggregateType.h"

#include <cstdint>

namespace Shader::IR {
class Operand;
}

namespace Shader::StructuredIr {

// A value leaf: a constant, an argument, an undefined value or a local variable. Only local
// variables keep their definitions and uses; every use of a constant gets its own operand.
class AstOperand : public AstNode {
public:
    AstOperand() noexcept : AstOperand(IR::OperandType::Argument, 0) {}
    AstOperand(IR::OperandType type, std::int32_t value) noexcept
        : AstNode(AstNodeKind::Operand), type_(type), value_(value) {}
    // Copies the IR operand's kind and value.
    explicit AstOperand(const IR::Operand& operand) noexcept;

    // Factories in the current IR arena.
    static AstOperand* Constant(std::int32_t value);
    static AstOperand* Local(Translation::AggregateType varType);

    IR::OperandType Type() const noexcept { return type_; }
    std::int32_t Value() const noexcept { return value_; }

    Translation::AggregateType VarType() const noexcept { return varType_; }
    void SetVarType(Translation::AggregateType varType) noexcept { varType_ = varType; }

    AstNodeSet& Defs() noexcept { return defs_; }
    const AstNodeSet& Defs() const noexcept { return defs_; }
    AstNodeSet& Uses() noexcept { return uses_; }
    const AstNodeSet& Uses() const noexcept { return uses_; }

private:
    AstNodeSet defs_;
    AstNodeSet uses_;
    IR::OperandType type_;
    Translation::AggregateType varType_ = Translation::AggregateType::S32;
    std::int32_t value_;
};

} // namespace Shader::StructuredIr
