/*
 * Hashes and prints number literals.
 */
#include "Spv.Generator/LiteralInteger.h"

#include "Common/StringFormat.h"
#include "Spv.Generator/DeterministicHashCode.h"
#include "Spv.Generator/OperandType.h"

namespace Spv {

// The kind is left out: UInt32 5 and Int32 5 hash alike but compare unequal.
std::uint32_t LiteralInteger::GetHashCode() const {
    return DeterministicHashCode::Combine(static_cast<std::uint32_t>(OperandType::Number), value_);
}

std::string LiteralInteger::ToString() const {
    return std::string(IntegerTypeName(kind_)) + " " + Common::StringFormat::UDec(value_);
}

} // namespace Spv
