#pragma once

#include "Graphics.Shader/StructuredIr/AstNode.h"

#include <string>
#include <string_view>

namespace Shader::IR {
class CommentNode;
}

namespace Shader::StructuredIr {

// A comment of the structured program. One made from an IR comment reads that comment's text
// when asked, so that nothing is formatted for a generator that prints no comments.
class AstComment : public AstNode {
public:
    // Copies the text into the IR arena.
    explicit AstComment(std::string_view comment);
    explicit AstComment(const IR::CommentNode* source) noexcept : AstNode(AstNodeKind::Comment), source_(source) {}

    std::string Comment() const;

private:
    const IR::CommentNode* source_ = nullptr;
    const char* text_ = nullptr;
    std::size_t length_ = 0;
};

} // namespace Shader::StructuredIr
