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

    // The sets are made in the current IR arena the first time they are asked for to change.
    AstNodeSet& Defs() { return Links().defs; }
    const AstNodeSet& Defs() const noexcept { return links_ != nullptr ? links_->defs : EmptySet(); }
    AstNodeSet& Uses() { return Links().uses; }
    const AstNodeSet& Uses() const noexcept { return links_ != nullptr ? links_->uses : EmptySet(); }

private:
    // Kept apart because only local variables fill them: constants and arguments, most of the
    // operands of a program, then cost one pointer instead of two sets.
    struct DefUseSets {
        AstNodeSet defs;
        AstNodeSet uses;
    };

    DefUseSets& Links();
    static const AstNodeSet& EmptySet() noexcept;

    IR::OperandType type_;
    Translation::AggregateType varType_ = Translation::AggregateType::S32;
    std::int32_t value_;
    DefUseSets* links_ = nullptr;
};

} // namespace Shader::StructuredIr
