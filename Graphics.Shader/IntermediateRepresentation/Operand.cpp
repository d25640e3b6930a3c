#include "Graphics.Shader/IntermediateRepresentation/Operand.h"

namespace Shader::IR {

Operand::Operand(Register reg) noexcept
    : type_(OperandType::Register),
      value_(static_cast<std::int32_t>((static_cast<std::uint32_t>(reg.Type) << 24) |
                                       (static_cast<std::uint32_t>(reg.Index) & 0xFFFFFFu))) {}

Register Operand::GetRegister() const noexcept {
    // The type is the arithmetic shift of the value, as the encoding defines it.
    return Register(value_ & 0xFFFFFF, static_cast<RegisterType>(value_ >> 24));
}

} // namespace Shader::IR
