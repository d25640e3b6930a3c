/*
 * Maintains a block's ordered node list together with the links each node holds back to it: its
 * parent and its list cell. Every insertion checks first, then links the cell, then sets both
 * links; Remove undoes both, after which the node can go into another block. The condition is
 * tracked apart from the list, through the use records in AstHelper.
 */
#include "Graphics.Shader/StructuredIr/AstBlock.h"

#include "Common/Exception.h"
#include "Graphics.Shader/IntermediateRepresentation/IrArena.h"
#include "Graphics.Shader/StructuredIr/AstHelper.h"
#include "Graphics.Shader/StructuredIr/AstOperation.h"

namespace Shader::StructuredIr {

namespace {

// Nothing makes ElseIf or While blocks, and nothing defines how their conditions chain or when they
// are evaluated, so a tree that holds one could not be generated faithfully.
AstBlockType CheckSupported(AstBlockType type) {
    if (type == AstBlockType::ElseIf || type == AstBlockType::While) {
        throw Common::NotSupportedException("Blocks of type \"" + ToString(type) + "\" are not supported.");
    }
    return type;
}

} // namespace

// The type is checked in the initialiser, so a rejected type throws before the condition gains a
// use.
AstBlock::AstBlock(AstBlockType type, IAstNode* condition) : AstNode(AstNodeKind::Block), type_(CheckSupported(type)) {
    SetCondition(condition);
}

void AstBlock::SetType(AstBlockType type) {
    type_ = CheckSupported(type);
}

void AstBlock::SetCondition(IAstNode* condition) {
    AstHelper::RemoveUse(condition_, this);
    AstHelper::AddUse(condition, this);
    condition_ = condition;
}

// A node is checked before it is linked: a node listed in two blocks would corrupt both lists.
void AstBlock::CheckDetached(IAstNode* node) const {
    if (node == nullptr) {
        throw Common::ArgumentNullException("Value cannot be null. (Parameter 'node')");
    }
    // Attach sets both links and Remove clears both, so either one being set means the node is
    // still listed somewhere.
    if (node->Parent() != nullptr || node->LLNode() != nullptr) {
        throw Common::ArgumentException("Node already belongs to a block.");
    }
}

void AstBlock::Attach(IAstNode* node, AstNodeCell* cell) noexcept {
    node->SetParent(this);
    node->SetLLNode(cell);
}

AstNodeCell* AstBlock::CellIn(IAstNode* node) const {
    if (node == nullptr || node->Parent() != this || node->LLNode() == nullptr) {
        throw Common::InvalidOperationException("The node does not belong to this block.");
    }
    return node->LLNode();
}

void AstBlock::Add(IAstNode* node) {
    CheckDetached(node);
    Attach(node, nodes_.AddLast(node));
}

void AstBlock::AddFirst(IAstNode* node) {
    CheckDetached(node);
    Attach(node, nodes_.AddFirst(node));
}

void AstBlock::AddBefore(IAstNode* next, IAstNode* node) {
    // Both checks run before the list is touched, so a failure leaves it unchanged. Passing the
    // same node as anchor and as new node fails in CheckDetached.
    AstNodeCell* at = CellIn(next);
    CheckDetached(node);
    Attach(node, nodes_.AddBefore(at, node));
}

void AstBlock::AddAfter(IAstNode* prev, IAstNode* node) {
    AstNodeCell* at = CellIn(prev);
    CheckDetached(node);
    Attach(node, nodes_.AddAfter(at, node));
}

void AstBlock::Remove(IAstNode* node) {
    // The cell is found through the node's own links, without a search, so they can be cleared
    // only after the list has let go of it.
    nodes_.Remove(CellIn(node));
    node->SetParent(nullptr);
    node->SetLLNode(nullptr);
}

void AstBlock::AndCondition(IAstNode* cond) {
    // The old condition is read as the first operand before SetCondition replaces it. Starting
    // from a, AndCondition(b) and then OrCondition(c) give (a and b) or c.
    SetCondition(IR::IrArena::New<AstOperation>(IR::Instruction::LogicalAnd,
                                                std::initializer_list<IAstNode*>{condition_, cond}));
}

void AstBlock::OrCondition(IAstNode* cond) {
    SetCondition(
        IR::IrArena::New<AstOperation>(IR::Instruction::LogicalOr, std::initializer_list<IAstNode*>{condition_, cond}));
}

void AstBlock::TurnIntoIf(IAstNode* condition) {
    SetCondition(condition);
    // Set directly, because If is always a supported type.
    type_ = AstBlockType::If;
}

} // namespace Shader::StructuredIr
