#pragma once

#include "Graphics.Shader/IntermediateRepresentation/Register.h"

#include <cstdint>
#include <span>

namespace Shader::IR {
class BasicBlock;
} // namespace Shader::IR

namespace Shader::Translation {

// Rewrites one function into SSA form: every register write becomes a fresh local, every read
// the local that reaches it (through a phi where definitions meet) or an Undefined operand.
class Ssa {
public:
    // Number of register keys: general registers 0-254, predicates 0-6, condition flags 0-3.
    static constexpr std::int32_t RegisterKeysCount = 266;

    // The blocks need their predecessors, immediate dominators and frontiers, and each block's
    // index must equal its position.
    static void Rename(std::span<IR::BasicBlock* const> blocks);

    // General register n is key n, predicate n key 255 + n, condition flag n key 262 + n. A
    // register outside those ranges fails with IndexOutOfRangeException.
    static std::int32_t GetKeyFromRegister(IR::Register reg);
    // The inverse; a key outside 0-265 fails with IndexOutOfRangeException.
    static IR::Register GetRegisterFromKey(std::int32_t key);
};

} // namespace Shader::Translation
