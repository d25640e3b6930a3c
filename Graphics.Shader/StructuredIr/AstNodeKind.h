#pragma once

#include <cstdint>

namespace Shader::StructuredIr {

// The concrete class behind an IAstNode, so that walks can branch without dynamic casts.
enum class AstNodeKind : std::uint8_t {
    Assignment,
    Block,
    Comment,
    Operand,
    Operation,
    TextureOperation,
};

} // namespace Shader::StructuredIr
