/*
 * Stores a comment either as copied text or as a formatter with its three arguments, and produces
 * the string on request.
 */
#include "Graphics.Shader/IntermediateRepresentation/CommentNode.h"

#include "Graphics.Shader/IntermediateRepresentation/IrArena.h"

#include <algorithm>
#include <type_traits>

namespace Shader::IR {

// A member that owns memory, such as a std::string, would fail this check.
static_assert(std::is_trivially_destructible_v<CommentNode>);

CommentNode::CommentNode(std::string_view comment)
    : Operation(NodeKind::Comment, Instruction::Comment, 0, Operands(), Operands()), length_(comment.size()) {
    // The copy lets the caller's buffer end after the call; it has no terminator, so length_ must
    // go with it.
    char* text = IrArena::NewArray<char>(comment.size());
    std::copy(comment.begin(), comment.end(), text);
    text_ = text;
}

CommentNode::CommentNode(Formatter formatter, std::uint64_t first, std::uint64_t second, std::int32_t third) noexcept
    : Operation(NodeKind::Comment, Instruction::Comment, 0, Operands(), Operands()), formatter_(formatter),
      first_(first), second_(second), third_(third) {}

std::string CommentNode::Comment() const {
    if (formatter_ != nullptr) {
        return formatter_(first_, second_, third_);
    }
    return std::string(text_, length_);
}

} // namespace Shader::IR
