/*
 * Downcasts nodes by their stored kind, without RTTI; the casts need the full class definitions
 * included here.
 */
#include "Graphics.Shader/IntermediateRepresentation/INode.h"

#include "Graphics.Shader/IntermediateRepresentation/CommentNode.h"
#include "Graphics.Shader/IntermediateRepresentation/PhiNode.h"
#include "Graphics.Shader/IntermediateRepresentation/TextureOperation.h"

namespace Shader::IR {

// Every kind except Phi counts as an Operation, so a new kind that does not derive from it must be
// excluded here.
Operation* INode::AsOperation() noexcept {
    return kind_ == NodeKind::Phi ? nullptr : static_cast<Operation*>(this);
}

TextureOperation* INode::AsTextureOperation() noexcept {
    return kind_ == NodeKind::TextureOperation ? static_cast<TextureOperation*>(this) : nullptr;
}

CommentNode* INode::AsComment() noexcept {
    return kind_ == NodeKind::Comment ? static_cast<CommentNode*>(this) : nullptr;
}

PhiNode* INode::AsPhi() noexcept {
    return kind_ == NodeKind::Phi ? static_cast<PhiNode*>(this) : nullptr;
}

} // namespace Shader::IR
