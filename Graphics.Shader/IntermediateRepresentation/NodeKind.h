#pragma once

#include <cstdint>

namespace Shader::IR {

// The concrete class behind an INode, so that walks can branch without dynamic casts.
enum class NodeKind : std::uint8_t {
    Operation,
    TextureOperation,
    Comment,
    Phi,
};

} // namespace Shader::IR
