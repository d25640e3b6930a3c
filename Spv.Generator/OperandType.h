#pragma once

#include <cstdint>

namespace Spv {

// The kinds of instruction operands. Number and String also enter the literals' hash codes.
enum class OperandType : std::uint8_t {
    Invalid = 0,
    Number = 1,
    String = 2,
    Instruction = 3,
};

} // namespace Spv
