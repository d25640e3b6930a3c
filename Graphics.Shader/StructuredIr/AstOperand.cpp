/*
 * Creates operands in the arena and gives them their def and use sets on demand.
 */
#include "Graphics.Shader/StructuredIr/AstOperand.h"

#include "Graphics.Shader/IntermediateRepresentation/IrArena.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"

namespace Shader::StructuredIr {

AstOperand::AstOperand(const IR::Operand& operand) noexcept : AstOperand(operand.Type(), operand.Value()) {}

AstOperand* AstOperand::Constant(std::int32_t value) {
    return IR::IrArena::New<AstOperand>(IR::OperandType::Constant, value);
}

// Each local made here has the value 0, so locals are told apart by address.
AstOperand* AstOperand::Local(Translation::AggregateType varType) {
    AstOperand* operand = IR::IrArena::New<AstOperand>(IR::OperandType::LocalVariable, 0);
    operand->SetVarType(varType);
    return operand;
}

// Reached from the non-const Defs and Uses, so even a read through a non-const operand allocates
// the sets.
AstOperand::DefUseSets& AstOperand::Links() {
    if (links_ == nullptr) {
        links_ = IR::IrArena::New<DefUseSets>();
    }
    return *links_;
}

const AstNodeSet& AstOperand::EmptySet() noexcept {
    static const AstNodeSet empty{};
    return empty;
}

} // namespace Shader::StructuredIr
