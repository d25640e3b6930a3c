#pragma once

#include "Common/EnumFlags.h"

#include <cstdint>
#include <string>

namespace Shader::CodeGen::Glsl::Instructions {

// How an instruction is written: operator, call or its own rendering; the low byte is the arity.
enum class InstType : std::int32_t {
    Commutative = 1 << 8,
    Op = 1 << 9,
    Call = 1 << 10,
    Atomic = 1 << 11,
    Special = 1 << 12,

    ArityMask = 0xFF,

    OpNullary = Op | 0,
    OpUnary = Op | 1,
    OpBinary = Op | 2,
    OpBinaryCom = Op | 2 | Commutative,
    OpTernary = Op | 3,

    CallNullary = Call | 0,
    CallUnary = Call | 1,
    CallBinary = Call | 2,
    CallTernary = Call | 3,
    CallQuaternary = Call | 4,

    // Atomics read one more source (the memory reference) than their data arguments.
    AtomicBinary = CallTernary | Atomic,
    AtomicTernary = CallQuaternary | Atomic,
};

MORVANE_ENUM_FLAGS(InstType)

std::string ToString(InstType value);

} // namespace Shader::CodeGen::Glsl::Instructions
