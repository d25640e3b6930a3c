/*
 * Rewrites an 8-bit truth table into bitwise IR by trying 64 variants of the same function in a
 * fixed order. GetFromTruthTable swaps or inverts the operands and has PermuteTable move the
 * table's bits to match, then hands both to GetExpr, which appends the operations for a table it
 * knows. Operands and table must change together at every step, or the expression found would
 * compute another function. A table that misses is tried again as its complement, with a NOT on
 * the result.
 */
#include "Graphics.Shader/Instructions/Lop3Expression.h"

#include "Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Graphics.Shader/Translation/EmitterContextInsts.h"

#include <utility>

namespace Shader::Instructions {

using IR::OperandHelper;
using Insts = Translation::EmitterContextInsts;

// The bits of i choose the variant: 1, 2 and 4 are swaps, 8, 16 and 32 inversions. As the swaps
// come first, variants without a NOT on an input are tried before the others. Table 0xCC (just b)
// misses at i = 0; at i = 1 x and y are swapped, the table becomes 0xF0 and b is returned with
// nothing appended.
Lop3Expression::Operand* Lop3Expression::GetFromTruthTable(EmitterContext& context, Operand* a, Operand* b, Operand* c,
                                                           std::int32_t table) {
    TruthTable original = static_cast<TruthTable>(static_cast<std::uint32_t>(table) & 0xFFu);

    // Each round starts again from the original operands and table, so the steps of one variant do
    // not carry over into the next.
    for (std::int32_t i = 0; i < 64; i++) {
        Operand* x = a;
        Operand* y = b;
        Operand* z = c;
        TruthTable t = original;

        // The swaps act on the current x, y and z, not on a, b and c, so their order matters when
        // several bits of i are set.
        if ((i & 1) != 0) {
            std::swap(x, y);
            t = PermuteTable(t, 7, 6, 3, 2, 5, 4, 1, 0);
        }
        if ((i & 2) != 0) {
            std::swap(x, z);
            t = PermuteTable(t, 7, 3, 5, 1, 6, 2, 4, 0);
        }
        if ((i & 4) != 0) {
            std::swap(y, z);
            t = PermuteTable(t, 7, 5, 6, 4, 3, 1, 2, 0);
        }
        // The inversions stay in the IR even when this attempt finds nothing.
        if ((i & 8) != 0) {
            // Inverting x exchanges the table's upper and lower halves. Table 0x30 (a AND NOT b)
            // first matches here, at i = 8: it becomes 0x03, whose complement 0xFC is x OR y,
            // which gives NOT(NOT a OR b).
            x = Insts::BitwiseNot(context, x);
            t = PermuteTable(t, 3, 2, 1, 0, 7, 6, 5, 4);
        }
        if ((i & 16) != 0) {
            y = Insts::BitwiseNot(context, y);
            t = PermuteTable(t, 5, 4, 7, 6, 1, 0, 3, 2);
        }
        if ((i & 32) != 0) {
            z = Insts::BitwiseNot(context, z);
            t = PermuteTable(t, 6, 7, 4, 5, 2, 3, 0, 1);
        }

        if (Operand* result = GetExpr(t, context, x, y, z)) {
            return result;
        }
        // The ~ works on a promoted int, so the mask is needed to get back to a table of 8 bits.
        if (Operand* result = GetExpr(static_cast<TruthTable>(~t & 0xFFu), context, x, y, z)) {
            return Insts::BitwiseNot(context, result);
        }
    }
    return nullptr;
}

// Each row can be checked by putting 0xF0, 0xCC and 0xAA in for x, y and z. For 0xCA, which
// selects y where x is set and z elsewhere: 0xF0 & 0xCC = 0xC0, 0x0F & 0xAA = 0x0A, and their OR
// is 0xCA.
Lop3Expression::Operand* Lop3Expression::GetExpr(TruthTable table, EmitterContext& context, Operand* x, Operand* y,
                                                 Operand* z) {
    switch (table) {
    case 0x00:
        return OperandHelper::Constant(0);
    // Set where exactly one input is set: 0xFC ^ (0xAA | 0xC0) = 0xFC ^ 0xEA = 0x16.
    case 0x16: {
        Operand* t1 = Insts::BitwiseOr(context, x, y);
        Operand* t2 = Insts::BitwiseAnd(context, x, y);
        Operand* t3 = Insts::BitwiseOr(context, z, t2);
        return Insts::BitwiseExclusiveOr(context, t1, t3);
    }
    case 0x1A: {
        Operand* t1 = Insts::BitwiseExclusiveOr(context, x, z);
        Operand* t2 = Insts::BitwiseNot(context, y);
        Operand* t3 = Insts::BitwiseOr(context, t2, z);
        return Insts::BitwiseAnd(context, t1, t3);
    }
    case 0x1E: {
        Operand* t1 = Insts::BitwiseOr(context, y, z);
        return Insts::BitwiseExclusiveOr(context, x, t1);
    }
    case 0x3C:
        return Insts::BitwiseExclusiveOr(context, x, y);
    case 0x60: {
        Operand* t1 = Insts::BitwiseExclusiveOr(context, y, z);
        return Insts::BitwiseAnd(context, x, t1);
    }
    case 0x78: {
        Operand* t1 = Insts::BitwiseAnd(context, y, z);
        return Insts::BitwiseExclusiveOr(context, x, t1);
    }
    case 0x7E: {
        Operand* t1 = Insts::BitwiseExclusiveOr(context, x, y);
        Operand* t2 = Insts::BitwiseExclusiveOr(context, x, z);
        return Insts::BitwiseOr(context, t1, t2);
    }
    case 0x80: {
        Operand* t1 = Insts::BitwiseAnd(context, y, z);
        return Insts::BitwiseAnd(context, x, t1);
    }
    case 0x96: {
        Operand* t1 = Insts::BitwiseExclusiveOr(context, y, z);
        return Insts::BitwiseExclusiveOr(context, x, t1);
    }
    case 0xC0:
        return Insts::BitwiseAnd(context, x, y);
    case 0xCA: {
        Operand* t1 = Insts::BitwiseAnd(context, x, y);
        Operand* t2 = Insts::BitwiseNot(context, x);
        Operand* t3 = Insts::BitwiseAnd(context, t2, z);
        return Insts::BitwiseOr(context, t1, t3);
    }
    case 0xE0: {
        Operand* t1 = Insts::BitwiseOr(context, y, z);
        return Insts::BitwiseAnd(context, x, t1);
    }
    // The majority of the three inputs: 0xFC & 0xEA = 0xE8.
    case 0xE8: {
        Operand* t1 = Insts::BitwiseOr(context, x, y);
        Operand* t2 = Insts::BitwiseAnd(context, x, y);
        Operand* t3 = Insts::BitwiseOr(context, z, t2);
        return Insts::BitwiseAnd(context, t1, t3);
    }
    case 0xF0:
        return x;
    case 0xF6: {
        Operand* t1 = Insts::BitwiseExclusiveOr(context, y, z);
        return Insts::BitwiseOr(context, x, t1);
    }
    case 0xF8: {
        Operand* t1 = Insts::BitwiseAnd(context, y, z);
        return Insts::BitwiseOr(context, x, t1);
    }
    case 0xFC:
        return Insts::BitwiseOr(context, x, y);
    case 0xFE: {
        Operand* t1 = Insts::BitwiseOr(context, y, z);
        return Insts::BitwiseOr(context, x, t1);
    }
    // Matched directly, so an all-ones result is one constant and not an inverted 0.
    case 0xFF:
        return OperandHelper::Constant(-1);
    default:
        return nullptr;
    }
}

Lop3Expression::TruthTable Lop3Expression::PermuteTable(TruthTable table, std::int32_t p7, std::int32_t p6,
                                                        std::int32_t p5, std::int32_t p4, std::int32_t p3,
                                                        std::int32_t p2, std::int32_t p1, std::int32_t p0) {
    // The parameters run from bit 7 down, the array from bit 0 up, so that positions[k] is p_k.
    const std::int32_t positions[8] = {p0, p1, p2, p3, p4, p5, p6, p7};
    std::uint32_t result = 0;
    for (std::int32_t k = 0; k < 8; k++) {
        std::uint32_t bit = (static_cast<std::uint32_t>(table) >> k) & 1u;
        result |= bit << (static_cast<std::uint32_t>(positions[k]) & 31u);
    }
    return static_cast<TruthTable>(result & 0xFFu);
}

} // namespace Shader::Instructions
