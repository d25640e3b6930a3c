/*
 * Implements the node downcasts without RTTI: each compares kind_, which the constructor fixes,
 * and then applies a static_cast. The derived headers are included because such a cast needs the
 * complete class. Nothing beyond the tag is checked, so the kind a derived class passes to the
 * constructor must match its real type.
 */
#include "Graphics.Shader/StructuredIr/IAstNode.h"

#include "Graphics.Shader/StructuredIr/AstAssignment.h"
#include "Graphics.Shader/StructuredIr/AstBlock.h"
#include "Graphics.Shader/StructuredIr/AstComment.h"
#include "Graphics.Shader/StructuredIr/AstOperand.h"
#include "Graphics.Shader/StructuredIr/AstTextureOperation.h"

namespace Shader::StructuredIr {

AstAssignment* IAstNode::AsAssignment() noexcept {
    return kind_ == AstNodeKind::Assignment ? static_cast<AstAssignment*>(this) : nullptr;
}

AstBlock* IAstNode::AsBlock() noexcept {
    return kind_ == AstNodeKind::Block ? static_cast<AstBlock*>(this) : nullptr;
}

AstComment* IAstNode::AsComment() noexcept {
    return kind_ == AstNodeKind::Comment ? static_cast<AstComment*>(this) : nullptr;
}

AstOperand* IAstNode::AsOperand() noexcept {
    return kind_ == AstNodeKind::Operand ? static_cast<AstOperand*>(this) : nullptr;
}

AstOperation* IAstNode::AsOperation() noexcept {
    if (kind_ == AstNodeKind::Operation) {
        return static_cast<AstOperation*>(this);
    }
    // Casts to the node's actual class and lets the result convert to its AstOperation base. A
    // caller that must tell the two apart has to look at Kind or AsTextureOperation as well.
    if (kind_ == AstNodeKind::TextureOperation) {
        return static_cast<AstTextureOperation*>(this);
    }
    return nullptr;
}

AstTextureOperation* IAstNode::AsTextureOperation() noexcept {
    return kind_ == AstNodeKind::TextureOperation ? static_cast<AstTextureOperation*>(this) : nullptr;
}

const char* IAstNode::GetTypeName() const noexcept {
    switch (kind_) {
    case AstNodeKind::Assignment:
        return "AstAssignment";
    case AstNodeKind::Block:
        return "AstBlock";
    case AstNodeKind::Comment:
        return "AstComment";
    case AstNodeKind::Operand:
        return "AstOperand";
    case AstNodeKind::Operation:
        return "AstOperation";
    case AstNodeKind::TextureOperation:
        return "AstTextureOperation";
    }
    return "AstNode";
}

} // namespace Shader::StructuredIr
