/*
 * Hands out the calling thread's current arena, and throws instead of returning null when no scope
 * is open.
 */
#include "Graphics.Shader/IntermediateRepresentation/IrArena.h"

#include "Common/Exception.h"

namespace Shader::IR {

Common::Arena& IrArena::Require() {
    if (current_ == nullptr) {
        throw Common::InvalidOperationException("IR objects can only be created while an IR arena scope is open.");
    }
    return *current_;
}

} // namespace Shader::IR
