#pragma once

#include "Graphics.Shader/IntermediateRepresentation/Instruction.h"

namespace Shader::IR {
class BasicBlock;
class Operand;
class Operation;
} // namespace Shader::IR

namespace Shader::Translation::Optimizations {

// Recognizes the XMAD sequences that make up a 32 x 32-bit multiply and a multiply by a 16-bit
// constant, and replaces the final Add by one Multiply (plus an Add of the first XMAD's addend).
// The half-word operations lose their uses and are left to dead-code removal.
class XmadOptimizer {
public:
    static void RunPass(IR::BasicBlock* block);

    static bool TryMatchXmad32x32Pattern(IR::Operation* operation, IR::Operand*& a, IR::Operand*& b, IR::Operand*& c);
    static bool TryMatchXmad32x16Pattern(IR::Operation* operation, IR::Operand*& a, IR::Operand*& b, IR::Operand*& c);

private:
    // The factors and the addend of the low-halves product that the operand holds, through copies.
    static bool TryMatchLowTimesLow(IR::Operand* product, IR::Operand*& a, IR::Operand*& b, IR::Operand*& c);
    static bool TryMatchLowTimesHigh(IR::Operation* operation, IR::Operand* x, IR::Operand* y);
    static bool TryMatchHighTimesLow(IR::Operation* operation, IR::Operand* x, IR::Operand* y);
    static bool TryMatchHighTimesHigh(IR::Operation* operation, IR::Operand* x, IR::Operand* y);
    // The multiply behind a product shifted left by 16 whose first factor is the high half of x;
    // null when the operation is no such shift. Both high-half products start so.
    static IR::Operation* ShiftedProductOfHighX(IR::Operation* operation, IR::Operand* x);

    static bool IsCopy(IR::Operation* operation);
    static IR::Operand* GetCopySource(IR::Operand* operand);
    static IR::Operand* GetMasked16Source(IR::Operand* operand);
    static IR::Operand* GetShifted16Source(IR::Operand* operand, IR::Instruction inst);
};

} // namespace Shader::Translation::Optimizations
