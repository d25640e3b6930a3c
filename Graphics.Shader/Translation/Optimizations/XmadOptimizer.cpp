/*
 * Scans a block for an Add that sums 16-bit partial products and puts a full 32-bit multiply in
 * its place. RunPass tries the 32 x 32 matcher, then the one for a 16-bit constant; both walk
 * backwards from the Add through the operations that assign its sources. The low-halves product is
 * matched first because it supplies the factors x and y, against which the other partial products
 * are compared. The block is changed only after a whole sequence has matched.
 */
#include "Graphics.Shader/Translation/Optimizations/XmadOptimizer.h"

#include "Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Graphics.Shader/IntermediateRepresentation/IrArena.h"
#include "Graphics.Shader/IntermediateRepresentation/NodeCell.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Graphics.Shader/Translation/Optimizations/Optimizer.h"
#include "Graphics.Shader/Translation/Optimizations/Utils.h"

namespace Shader::Translation::Optimizations {

using IR::BasicBlock;
using IR::Instruction;
using IR::IrArena;
using IR::NodeCell;
using IR::Operand;
using IR::OperandHelper;
using IR::OperandType;
using IR::Operation;

namespace {

// The operation assigning the operand when it has the instruction and exactly count sources.
Operation* AssignedBy(Operand* operand, Instruction inst, std::int32_t count) {
    Operation* operation = Utils::AssigningOperation(operand);
    if (operation == nullptr || operation->Inst() != inst || operation->SourcesCount() != count) {
        return nullptr;
    }
    return operation;
}

// Accepts null, so the result of Utils::AssigningOperation can be passed in unchecked.
bool IsShape(Operation* operation, Instruction inst, std::int32_t count) {
    return operation != nullptr && operation->Inst() == inst && operation->SourcesCount() == count;
}

// Both sequences end in an Add of a high and a low term. matchTerms checks the rest of the sequence
// from the two terms and finds the factors and the addend; a, b and c are those when it matches,
// null otherwise.
template <typename MatchTerms>
bool MatchFinalAdd(Operation* operation, Operand*& a, Operand*& b, Operand*& c, MatchTerms matchTerms) {
    // The outputs are cleared first and written only on success: a matcher that fails late has
    // already filled x and y, and these must not reach the caller.
    a = nullptr;
    b = nullptr;
    c = nullptr;
    Operand* x = nullptr;
    Operand* y = nullptr;
    Operand* addend = nullptr;
    // The high term has to be source 0 and the low term source 1; an Add with the two swapped does
    // not match.
    if (!IsShape(operation, Instruction::Add, 2) ||
        !matchTerms(operation->GetSource(0), operation->GetSource(1), x, y, addend)) {
        return false;
    }
    a = x;
    b = y;
    c = addend;
    return true;
}

} // namespace

void XmadOptimizer::RunPass(BasicBlock* block) {
    for (NodeCell* cell = block->Operations().First(); cell != nullptr; cell = cell->Next()) {
        Operation* operation = cell->Value()->AsOperation();
        if (operation == nullptr) {
            continue;
        }

        Operand* a = nullptr;
        Operand* b = nullptr;
        Operand* c = nullptr;
        if (!TryMatchXmad32x32Pattern(operation, a, b, c) && !TryMatchXmad32x16Pattern(operation, a, b, c)) {
            continue;
        }

        // The replacement goes in first, so that the factors keep a use and survive the
        // cascading removal of the old chain.
        Operand* dest = operation->Dest();
        NodeCell* last;
        // Without an addend the Multiply writes the old destination itself. With one, the product
        // goes to a new local and the Add writes the destination.
        if (c == nullptr) {
            last = block->Operations().AddAfter(
                cell, IrArena::New<Operation>(Instruction::Multiply, dest, std::initializer_list<Operand*>{a, b}));
        } else {
            Operand* temp = OperandHelper::Local();
            NodeCell* multiply = block->Operations().AddAfter(
                cell, IrArena::New<Operation>(Instruction::Multiply, temp, std::initializer_list<Operand*>{a, b}));
            last = block->Operations().AddAfter(
                multiply, IrArena::New<Operation>(Instruction::Add, dest, std::initializer_list<Operand*>{temp, c}));
        }
        Optimizer::RemoveNode(block, cell);
        // The scan resumes behind the last inserted node, since the old cell has left the list;
        // the new operations are not matched again.
        cell = last;
    }
}

// Matches x.lo * y.lo + c + (merge << 16) + ((x.hi * (merge >> 16)) << 16), where merge holds the
// low 16 bits of x.lo * y.hi below y.lo. With x = 0x00020003 and y = 0x00040005 the low product is
// 15, merge is 0x0005000C, and the shifted terms are 0x000C0000 and 0x000A0000. They add up to
// 0x0016000F, the low 32 bits of x * y; x.hi * y.hi would lie wholly above bit 31 and so has no
// term.
bool XmadOptimizer::TryMatchXmad32x32Pattern(Operation* operation, Operand*& a, Operand*& b, Operand*& c) {
    return MatchFinalAdd(operation, a, b, c, [](Operand* r0, Operand* r1, Operand*& x, Operand*& y, Operand*& addend) {
        Operation* sum = AssignedBy(r1, Instruction::Add, 2);
        if (sum == nullptr || !TryMatchLowTimesLow(sum->GetSource(0), x, y, addend)) {
            return false;
        }

        Operand* shifted = GetShifted16Source(sum->GetSource(1), Instruction::ShiftLeft);
        if (shifted == nullptr) {
            return false;
        }
        // The merge word is used twice, shifted left here and shifted right in the high product.
        // Copies are skipped at both places so that the same operand is compared.
        Operand* merge = GetCopySource(shifted);
        Operation* lowTimesHigh = Utils::AssigningOperation(merge);
        if (lowTimesHigh == nullptr || !TryMatchLowTimesHigh(lowTimesHigh, x, y)) {
            return false;
        }

        Operation* highTimesHigh = Utils::AssigningOperation(r0);
        return highTimesHigh != nullptr && TryMatchHighTimesHigh(highTimesHigh, x, merge);
    });
}

// Matches x.lo * y + c + ((x.hi * y) << 16) for a constant y. With x = 0x00030002 and y = 5 the
// terms are 10 and 15 << 16, together 0x000F000A, which is x * 5.
bool XmadOptimizer::TryMatchXmad32x16Pattern(Operation* operation, Operand*& a, Operand*& b, Operand*& c) {
    return MatchFinalAdd(operation, a, b, c, [](Operand* r0, Operand* r1, Operand*& x, Operand*& y, Operand*& addend) {
        if (!TryMatchLowTimesLow(r1, x, y, addend)) {
            return false;
        }

        Operation* highTimesLow = Utils::AssigningOperation(r0);
        if (highTimesLow == nullptr || !TryMatchHighTimesLow(highTimesLow, x, y)) {
            return false;
        }

        // Only a constant factor below 2^16 makes the high half of b zero, which the sequence assumes.
        return y->Type() == OperandType::Constant && (static_cast<std::uint32_t>(y->Value()) & 0xFFFF0000u) == 0;
    });
}

// Expects an optional Add around a Multiply of two masked factors. The outputs stay untouched on
// failure, and c is null when there is no addend.
bool XmadOptimizer::TryMatchLowTimesLow(Operand* product, Operand*& a, Operand*& b, Operand*& c) {
    Operation* operation = Utils::AssigningOperation(GetCopySource(product));
    Operand* addend = nullptr;
    // An Add of constant 0 has already been skipped as a copy, so an Add found here contributes an
    // addend. The product must be assigned directly to its source 0.
    if (IsShape(operation, Instruction::Add, 2)) {
        addend = operation->GetSource(1);
        operation = Utils::AssigningOperation(operation->GetSource(0));
    }
    if (!IsShape(operation, Instruction::Multiply, 2)) {
        return false;
    }
    // The factors are taken from before the mask: they are the full 32-bit operands that the
    // high-half matchers look for and that the new Multiply uses.
    Operand* x = GetMasked16Source(operation->GetSource(0));
    Operand* y = GetMasked16Source(operation->GetSource(1));
    if (x == nullptr || y == nullptr) {
        return false;
    }
    a = x;
    b = y;
    c = addend;
    return true;
}

// x and y come from the low product and are compared by identity. They are not null, so a helper
// that finds no mask or shift and returns null fails the comparison as well.
bool XmadOptimizer::TryMatchLowTimesHigh(Operation* operation, Operand* x, Operand* y) {
    // The merge form: low 16 bits of x.lo * y.hi, with y's low half moved into the high half.
    if (!IsShape(operation, Instruction::BitwiseOr, 2)) {
        return false;
    }
    Operand* masked = GetMasked16Source(operation->GetSource(0));
    if (masked == nullptr) {
        return false;
    }
    Operation* multiply = AssignedBy(GetCopySource(masked), Instruction::Multiply, 2);
    if (multiply == nullptr) {
        return false;
    }
    return GetMasked16Source(multiply->GetSource(0)) == x &&
           GetShifted16Source(multiply->GetSource(1), Instruction::ShiftRightU32) == y &&
           GetShifted16Source(operation->GetSource(1), Instruction::ShiftLeft) == y;
}

bool XmadOptimizer::TryMatchHighTimesLow(Operation* operation, Operand* x, Operand* y) {
    Operation* multiply = ShiftedProductOfHighX(operation, x);
    if (multiply == nullptr) {
        return false;
    }
    // y is a constant here, and every constant read is its own object: compare kind and value.
    Operand* low = GetMasked16Source(multiply->GetSource(1));
    // Equal kind and value prove equality only for a constant y; the caller rejects other kinds
    // right after this match.
    return low != nullptr && y != nullptr && low->Type() == y->Type() && low->Value() == y->Value();
}

// Here y is the merge word, not the factor: its upper half holds the factor's low half, so
// shifting it right by 16 yields that half. For a factor 0x00040005 the merge word is 0x0005xxxx,
// and the shift gives 5.
bool XmadOptimizer::TryMatchHighTimesHigh(Operation* operation, Operand* x, Operand* y) {
    Operation* multiply = ShiftedProductOfHighX(operation, x);
    if (multiply == nullptr) {
        return false;
    }
    Operand* high = GetShifted16Source(multiply->GetSource(1), Instruction::ShiftRightU32);
    return high != nullptr && GetCopySource(high) == y;
}

Operation* XmadOptimizer::ShiftedProductOfHighX(Operation* operation, Operand* x) {
    if (!IsShape(operation, Instruction::ShiftLeft, 2) || !Utils::IsConstant(operation->GetSource(1), 16)) {
        return nullptr;
    }
    Operation* multiply = AssignedBy(operation->GetSource(0), Instruction::Multiply, 2);
    if (multiply == nullptr || GetShifted16Source(multiply->GetSource(0), Instruction::ShiftRightU32) != x) {
        return nullptr;
    }
    return multiply;
}

// An Add of constant 0 passes its source 0 on unchanged and so counts as a copy; the zero is
// looked for in source 1 only.
bool XmadOptimizer::IsCopy(Operation* operation) {
    if (operation->Inst() == Instruction::Copy) {
        return operation->SourcesCount() == 1;
    }
    return IsShape(operation, Instruction::Add, 2) && Utils::IsConstant(operation->GetSource(1), 0);
}

// Follows a chain of copies to the first operand that no copy assigns, which is the given operand
// itself when there is no chain.
Operand* XmadOptimizer::GetCopySource(Operand* operand) {
    for (Operation* operation = Utils::AssigningOperation(operand); operation != nullptr && IsCopy(operation);
         operation = Utils::AssigningOperation(operand)) {
        operand = operation->GetSource(0);
    }
    return operand;
}

// The operand before an AND with 0xFFFF, or null. The constant must be source 1, and copies are
// not looked through.
Operand* XmadOptimizer::GetMasked16Source(Operand* operand) {
    Operation* operation = AssignedBy(operand, Instruction::BitwiseAnd, 2);
    if (operation == nullptr || !Utils::IsConstant(operation->GetSource(1), 0xFFFF)) {
        return nullptr;
    }
    return operation->GetSource(0);
}

// The operand before a shift by exactly 16 of the given kind, or null; the left and right shifts
// of the sequences share this check.
Operand* XmadOptimizer::GetShifted16Source(Operand* operand, Instruction inst) {
    Operation* operation = AssignedBy(operand, inst, 2);
    if (operation == nullptr || !Utils::IsConstant(operation->GetSource(1), 16)) {
        return nullptr;
    }
    return operation->GetSource(0);
}

} // namespace Shader::Translation::Optimizations
