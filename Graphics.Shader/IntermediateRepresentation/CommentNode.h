#pragma once

#include "Graphics.Shader/IntermediateRepresentation/Operation.h"

#include <string>

namespace Shader::IR {

// An operation without operands that carries a text (instruction Comment).
class CommentNode final : public Operation {
public:
    explicit CommentNode(std::string comment);

    const std::string& Comment() const noexcept { return comment_; }

private:
    std::string comment_;
};

} // namespace Shader::IR
