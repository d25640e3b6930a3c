#pragma once

#include "Graphics.Shader/IntermediateRepresentation/Register.h"

#include <cstdint>

namespace Shader::IR {

class Operand;

// Factories of operands. Every call makes a new object in the current IR arena (outside an
// IrArena::Scope they fail with InvalidOperationException).
class OperandHelper {
public:
    static Operand* Argument(std::int32_t value);
    // Slot 0 to 31, word offset 0 to 0x7FFFFFF; anything else fails with ArgumentOutOfRangeException.
    static Operand* ConstantBuffer(std::int32_t slot, std::int32_t offset);
    static Operand* Constant(std::int32_t value);
    // The float's bits.
    static Operand* ConstantFloat(float value);
    static Operand* Label();
    // A fresh LocalVariable.
    static Operand* Local();
    static Operand* LocalVariable() { return Local(); }
    // The zero register reads as the constant 0 and the always-true predicate as -1.
    static Operand* Register(IR::Register reg);
    static Operand* Register(std::int32_t index, RegisterType type) { return Register(IR::Register(index, type)); }
    // Stands for a read that no definition reaches.
    static Operand* Undefined();
};

} // namespace Shader::IR
