#pragma once

#include <cstdint>

namespace Shader::IR {
class Operand;
} // namespace Shader::IR

namespace Shader::Translation {
class EmitterContext;
} // namespace Shader::Translation

namespace Shader::Instructions {

// Turns the truth table of a three-input logic instruction into AND, OR, XOR and NOT operations:
// operand swaps and inversions rewrite the table until it matches one of a few known
// expressions, directly or complemented. The search order is fixed, so the IR is too.
class Lop3Expression {
public:
    using Operand = IR::Operand;
    using EmitterContext = Translation::EmitterContext;

    // Bit k holds the value for the inputs a = bit 2 of k, b = bit 1 of k, c = bit 0 of k, so the
    // inputs themselves have the tables 0xF0, 0xCC and 0xAA.
    using TruthTable = std::uint8_t;

    // Only the low 8 bits of table count. Null only if no attempt matches, which no table reaches.
    static Operand* GetFromTruthTable(EmitterContext& context, Operand* a, Operand* b, Operand* c, std::int32_t table);

    // The expression of one of the known tables; null (and nothing appended) for the others.
    static Operand* GetExpr(TruthTable table, EmitterContext& context, Operand* x, Operand* y, Operand* z);

    // The table whose bit p_k is bit k of table; the arguments give the new positions of bits 7
    // down to 0.
    static TruthTable PermuteTable(TruthTable table, std::int32_t p7, std::int32_t p6, std::int32_t p5, std::int32_t p4,
                                   std::int32_t p3, std::int32_t p2, std::int32_t p1, std::int32_t p0);
};

} // namespace Shader::Instructions
