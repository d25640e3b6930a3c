#pragma once

#include <cstdint>

namespace Shader::IR {
class Operand;
class Operation;
} // namespace Shader::IR

namespace Shader::Translation::Optimizations {

// Removes algebraic identities of integer operations (adding zero, masking with all ones,
// shifting by zero, selecting on a constant, comparing a comparison with zero) and the
// three-XOR swap idiom. Every rewrite turns the operation into a copy.
class Simplification {
public:
    static void RunPass(IR::Operation* operation);

private:
    static void TryEliminateBinaryOpCommutative(IR::Operation* operation, std::int32_t comparand);
    static void TryEliminateBinaryOpY(IR::Operation* operation, std::int32_t comparand);
    static void TryEliminateBitwiseAnd(IR::Operation* operation);
    static void TryEliminateBitwiseOr(IR::Operation* operation);
    static bool TryEliminateXorSwap(IR::Operation* operation);
    static void TryEliminateCompareNotEqual(IR::Operation* operation);
    static void TryEliminateConditionalSelect(IR::Operation* operation);
    static bool IsConstEqual(IR::Operand* operand, std::int32_t comparand);
};

} // namespace Shader::Translation::Optimizations
