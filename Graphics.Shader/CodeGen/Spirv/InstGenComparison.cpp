/*
 * Turns comparison, select and NaN-test operations into SPIR-V instructions. Sources are read
 * through the context in one common type, the instruction is added, and its id comes back wrapped
 * in a result that records the type. The thin comparison methods only choose which emitters apply.
 * Signed and float comparisons share GenerateCompare, which picks between two emitters by the
 * operation's float flags, while the unsigned ones go through GenerateCompareU32. The methods hold
 * no state of their own; what they emit lands in the context in the order of the calls.
 */
#include "Graphics.Shader/CodeGen/Spirv/CodeGenContext.h"
#include "Graphics.Shader/CodeGen/Spirv/Instructions.h"

#include "Common/EnumFlags.h"
#include "Graphics.Shader/IntermediateRepresentation/Instruction.h"
#include "Graphics.Shader/StructuredIr/AstOperation.h"

namespace Shader::CodeGen::Spirv {

using Spv::Instruction;
using StructuredIr::AstOperation;
using Translation::AggregateType;

namespace {

// FP64 wins over FP32 when both flags are set; no flag means the signed integer form.
AggregateType OperandTypeOf(const AstOperation& operation) {
    if (Common::HasFlag(operation.Inst(), IR::Instruction::FP64)) {
        return AggregateType::FP64;
    }
    if (Common::HasFlag(operation.Inst(), IR::Instruction::FP32)) {
        return AggregateType::FP32;
    }
    return AggregateType::S32;
}

} // namespace

// Float comparisons are the ordered forms, so every one of them, not-equal included, is false
// when an operand is NaN.
OperationResult Instructions::GenerateCompare(CodeGenContext& context, AstOperation& operation,
                                              SpirvDelegates::Binary emitF, SpirvDelegates::Binary emitI) {
    // One type serves both operands, because a SPIR-V comparison needs operands of matching type
    // and has separate opcodes for floats and integers.
    AggregateType type = OperandTypeOf(operation);
    // The sources are fetched in separate statements because Get may add instructions, and C++
    // leaves the evaluation order of call arguments open.
    Instruction* source1 = context.Get(type, operation.GetSource(0));
    Instruction* source2 = context.Get(type, operation.GetSource(1));
    // FP32 and FP64 share emitF, since the SPIR-V float opcodes take either width. With FP64 set,
    // for example, both sources are read as FP64 and emitF is called.
    SpirvDelegates::Binary emit = type == AggregateType::S32 ? emitI : emitF;
    return OperationResult(AggregateType::Bool, (context.*emit)(context.TypeBool(), source1, source2));
}

// Ignores the float flags and reads both sources as U32. Signedness matters for ordering:
// 0xFFFFFFFF is greater than 1 here, but as S32 it is -1 and therefore less.
OperationResult Instructions::GenerateCompareU32(CodeGenContext& context, AstOperation& operation,
                                                 SpirvDelegates::Binary emitU) {
    Instruction* source1 = context.Get(AggregateType::U32, operation.GetSource(0));
    Instruction* source2 = context.Get(AggregateType::U32, operation.GetSource(1));
    return OperationResult(AggregateType::Bool, (context.*emitU)(context.TypeBool(), source1, source2));
}

// Equality has no U32 twin, because equal bits mean equal integers whichever way the sign is read.
OperationResult Instructions::GenerateCompareEqual(CodeGenContext& context, AstOperation& operation) {
    const SpirvDelegates& d = context.Delegates();
    return GenerateCompare(context, operation, d.FOrdEqual, d.IEqual);
}

OperationResult Instructions::GenerateCompareGreater(CodeGenContext& context, AstOperation& operation) {
    const SpirvDelegates& d = context.Delegates();
    return GenerateCompare(context, operation, d.FOrdGreaterThan, d.SGreaterThan);
}

OperationResult Instructions::GenerateCompareGreaterOrEqual(CodeGenContext& context, AstOperation& operation) {
    const SpirvDelegates& d = context.Delegates();
    return GenerateCompare(context, operation, d.FOrdGreaterThanEqual, d.SGreaterThanEqual);
}

OperationResult Instructions::GenerateCompareGreaterOrEqualU32(CodeGenContext& context, AstOperation& operation) {
    return GenerateCompareU32(context, operation, context.Delegates().UGreaterThanEqual);
}

OperationResult Instructions::GenerateCompareGreaterU32(CodeGenContext& context, AstOperation& operation) {
    return GenerateCompareU32(context, operation, context.Delegates().UGreaterThan);
}

OperationResult Instructions::GenerateCompareLess(CodeGenContext& context, AstOperation& operation) {
    const SpirvDelegates& d = context.Delegates();
    return GenerateCompare(context, operation, d.FOrdLessThan, d.SLessThan);
}

OperationResult Instructions::GenerateCompareLessOrEqual(CodeGenContext& context, AstOperation& operation) {
    const SpirvDelegates& d = context.Delegates();
    return GenerateCompare(context, operation, d.FOrdLessThanEqual, d.SLessThanEqual);
}

OperationResult Instructions::GenerateCompareLessOrEqualU32(CodeGenContext& context, AstOperation& operation) {
    return GenerateCompareU32(context, operation, context.Delegates().ULessThanEqual);
}

OperationResult Instructions::GenerateCompareLessU32(CodeGenContext& context, AstOperation& operation) {
    return GenerateCompareU32(context, operation, context.Delegates().ULessThan);
}

// For floats this is not the negation of GenerateCompareEqual: with a NaN operand both yield
// false, so one cannot be replaced by inverting the other.
OperationResult Instructions::GenerateCompareNotEqual(CodeGenContext& context, AstOperation& operation) {
    const SpirvDelegates& d = context.Delegates();
    return GenerateCompare(context, operation, d.FOrdNotEqual, d.INotEqual);
}

// Emits a select rather than a branch, so both values are computed whichever one is taken. The
// result has the type of the values, not Bool.
OperationResult Instructions::GenerateConditionalSelect(CodeGenContext& context, AstOperation& operation) {
    Instruction* condition = context.Get(AggregateType::Bool, operation.GetSource(0));
    // Without a float flag the values are selected as S32, booleans included; Get converts them.
    AggregateType type = OperandTypeOf(operation);
    Instruction* trueValue = context.Get(type, operation.GetSource(1));
    Instruction* falseValue = context.Get(type, operation.GetSource(2));
    return OperationResult(type, context.Select(context.GetType(type), condition, trueValue, falseValue));
}

// Falls back to FP32 rather than S32 when FP64 is absent, because the NaN test accepts only float
// operands; OperandTypeOf would give an integer for an operation without flags.
OperationResult Instructions::GenerateIsNan(CodeGenContext& context, AstOperation& operation) {
    AggregateType type =
        Common::HasFlag(operation.Inst(), IR::Instruction::FP64) ? AggregateType::FP64 : AggregateType::FP32;
    Instruction* source = context.Get(type, operation.GetSource(0));
    return OperationResult(AggregateType::Bool, context.IsNan(context.TypeBool(), source));
}

} // namespace Shader::CodeGen::Spirv
