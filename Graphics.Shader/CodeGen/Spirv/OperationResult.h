#pragma once

#include "Graphics.Shader/Translation/AggregateType.h"

namespace Spv {
class Instruction;
}

namespace Shader::CodeGen::Spirv {

// What every instruction generator returns: the SPIR-V value and the IR type it carries.
// Generators of operations that yield nothing return the invalid result.
struct OperationResult {
    Translation::AggregateType Type = Translation::AggregateType::Invalid;
    Spv::Instruction* Value = nullptr;

    constexpr OperationResult() = default;
    constexpr OperationResult(Translation::AggregateType type, Spv::Instruction* value) : Type(type), Value(value) {}

    static constexpr OperationResult Invalid() { return OperationResult(); }
};

} // namespace Shader::CodeGen::Spirv
