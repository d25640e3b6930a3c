/*
 * Generates the SPIR-V for arithmetic operations. Most methods only choose emitters from the
 * context's delegate table and leave reading the sources and wrapping the result to shared helpers
 * such as GenerateUnary and GenerateBinary. Where two emitters are passed, the first is the float
 * form and the second the integer form; a null second one means the operation has no integer form
 * here. Operations whose unsigned result differs from the signed one have U32 methods of their
 * own. The high-word multiplications build their instructions directly, because their result is a
 * structure.
 */
#include "Graphics.Shader/CodeGen/Spirv/CodeGenContext.h"
#include "Graphics.Shader/CodeGen/Spirv/Instructions.h"

#include "Graphics.Shader/StructuredIr/AstOperation.h"

namespace Shader::CodeGen::Spirv {

using Spv::Instruction;
using Spv::LiteralInteger;
using StructuredIr::AstOperation;
using Translation::AggregateType;

namespace {

// The high word of a 32 x 32 multiplication: the extended multiply yields a (low, high) pair.
OperationResult MultiplyHigh(CodeGenContext& context, AstOperation& operation, AggregateType type,
                             Instruction* (Spv::Module::*emit)(Instruction*, Instruction*, Instruction*)) {
    Instruction* elementType = context.GetType(type);
    // SPIR-V requires the result to be a structure of two members, both of the operand type.
    Instruction* resultType = context.TypeStruct(false, {elementType, elementType});
    Instruction* source1 = context.Get(type, operation.GetSource(0));
    Instruction* source2 = context.Get(type, operation.GetSource(1));
    Instruction* product = (context.*emit)(resultType, source1, source2);
    // Member 0 is the low word and member 1 the high word. For example, 0x80000000 times 4
    // unsigned is 0x200000000, so the low word is 0 and this returns 2.
    Instruction* high = context.CompositeExtract(elementType, product, {LiteralInteger::FromInt32(1)});
    return OperationResult(type, high);
}

} // namespace

OperationResult Instructions::GenerateAbsolute(CodeGenContext& context, AstOperation& operation) {
    const SpirvDelegates& d = context.Delegates();
    return GenerateUnary(context, operation, d.GlslFAbs, d.GlslSAbs);
}

OperationResult Instructions::GenerateAdd(CodeGenContext& context, AstOperation& operation) {
    const SpirvDelegates& d = context.Delegates();
    // One integer form serves signed and unsigned values, since two's complement addition gives
    // the same bits for both. Subtraction and the low word of a multiplication work the same way.
    return GenerateBinary(context, operation, d.FAdd, d.IAdd);
}

OperationResult Instructions::GenerateCeiling(CodeGenContext& context, AstOperation& operation) {
    return GenerateUnary(context, operation, context.Delegates().GlslCeil, nullptr);
}

OperationResult Instructions::GenerateClamp(CodeGenContext& context, AstOperation& operation) {
    const SpirvDelegates& d = context.Delegates();
    // The integer form compares as signed: 0xFFFFFFFF is -1 and clamps to 0 in the range 0 to 10.
    // GenerateClampU32 takes the same bits as the largest value and gives 10.
    return GenerateTernary(context, operation, d.GlslFClamp, d.GlslSClamp);
}

OperationResult Instructions::GenerateClampU32(CodeGenContext& context, AstOperation& operation) {
    return GenerateTernaryU32(context, operation, context.Delegates().GlslUClamp);
}

OperationResult Instructions::GenerateCosine(CodeGenContext& context, AstOperation& operation) {
    return GenerateUnary(context, operation, context.Delegates().GlslCos, nullptr);
}

// The hardware differences every row and column of a quad on its own; a plain derivative may be
// taken once per quad.
OperationResult Instructions::GenerateDdx(CodeGenContext& context, AstOperation& operation) {
    // The fine derivatives are only valid in a module that declares this capability. A shader may
    // hold many derivatives, hence the call that adds it once.
    context.AddCapabilityOnce(Spv::Enums::Capability::DerivativeControl);
    return GenerateUnaryFP32(context, operation, context.Delegates().DPdxFine);
}

OperationResult Instructions::GenerateDdy(CodeGenContext& context, AstOperation& operation) {
    context.AddCapabilityOnce(Spv::Enums::Capability::DerivativeControl);
    return GenerateUnaryFP32(context, operation, context.Delegates().DPdyFine);
}

OperationResult Instructions::GenerateDivide(CodeGenContext& context, AstOperation& operation) {
    const SpirvDelegates& d = context.Delegates();
    // The integer form is signed and drops the fraction toward zero, so -7 divided by 2 gives -3.
    return GenerateBinary(context, operation, d.FDiv, d.SDiv);
}

OperationResult Instructions::GenerateExponentB2(CodeGenContext& context, AstOperation& operation) {
    return GenerateUnary(context, operation, context.Delegates().GlslExp2, nullptr);
}

OperationResult Instructions::GenerateFloor(CodeGenContext& context, AstOperation& operation) {
    // Rounds toward negative infinity, so -1.5 becomes -2, where GenerateTruncate gives -1.
    return GenerateUnary(context, operation, context.Delegates().GlslFloor, nullptr);
}

OperationResult Instructions::GenerateFusedMultiplyAdd(CodeGenContext& context, AstOperation& operation) {
    return GenerateTernary(context, operation, context.Delegates().GlslFma, nullptr);
}

OperationResult Instructions::GenerateLogarithmB2(CodeGenContext& context, AstOperation& operation) {
    return GenerateUnary(context, operation, context.Delegates().GlslLog2, nullptr);
}

// The float forms give the other operand where one is a NaN, as FMNMX does; FMin and FMax leave
// that case undefined.
OperationResult Instructions::GenerateMaximum(CodeGenContext& context, AstOperation& operation) {
    const SpirvDelegates& d = context.Delegates();
    return GenerateBinary(context, operation, d.GlslNMax, d.GlslSMax);
}

OperationResult Instructions::GenerateMaximumU32(CodeGenContext& context, AstOperation& operation) {
    // Unsigned order matters once the top bit is set: between 0xFFFFFFFF and 1 this picks
    // 0xFFFFFFFF, while the signed form would pick 1.
    return GenerateBinaryU32(context, operation, context.Delegates().GlslUMax);
}

OperationResult Instructions::GenerateMinimum(CodeGenContext& context, AstOperation& operation) {
    const SpirvDelegates& d = context.Delegates();
    // NMin follows the same NaN rule as NMax in GenerateMaximum, so the two should be changed
    // together.
    return GenerateBinary(context, operation, d.GlslNMin, d.GlslSMin);
}

OperationResult Instructions::GenerateMinimumU32(CodeGenContext& context, AstOperation& operation) {
    return GenerateBinaryU32(context, operation, context.Delegates().GlslUMin);
}

OperationResult Instructions::GenerateModulo(CodeGenContext& context, AstOperation& operation) {
    // FMod gives a result with the sign of the divisor, so -1 modulo 3 is 2. FRem would take the
    // sign of the dividend and give -1.
    return GenerateBinary(context, operation, context.Delegates().FMod, nullptr);
}

OperationResult Instructions::GenerateMultiply(CodeGenContext& context, AstOperation& operation) {
    const SpirvDelegates& d = context.Delegates();
    return GenerateBinary(context, operation, d.FMul, d.IMul);
}

OperationResult Instructions::GenerateMultiplyHighS32(CodeGenContext& context, AstOperation& operation) {
    // Signedness changes the high word, though not the low one: 0xFFFFFFFF times 1 has the high
    // word 0xFFFFFFFF here, as -1, but 0 in the unsigned version.
    return MultiplyHigh(context, operation, AggregateType::S32, &Spv::Module::SMulExtended);
}

OperationResult Instructions::GenerateMultiplyHighU32(CodeGenContext& context, AstOperation& operation) {
    return MultiplyHigh(context, operation, AggregateType::U32, &Spv::Module::UMulExtended);
}

OperationResult Instructions::GenerateNegate(CodeGenContext& context, AstOperation& operation) {
    const SpirvDelegates& d = context.Delegates();
    // The integer form wraps, so the lowest 32-bit value, 0x80000000, stays as it is.
    return GenerateUnary(context, operation, d.FNegate, d.SNegate);
}

OperationResult Instructions::GenerateReciprocalSquareRoot(CodeGenContext& context, AstOperation& operation) {
    return GenerateUnary(context, operation, context.Delegates().GlslInverseSqrt, nullptr);
}

OperationResult Instructions::GenerateRound(CodeGenContext& context, AstOperation& operation) {
    // Halfway cases go to the even neighbour, as the GPU rounds.
    return GenerateUnary(context, operation, context.Delegates().GlslRoundEven, nullptr);
}

OperationResult Instructions::GenerateSine(CodeGenContext& context, AstOperation& operation) {
    return GenerateUnary(context, operation, context.Delegates().GlslSin, nullptr);
}

OperationResult Instructions::GenerateSquareRoot(CodeGenContext& context, AstOperation& operation) {
    return GenerateUnary(context, operation, context.Delegates().GlslSqrt, nullptr);
}

OperationResult Instructions::GenerateSubtract(CodeGenContext& context, AstOperation& operation) {
    const SpirvDelegates& d = context.Delegates();
    return GenerateBinary(context, operation, d.FSub, d.ISub);
}

OperationResult Instructions::GenerateTruncate(CodeGenContext& context, AstOperation& operation) {
    // Drops the fraction toward zero and stays a float; no conversion to an integer happens here.
    return GenerateUnary(context, operation, context.Delegates().GlslTrunc, nullptr);
}

} // namespace Shader::CodeGen::Spirv
