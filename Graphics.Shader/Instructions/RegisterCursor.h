#pragma once

#include <cstdint>

namespace Shader::IR {
class Operand;
} // namespace Shader::IR

namespace Shader::Translation {
class EmitterContext;
} // namespace Shader::Translation

namespace Shader::Instructions {

// Reads consecutive registers from a starting register field, as the texture and surface
// instructions consume their operand ranges. Every read copies the register into a new local
// (the zero register copies 0), so a later write of the register does not change the value
// taken. Past the last register a read gives the constant 0 and appends nothing.
class RegisterCursor {
public:
    RegisterCursor(Translation::EmitterContext& context, std::int32_t index) noexcept
        : context_(&context), index_(index) {}

    IR::Operand* Next();

private:
    Translation::EmitterContext* context_;
    std::int32_t index_;
};

} // namespace Shader::Instructions
