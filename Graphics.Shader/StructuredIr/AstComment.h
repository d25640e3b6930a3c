#pragma once

#include "Graphics.Shader/StructuredIr/AstNode.h"

#include <string>
#include <utility>

namespace Shader::StructuredIr {

class AstComment : public AstNode {
public:
    explicit AstComment(std::string comment) : AstNode(AstNodeKind::Comment), comment_(std::move(comment)) {}

    const std::string& Comment() const noexcept { return comment_; }

private:
    std::string comment_;
};

} // namespace Shader::StructuredIr
