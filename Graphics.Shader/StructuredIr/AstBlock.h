#pragma once

#include "Graphics.Shader/StructuredIr/AstBlockType.h"
#include "Graphics.Shader/StructuredIr/AstNode.h"
#include "Graphics.Shader/StructuredIr/AstNodeList.h"

#include <cstdint>

namespace Shader::StructuredIr {

// A block of the structured program: the function body, a loop or a branch of a conditional.
class AstBlock : public AstNode {
public:
    AstBlock(AstBlockType type, IAstNode* condition = nullptr);

    AstBlockType Type() const noexcept { return type_; }
    // ElseIf and While fail with NotSupportedException, here and in the constructor.
    void SetType(AstBlockType type);

    // The Bool-valued loop or branch condition; null for Main and Else.
    IAstNode* Condition() const noexcept { return condition_; }
    // Moves the block's use from the old condition to the new one.
    void SetCondition(IAstNode* condition);

    // The insertions fail with ArgumentException "Node already belongs to a block." when the node
    // is in a block; nothing changes then. AddBefore and AddAfter need an anchor in this block.
    void Add(IAstNode* node);
    void AddFirst(IAstNode* node);
    void AddBefore(IAstNode* next, IAstNode* node);
    void AddAfter(IAstNode* prev, IAstNode* node);

    // Unlinks a node of this block and clears its parent and cell; use sets are not touched.
    void Remove(IAstNode* node);

    // The condition becomes LogicalAnd (LogicalOr) of the old condition and cond.
    void AndCondition(IAstNode* cond);
    void OrCondition(IAstNode* cond);

    // Sets the condition, then makes the block an If.
    void TurnIntoIf(IAstNode* condition);

    IAstNode* First() const noexcept { return nodes_.First() != nullptr ? nodes_.First()->Value() : nullptr; }
    IAstNode* Last() const noexcept { return nodes_.Last() != nullptr ? nodes_.Last()->Value() : nullptr; }
    std::int32_t Count() const noexcept { return nodes_.Count(); }

    const AstNodeList& Nodes() const noexcept { return nodes_; }
    AstNodeList::const_iterator begin() const { return nodes_.begin(); }
    AstNodeList::const_iterator end() const { return nodes_.end(); }

private:
    void CheckDetached(IAstNode* node) const;
    void Attach(IAstNode* node, AstNodeCell* cell) noexcept;
    AstNodeCell* CellIn(IAstNode* node) const;

    AstBlockType type_;
    IAstNode* condition_ = nullptr;
    AstNodeList nodes_;
};

} // namespace Shader::StructuredIr
