/*
 * Keeps the def-use sets of local variables in step with the tree and finds a node's siblings. The
 * bookkeeping calls share one filter, so callers can pass a source or destination without checking
 * its kind first.
 */
#include "Graphics.Shader/StructuredIr/AstHelper.h"

#include "Graphics.Shader/IntermediateRepresentation/IrArena.h"
#include "Graphics.Shader/StructuredIr/AstNodeCell.h"
#include "Graphics.Shader/StructuredIr/AstOperand.h"
#include "Graphics.Shader/StructuredIr/AstOperation.h"

namespace Shader::StructuredIr {

namespace {

// Filtering out constants and arguments here also keeps them from allocating sets they would never
// fill.
AstOperand* AsLocal(IAstNode* node) noexcept {
    AstOperand* operand = node != nullptr ? node->AsOperand() : nullptr;
    return operand != nullptr && operand->Type() == IR::OperandType::LocalVariable ? operand : nullptr;
}

} // namespace

void AstHelper::AddUse(IAstNode* node, IAstNode* user) {
    if (AstOperand* operand = AsLocal(node)) {
        operand->Uses().Add(user);
    }
}

void AstHelper::AddDef(IAstNode* node, IAstNode* definer) {
    if (AstOperand* operand = AsLocal(node)) {
        operand->Defs().Add(definer);
    }
}

// Undoes one AddUse: a user that reads the local through two sources stays in the set until the
// second call.
void AstHelper::RemoveUse(IAstNode* node, IAstNode* user) {
    if (AstOperand* operand = AsLocal(node)) {
        operand->Uses().Remove(user);
    }
}

void AstHelper::RemoveDef(IAstNode* node, IAstNode* definer) {
    if (AstOperand* operand = AsLocal(node)) {
        operand->Defs().Remove(definer);
    }
}

// The new operation is recorded as a user of cond when that is a local.
AstOperation* AstHelper::InverseCond(IAstNode* cond) {
    return IR::IrArena::New<AstOperation>(IR::Instruction::LogicalNot, std::initializer_list<IAstNode*>{cond});
}

IAstNode* AstHelper::Next(IAstNode* node) noexcept {
    AstNodeCell* cell = node->LLNode();
    return cell != nullptr && cell->Next() != nullptr ? cell->Next()->Value() : nullptr;
}

IAstNode* AstHelper::Previous(IAstNode* node) noexcept {
    AstNodeCell* cell = node->LLNode();
    return cell != nullptr && cell->Previous() != nullptr ? cell->Previous()->Value() : nullptr;
}

} // namespace Shader::StructuredIr
