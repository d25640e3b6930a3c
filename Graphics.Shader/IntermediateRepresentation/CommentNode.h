#pragma once

#include "Graphics.Shader/IntermediateRepresentation/Operation.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Shader::IR {

// An operation without operands that carries a text (instruction Comment). Only the GLSL
// generator prints comments, so a comment made from values keeps the values and a function that
// formats them, and is formatted when its text is asked for. The node needs no destructor: a
// given text is copied into the IR arena.
class CommentNode final : public Operation {
public:
    using Formatter = std::string (*)(std::uint64_t first, std::uint64_t second, std::int32_t third);

    explicit CommentNode(std::string_view comment);
    CommentNode(Formatter formatter, std::uint64_t first, std::uint64_t second, std::int32_t third) noexcept;

    std::string Comment() const;

private:
    const char* text_ = nullptr;
    std::size_t length_ = 0;
    Formatter formatter_ = nullptr;
    std::uint64_t first_ = 0;
    std::uint64_t second_ = 0;
    std::int32_t third_ = 0;
};

} // namespace Shader::IR
