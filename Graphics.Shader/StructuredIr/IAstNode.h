#pragma once

#include "Graphics.Shader/StructuredIr/AstNodeCell.h"
#include "Graphics.Shader/StructuredIr/AstNodeKind.h"

namespace Shader::StructuredIr {

class AstAssignment;
class AstBlock;
class AstComment;
class AstOperand;
class AstOperation;
class AstTextureOperation;

// A node of the structured program. Nodes live in the translation's arena and are compared by
// identity; a node sits in at most one block, whose list cell it remembers.
class IAstNode {
public:
    AstNodeKind Kind() const noexcept { return kind_; }

    // The block that holds the node, or null while it is in none.
    AstBlock* Parent() const noexcept { return parent_; }
    void SetParent(AstBlock* parent) noexcept { parent_ = parent; }

    // The node's cell in its parent's list, or null while it is in none.
    AstNodeCell* LLNode() const noexcept { return llNode_; }
    void SetLLNode(AstNodeCell* cell) noexcept { llNode_ = cell; }

    // This node as the class asked for, or null when it is not one. AsOperation also answers
    // for texture operations.
    AstAssignment* AsAssignment() noexcept;
    AstBlock* AsBlock() noexcept;
    AstComment* AsComment() noexcept;
    AstOperand* AsOperand() noexcept;
    AstOperation* AsOperation() noexcept;
    AstTextureOperation* AsTextureOperation() noexcept;

    // A slot for the one pass that keeps facts of its own per node in a table beside the tree;
    // that pass checks the slot is its own before it trusts it.
    std::uint32_t PassSlot() const noexcept { return passSlot_; }
    void SetPassSlot(std::uint32_t slot) noexcept { passSlot_ = slot; }

    // The class name ("AstBlock", "AstOperand", ...), for failures that report an unexpected node.
    const char* GetTypeName() const noexcept;

protected:
    explicit IAstNode(AstNodeKind kind) noexcept : kind_(kind) {}
    IAstNode(const IAstNode&) = delete;
    IAstNode& operator=(const IAstNode&) = delete;
    ~IAstNode() = default;

private:
    AstBlock* parent_ = nullptr;
    AstNodeCell* llNode_ = nullptr;
    AstNodeKind kind_;
    std::uint32_t passSlot_ = 0;
};

} // namespace Shader::StructuredIr
