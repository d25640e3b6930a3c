/*
 * Maps the bitwise, bitfield, shift and logical operations of the shader's syntax tree onto single
 * SPIR-V instructions. Most methods pass a delegate from the context to a shared helper that reads
 * the operands, and the helper's name fixes the operand type: S32, U32 or Bool. The bit searches
 * have no such helper and call the GLSL extended instructions directly.
 */
#include "Graphics.Shader/CodeGen/Spirv/CodeGenContext.h"
#include "Graphics.Shader/CodeGen/Spirv/Instructions.h"

#include "Graphics.Shader/StructuredIr/AstOperation.h"

namespace Shader::CodeGen::Spirv {

using Spv::Instruction;
using StructuredIr::AstOperation;
using Translation::AggregateType;

// Counting ones gives the same answer for signed and unsigned operands, so S32 serves for both.
OperationResult Instructions::GenerateBitCount(CodeGenContext& context, AstOperation& operation) {
    return GenerateUnaryS32(context, operation, context.Delegates().BitCount);
}

// Calls the overload that also takes a delegate. The extracted field is sign-extended: the four
// bits 1111 come out as -1, where the unsigned form gives 15.
OperationResult Instructions::GenerateBitfieldExtractS32(CodeGenContext& context, AstOperation& operation) {
    return GenerateBitfieldExtractS32(context, operation, context.Delegates().BitFieldSExtract);
}

OperationResult Instructions::GenerateBitfieldExtractU32(CodeGenContext& context, AstOperation& operation) {
    return GenerateTernaryU32(context, operation, context.Delegates().BitFieldUExtract);
}

OperationResult Instructions::GenerateBitfieldInsert(CodeGenContext& context, AstOperation& operation) {
    return GenerateBitfieldInsert(context, operation, context.Delegates().BitFieldInsert);
}

OperationResult Instructions::GenerateBitfieldReverse(CodeGenContext& context, AstOperation& operation) {
    return GenerateUnaryS32(context, operation, context.Delegates().BitReverse);
}

OperationResult Instructions::GenerateBitwiseAnd(CodeGenContext& context, AstOperation& operation) {
    return GenerateBinaryS32(context, operation, context.Delegates().BitwiseAnd);
}

OperationResult Instructions::GenerateBitwiseExclusiveOr(CodeGenContext& context, AstOperation& operation) {
    return GenerateBinaryS32(context, operation, context.Delegates().BitwiseXor);
}

OperationResult Instructions::GenerateBitwiseNot(CodeGenContext& context, AstOperation& operation) {
    return GenerateUnaryS32(context, operation, context.Delegates().Not);
}

OperationResult Instructions::GenerateBitwiseOr(CodeGenContext& context, AstOperation& operation) {
    return GenerateBinaryS32(context, operation, context.Delegates().BitwiseOr);
}

// Gives the position of the lowest set bit, so 8 gives 3. For zero the instruction returns -1,
// which reads as 0xFFFFFFFF in the U32 result.
OperationResult Instructions::GenerateFindLSB(CodeGenContext& context, AstOperation& operation) {
    Instruction* source = context.Get(AggregateType::U32, operation.GetSource(0));
    return OperationResult(AggregateType::U32, context.GlslFindILsb(context.TypeU32(), source));
}

// For a negative source this finds the highest zero bit, not the highest one. The result is still
// U32, and both 0 and -1 give 0xFFFFFFFF.
OperationResult Instructions::GenerateFindMSBS32(CodeGenContext& context, AstOperation& operation) {
    Instruction* source = context.Get(AggregateType::S32, operation.GetSource(0));
    return OperationResult(AggregateType::U32, context.GlslFindSMsb(context.TypeU32(), source));
}

// Treats the top bit as an ordinary bit: 0x80000000 gives 31, where the signed search gives 30.
OperationResult Instructions::GenerateFindMSBU32(CodeGenContext& context, AstOperation& operation) {
    Instruction* source = context.Get(AggregateType::U32, operation.GetSource(0));
    return OperationResult(AggregateType::U32, context.GlslFindUMsb(context.TypeU32(), source));
}

OperationResult Instructions::GenerateLogicalAnd(CodeGenContext& context, AstOperation& operation) {
    return GenerateBinaryBool(context, operation, context.Delegates().LogicalAnd);
}

// On booleans, exclusive or is the same as not equal, and SPIR-V has no separate logical
// instruction for it.
OperationResult Instructions::GenerateLogicalExclusiveOr(CodeGenContext& context, AstOperation& operation) {
    return GenerateBinaryBool(context, operation, context.Delegates().LogicalNotEqual);
}

OperationResult Instructions::GenerateLogicalNot(CodeGenContext& context, AstOperation& operation) {
    return GenerateUnaryBool(context, operation, context.Delegates().LogicalNot);
}

OperationResult Instructions::GenerateLogicalOr(CodeGenContext& context, AstOperation& operation) {
    return GenerateBinaryBool(context, operation, context.Delegates().LogicalOr);
}

// All three shifts work on S32 operands and give S32; the instruction alone decides whether a
// right shift brings in sign bits or zeros.
OperationResult Instructions::GenerateShiftLeft(CodeGenContext& context, AstOperation& operation) {
    return GenerateBinaryS32(context, operation, context.Delegates().ShiftLeftLogical);
}

// Copies of the sign bit move in, so -8 shifted by 1 gives -4.
OperationResult Instructions::GenerateShiftRightS32(CodeGenContext& context, AstOperation& operation) {
    return GenerateBinaryS32(context, operation, context.Delegates().ShiftRightArithmetic);
}

// Zeros move in even though the operand is typed S32: -8 shifted by 1 gives 0x7FFFFFFC.
OperationResult Instructions::GenerateShiftRightU32(CodeGenContext& context, AstOperation& operation) {
    return GenerateBinaryS32(context, operation, context.Delegates().ShiftRightLogical);
}

} // namespace Shader::CodeGen::Spirv
