#pragma once

#include "Graphics.Shader/Decoders/InstEnums.h"
#include "Graphics.Shader/IntermediateRepresentation/Instruction.h"

#include <cstdint>
#include <utility>

namespace Shader::IR {
class Operand;
} // namespace Shader::IR

namespace Shader::Translation {
class EmitterContext;
} // namespace Shader::Translation

namespace Shader::Instructions {

// Integer helpers shared by the emitters: format limits, predicate combination, byte and
// half-word selection, the zero and sign flags, and 64-bit negation and carries. Stateless.
class InstEmitAluHelper {
public:
    using Operand = IR::Operand;
    using EmitterContext = Translation::EmitterContext;

    // Limits of a destination format, as 64-bit values (the unsigned 32-bit maximum is
    // positive). Formats without a 32-bit-or-narrower range fail with ArgumentException.
    static std::int64_t GetIntMin(Decoders::IDstFmt type);
    static std::int64_t GetIntMax(Decoders::IDstFmt type);
    static std::int64_t GetIntMin(Decoders::ISrcDstFmt type);
    static std::int64_t GetIntMax(Decoders::ISrcDstFmt type);

    // AND, OR or XOR of two IR booleans; any other operation returns a unchanged.
    static Operand* GetPredLogicalOp(EmitterContext& context, Decoders::BoolOp op, Operand* a, Operand* b);
    // The two predicates a comparison that sets predicates writes: destPred = test op source and
    // destPredInv = !test op source, with the source predicate read (and inverted) as given.
    static void SetPredicatePair(EmitterContext& context, Decoders::BoolOp op, Operand* test, int srcPred,
                                 bool srcPredInv, int destPred, int destPredInv);

    // The selected byte or half-word widened to 32 bits; selectors without a part give src.
    static Operand* Extend(EmitterContext& context, Operand* src, Decoders::VectorSelect select);

    // Z and N from an integer result; with extended, Z stays set only while every word so far was
    // zero. Nothing when setCC is false.
    static void SetZnFlags(EmitterContext& context, Operand* dest, bool setCC, bool extended = false);
    static void SetFPZnFlags(EmitterContext& context, Operand* dest, bool setCC,
                             IR::Instruction fpType = IR::Instruction::FP32);

    // Two's complement of high:low; returns (low, high).
    static std::pair<Operand*, Operand*> NegateLong(EmitterContext& context, Operand* low, Operand* high);

    // a + b; carry receives 1 when the unsigned addition wrapped, else 0.
    static Operand* AddWithCarry(EmitterContext& context, Operand* a, Operand* b, Operand*& carry);
};

} // namespace Shader::Instructions
