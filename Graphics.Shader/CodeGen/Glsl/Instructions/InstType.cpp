/*
 * Gives the name of an instruction form as text, or its number when the value has no name of its
 * own.
 */
#include "Graphics.Shader/CodeGen/Glsl/Instructions/InstType.h"

namespace Shader::CodeGen::Glsl::Instructions {

// Op and Call have no case because they equal OpNullary and CallNullary, whose arity is 0; adding
// one would be a duplicate case and not compile. Both therefore print as the nullary form.
std::string ToString(InstType value) {
    switch (value) {
    case InstType::OpNullary:
        return "OpNullary";
    case InstType::OpUnary:
        return "OpUnary";
    case InstType::OpBinary:
        return "OpBinary";
    case InstType::OpBinaryCom:
        return "OpBinaryCom";
    case InstType::OpTernary:
        return "OpTernary";
    case InstType::CallNullary:
        return "CallNullary";
    case InstType::CallUnary:
        return "CallUnary";
    case InstType::CallBinary:
        return "CallBinary";
    case InstType::CallTernary:
        return "CallTernary";
    case InstType::CallQuaternary:
        return "CallQuaternary";
    case InstType::AtomicBinary:
        return "AtomicBinary";
    case InstType::AtomicTernary:
        return "AtomicTernary";
    case InstType::Commutative:
        return "Commutative";
    case InstType::Atomic:
        return "Atomic";
    case InstType::Special:
        return "Special";
    case InstType::ArityMask:
        return "ArityMask";
    // Combinations without a name print in decimal: Op | Atomic is 512 + 2048, so "2560".
    default:
        return std::to_string(static_cast<std::int32_t>(value));
    }
}

} // namespace Shader::CodeGen::Glsl::Instructions
