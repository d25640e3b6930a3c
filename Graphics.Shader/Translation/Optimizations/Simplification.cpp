/*
 * Replaces an integer operation whose constant operand makes it redundant with a plain copy of the
 * operand or constant it equals. RunPass is the entry point: it looks at one operation, picks a
 * rule by instruction, and the rule either rewrites that operation in place or leaves it as it
 * was. No state is kept between calls, so a caller can run it again on the same operation after
 * its sources have changed. The XOR swap rule is the one that also rewrites other operations,
 * namely those that assign the two sources.
 */
#include "Graphics.Shader/Translation/Optimizations/Simplification.h"

#include "Graphics.Shader/IntermediateRepresentation/InstructionExtensions.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Graphics.Shader/Translation/Optimizations/Utils.h"

#include <utility>

namespace Shader::Translation::Optimizations {

using IR::Instruction;
using IR::Operand;
using IR::OperandHelper;
using IR::OperandType;
using IR::Operation;

void Simplification::RunPass(Operation* operation) {
    // Integer forms only: the instruction is compared on its whole value, type flags included.
    switch (operation->Inst()) {
    // Zero is neutral on either side of an addition, so both x + 0 and 0 + x become a copy of the
    // other operand.
    case Instruction::Add:
        TryEliminateBinaryOpCommutative(operation, 0);
        break;
    case Instruction::BitwiseAnd:
        TryEliminateBitwiseAnd(operation);
        break;
    case Instruction::BitwiseExclusiveOr:
        // The swap idiom is tried first and its result matters: on success the operation is
        // already a copy, and the x ^ 0 rule must not run on it.
        if (!TryEliminateXorSwap(operation)) {
            TryEliminateBinaryOpCommutative(operation, 0);
        }
        break;
    case Instruction::BitwiseOr:
        TryEliminateBitwiseOr(operation);
        break;
    case Instruction::CompareNotEqual:
        TryEliminateCompareNotEqual(operation);
        break;
    case Instruction::ConditionalSelect:
        TryEliminateConditionalSelect(operation);
        break;
    // The neutral value here is 1, not 0. A multiplication by 0 is not folded by this rule.
    case Instruction::Multiply:
        TryEliminateBinaryOpCommutative(operation, 1);
        break;
    // Zero is neutral only as the second operand of these: 5 - 0 is 5, but 0 - 5 is -5, and 0 << 3
    // is not 3. That is why they use the one-sided rule.
    case Instruction::ShiftLeft:
    case Instruction::ShiftRightS32:
    case Instruction::ShiftRightU32:
    case Instruction::Subtract:
        TryEliminateBinaryOpY(operation, 0);
        break;
    default:
        break;
    }
}

// Only an operand that is itself a constant matches; a variable assigned from a constant does not.
bool Simplification::IsConstEqual(Operand* operand, std::int32_t comparand) {
    return Utils::IsConstant(operand, comparand);
}

void Simplification::TryEliminateBinaryOpCommutative(Operation* operation, std::int32_t comparand) {
    if (operation->SourcesCount() != 2) {
        return;
    }
    // Both operands are fetched before the rewrite, since TurnInto replaces the sources of the
    // operation. If both equal the comparand, the first branch copies y, which is the right result
    // for 0 + 0 as well as 1 * 1.
    Operand* x = operation->GetSource(0);
    Operand* y = operation->GetSource(1);
    if (IsConstEqual(x, comparand)) {
        operation->TurnInto(Instruction::Copy, y);
    } else if (IsConstEqual(y, comparand)) {
        operation->TurnInto(Instruction::Copy, x);
    }
}

void Simplification::TryEliminateBinaryOpY(Operation* operation, std::int32_t comparand) {
    if (operation->SourcesCount() != 2) {
        return;
    }
    if (IsConstEqual(operation->GetSource(1), comparand)) {
        operation->TurnInto(Instruction::Copy, operation->GetSource(0));
    }
}

void Simplification::TryEliminateBitwiseAnd(Operation* operation) {
    if (operation->SourcesCount() != 2) {
        return;
    }
    Operand* x = operation->GetSource(0);
    Operand* y = operation->GetSource(1);
    // All ones is the neutral mask, so the other operand survives. If the operands are -1 and 0,
    // this branch already yields the 0 by copying it.
    if (IsConstEqual(x, -1)) {
        operation->TurnInto(Instruction::Copy, y);
    } else if (IsConstEqual(y, -1)) {
        operation->TurnInto(Instruction::Copy, x);
    } else if (IsConstEqual(x, 0) || IsConstEqual(y, 0)) {
        // A zero on either side clears every bit, so the other operand no longer matters and a
        // fresh constant becomes the source.
        operation->TurnInto(Instruction::Copy, OperandHelper::Constant(0));
    }
}

void Simplification::TryEliminateBitwiseOr(Operation* operation) {
    if (operation->SourcesCount() != 2) {
        return;
    }
    Operand* x = operation->GetSource(0);
    Operand* y = operation->GetSource(1);
    if (IsConstEqual(x, 0)) {
        operation->TurnInto(Instruction::Copy, y);
    } else if (IsConstEqual(y, 0)) {
        // The roles of 0 and -1 are the reverse of those in the AND rule: 0 keeps the other
        // operand, while -1 sets every bit whatever the other operand holds.
        operation->TurnInto(Instruction::Copy, x);
    } else if (IsConstEqual(x, -1) || IsConstEqual(y, -1)) {
        operation->TurnInto(Instruction::Copy, OperandHelper::Constant(-1));
    }
}

// Worked through with s0 = 6 and s1 = 3: p = 5, q = 5 ^ 3 = 6, z = 5 ^ 6 = 3. After the rewrite p
// copies 3, q copies 6 and z copies p, so q and z keep their values while p changes from 5 to 3.
// That change is why the uses of p are counted before anything is touched.
bool Simplification::TryEliminateXorSwap(Operation* operation) {
    // z = p ^ q with p = s0 ^ s1 and q = p ^ s1 is the swap idiom: p ends as s1, q as s0.
    if (operation->SourcesCount() != 2) {
        return false;
    }
    Operand* p = operation->GetSource(0);
    Operand* q = operation->GetSource(1);
    Operation* x1 = Utils::AssigningOperation(p);
    Operation* x2 = Utils::AssigningOperation(q);
    if (x1 == nullptr || x2 == nullptr || x1 == x2 || x1->Inst() != Instruction::BitwiseExclusiveOr ||
        x2->Inst() != Instruction::BitwiseExclusiveOr || x1->SourcesCount() != 2 || x2->SourcesCount() != 2) {
        return false;
    }
    // Both are read before x1 is rewritten: once x1 is a copy of s1, s0 can no longer be reached
    // through it, yet x2 still needs it.
    Operand* s0 = x1->GetSource(0);
    Operand* s1 = x1->GetSource(1);
    // Only this operand order is recognised. The same value written as s1 ^ p, or a final XOR with
    // q first, is left alone.
    if (x2->GetSource(0) != p || x2->GetSource(1) != s1) {
        return false;
    }
    // With any other reader of p, giving p a new value would change what that reader sees.
    if (p->UseOps().Count() != 2) {
        return false;
    }
    x1->TurnInto(Instruction::Copy, s1);
    x2->TurnInto(Instruction::Copy, s0);
    operation->TurnInto(Instruction::Copy, p);
    return true;
}

void Simplification::TryEliminateCompareNotEqual(Operation* operation) {
    if (operation->SourcesCount() != 2) {
        return;
    }
    Operand* x = operation->GetSource(0);
    Operand* y = operation->GetSource(1);
    // Moves a constant to the right so that one test covers both orders. Inequality is symmetric,
    // so the swapped sources may stay even when the rule goes no further.
    if (x->Type() == OperandType::Constant) {
        operation->SetSource(0, y);
        operation->SetSource(1, x);
        std::swap(x, y);
    }
    if (!IsConstEqual(y, 0)) {
        return;
    }
    // A comparison already yields -1 or 0, so comparing it with zero changes nothing.
    Operation* assigning = Utils::AssigningOperation(x);
    // The source must be a comparison: for an ordinary value such as 5, 5 != 0 yields -1, and a
    // copy would yield 5.
    if (assigning != nullptr && IR::InstructionExtensions::IsComparison(assigning->Inst())) {
        operation->TurnInto(Instruction::Copy, x);
    }
}

void Simplification::TryEliminateConditionalSelect(Operation* operation) {
    if (operation->SourcesCount() != 3) {
        return;
    }
    Operand* condition = operation->GetSource(0);
    if (condition->Type() != OperandType::Constant) {
        return;
    }
    // Any nonzero condition picks source 1, not just -1; zero picks source 2.
    Operand* chosen = operation->GetSource(condition->Value() != 0 ? 1 : 2);
    operation->TurnInto(Instruction::Copy, chosen);
}

} // namespace Shader::Translation::Optimizations
