/*
 * Hashes a string literal's text together with the operand type, so equal texts give equal hashes.
 */
#include "Spv.Generator/LiteralString.h"

#include "Spv.Generator/DeterministicHashCode.h"
#include "Spv.Generator/OperandType.h"

namespace Spv {

std::uint32_t LiteralString::GetHashCode() const {
    return DeterministicHashCode::Combine(static_cast<std::uint32_t>(OperandType::String),
                                          DeterministicHashCode::GetHashCode(text_));
}

} // namespace Spv
