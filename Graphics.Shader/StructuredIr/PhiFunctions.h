#pragma once

#include <span>

namespace Shader::IR {
class BasicBlock;
}

namespace Shader::StructuredIr {

// Leaves SSA form: every phi becomes a copy from a new local that each source block assigns
// before its final jump.
class PhiFunctions {
public:
    static void Remove(std::span<IR::BasicBlock* const> blocks);
};

} // namespace Shader::StructuredIr
