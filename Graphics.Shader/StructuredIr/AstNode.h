#pragma once

#include "Graphics.Shader/StructuredIr/IAstNode.h"

namespace Shader::StructuredIr {

// The base of every structured-program node; it holds the parent block and list cell only.
class AstNode : public IAstNode {
protected:
    explicit AstNode(AstNodeKind kind) noexcept : IAstNode(kind) {}
};

} // namespace Shader::StructuredIr
