/*
 * Gives a comment node its text, either from its own arena copy or from the IR comment it was made
 * from.
 */
#include "Graphics.Shader/StructuredIr/AstComment.h"

#include "Graphics.Shader/IntermediateRepresentation/CommentNode.h"
#include "Graphics.Shader/IntermediateRepresentation/IrArena.h"

#include <algorithm>
#include <type_traits>

namespace Shader::StructuredIr {

// A std::string member would fail this check, hence the pointer and length.
static_assert(std::is_trivially_destructible_v<AstComment>);

AstComment::AstComment(std::string_view comment) : AstNode(AstNodeKind::Comment), length_(comment.size()) {
    char* text = IR::IrArena::NewArray<char>(comment.size());
    // No terminator is written; length_ alone marks the end.
    std::copy(comment.begin(), comment.end(), text);
    text_ = text;
}

std::string AstComment::Comment() const {
    if (source_ != nullptr) {
        return source_->Comment();
    }
    return std::string(text_, length_);
}

} // namespace Shader::StructuredIr
