#pragma once

#include <cstdint>
#include <string>

namespace Shader::StructuredIr {

// The structurizer creates Main, DoWhile, If and Else; ElseIf and While have no creator.
enum class AstBlockType : std::int32_t {
    DoWhile = 0,
    If = 1,
    Else = 2,
    ElseIf = 3,
    Main = 4,
    While = 5,
};

// The member name, or the decimal value when no member has it.
std::string ToString(AstBlockType value);

} // namespace Shader::StructuredIr
