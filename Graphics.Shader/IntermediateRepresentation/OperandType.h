/*
 * Names the kinds an IR operand can have and declares their conversion to text.
 */
#pragma once

#include <cstdint>
#include <string>

namespace Shader::IR {

enum class OperandType : std::int32_t {
    Argument = 0,
    Constant = 1,
    ConstantBuffer = 2,
    Label = 3,
    LocalVariable = 4,
    Register = 5,
    Undefined = 6,
};

std::string ToString(OperandType value);

} // namespace Shader::IR
