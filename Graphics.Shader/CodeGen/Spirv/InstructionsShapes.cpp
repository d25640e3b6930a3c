/*
 * Holds the common bodies that instruction generators delegate to. Each shape picks an operand
 * type, fetches the sources at it through the context, calls the emit member function it was given
 * with the matching SPIR-V result type, and returns the new instruction paired with that type. The
 * paired type must match the one the instruction was emitted with, since the OperationResult
 * carries it onwards. Shapes with both a float and an integer emitter choose by the instruction's
 * type flags; the others use fixed types and ignore the flags.
 */
#include "Graphics.Shader/CodeGen/Spirv/CodeGenContext.h"
#include "Graphics.Shader/CodeGen/Spirv/Instructions.h"

#include "Common/EnumFlags.h"
#include "Common/Exception.h"
#include "Graphics.Shader/IntermediateRepresentation/Instruction.h"
#include "Graphics.Shader/StructuredIr/AstOperation.h"
#include "Graphics.Shader/Translation/HostCapabilities.h"

namespace Shader::CodeGen::Spirv {

using Spv::Instruction;
using StructuredIr::AstOperation;
using Translation::AggregateType;

namespace {

// The float form chosen by the type flags; FP64 wins when both are set. Invalid means the integer
// form.
AggregateType FloatType(const AstOperation& operation) {
    if (Common::HasFlag(operation.Inst(), IR::Instruction::FP64)) {
        return AggregateType::FP64;
    }
    if (Common::HasFlag(operation.Inst(), IR::Instruction::FP32)) {
        return AggregateType::FP32;
    }
    return AggregateType::Invalid;
}

// Float-only instructions always carry a float flag; one that arrives without it still has only
// its float meaning, so it is generated at FP32 rather than failing.
AggregateType FloatOrIntegerType(const AstOperation& operation, bool hasIntegerForm) {
    // With no float flag, a shape given an integer emitter gets S32, while one given null for it
    // gets FP32. With FP32 and FP64 both set the answer is FP64 in either case. S32 is therefore
    // returned only when an integer emitter exists.
    AggregateType type = FloatType(operation);
    if (type == AggregateType::Invalid) {
        return hasIntegerForm ? AggregateType::S32 : AggregateType::FP32;
    }
    return type;
}

// A shape handed no operation for the chosen form cannot generate the instruction.
template <typename Emit> Emit Require(Emit emit, const AstOperation& operation) {
    // Calling through a null member pointer is undefined behaviour, so this throws first, naming
    // the instruction. Because the type choice already avoids S32 without an integer emitter, the
    // case caught here is a float type reaching a shape whose float emitter is null.
    if (emit == nullptr) {
        throw Common::InvalidOperationException("Instruction " + IR::ToString(operation.Inst()) +
                                                " has no form for its operand type.");
    }
    return emit;
}

// NoContraction keeps the driver from fusing this result with a neighbouring operation, such as a
// multiply and an add into one step with a single rounding. The decoration is left out in just one
// case: UseReducedPrecision is true and ForcePrecise() is false. A precise operation keeps it
// whatever the host setting.
void DecorateNoContraction(CodeGenContext& context, const AstOperation& operation, Instruction* result) {
    if (!context.HostCapabilities().UseReducedPrecision || operation.ForcePrecise()) {
        context.Decorate(result, Spv::Enums::Decoration::NoContraction);
    }
}

} // namespace

// Unlike the binary and ternary shapes, this one adds no NoContraction to its float results.
OperationResult Instructions::GenerateUnary(CodeGenContext& context, AstOperation& operation,
                                            SpirvDelegates::Unary emitF, SpirvDelegates::Unary emitI) {
    AggregateType type = FloatOrIntegerType(operation, emitI != nullptr);
    Instruction* source = context.Get(type, operation.GetSource(0));
    // FP32 and FP64 share emitF; the width comes from the result type passed to it.
    SpirvDelegates::Unary emit = Require(type == AggregateType::S32 ? emitI : emitF, operation);
    return OperationResult(type, (context.*emit)(context.GetType(type), source));
}

// The fixed-type shapes call their emitter without going through Require, so callers must pass a
// non-null one.
OperationResult Instructions::GenerateUnaryBool(CodeGenContext& context, AstOperation& operation,
                                                SpirvDelegates::Unary emitB) {
    Instruction* source = context.Get(AggregateType::Bool, operation.GetSource(0));
    return OperationResult(AggregateType::Bool, (context.*emitB)(context.TypeBool(), source));
}

// The source is fetched as FP32 even if the instruction carries the FP64 flag.
OperationResult Instructions::GenerateUnaryFP32(CodeGenContext& context, AstOperation& operation,
                                                SpirvDelegates::Unary emit) {
    Instruction* source = context.Get(AggregateType::FP32, operation.GetSource(0));
    return OperationResult(AggregateType::FP32, (context.*emit)(context.TypeFP32(), source));
}

OperationResult Instructions::GenerateUnaryS32(CodeGenContext& context, AstOperation& operation,
                                               SpirvDelegates::Unary emitS) {
    Instruction* source = context.Get(AggregateType::S32, operation.GetSource(0));
    return OperationResult(AggregateType::S32, (context.*emitS)(context.TypeS32(), source));
}

OperationResult Instructions::GenerateBinary(CodeGenContext& context, AstOperation& operation,
                                             SpirvDelegates::Binary emitF, SpirvDelegates::Binary emitI) {
    AggregateType type = FloatOrIntegerType(operation, emitI != nullptr);
    // Separate statements fix the order in which sources are fetched; as nested call arguments,
    // their evaluation order would be up to the compiler, and so could be the order of whatever
    // the fetches emit.
    Instruction* source1 = context.Get(type, operation.GetSource(0));
    Instruction* source2 = context.Get(type, operation.GetSource(1));
    // Integers leave before the decoration, because contraction concerns floating-point rounding
    // only.
    if (type == AggregateType::S32) {
        return OperationResult(type, (context.*Require(emitI, operation))(context.TypeS32(), source1, source2));
    }
    Instruction* result = (context.*Require(emitF, operation))(context.GetType(type), source1, source2);
    DecorateNoContraction(context, operation, result);
    return OperationResult(type, result);
}

OperationResult Instructions::GenerateBinaryBool(CodeGenContext& context, AstOperation& operation,
                                                 SpirvDelegates::Binary emitB) {
    Instruction* source1 = context.Get(AggregateType::Bool, operation.GetSource(0));
    Instruction* source2 = context.Get(AggregateType::Bool, operation.GetSource(1));
    return OperationResult(AggregateType::Bool, (context.*emitB)(context.TypeBool(), source1, source2));
}

OperationResult Instructions::GenerateBinaryS32(CodeGenContext& context, AstOperation& operation,
                                                SpirvDelegates::Binary emitS) {
    Instruction* source1 = context.Get(AggregateType::S32, operation.GetSource(0));
    Instruction* source2 = context.Get(AggregateType::S32, operation.GetSource(1));
    return OperationResult(AggregateType::S32, (context.*emitS)(context.TypeS32(), source1, source2));
}

// Differs from the S32 shape in how operands and result are typed: the bits 0xFFFFFFFF mean
// 4294967295 here and -1 there, which matters to operations that depend on sign.
OperationResult Instructions::GenerateBinaryU32(CodeGenContext& context, AstOperation& operation,
                                                SpirvDelegates::Binary emitU) {
    Instruction* source1 = context.Get(AggregateType::U32, operation.GetSource(0));
    Instruction* source2 = context.Get(AggregateType::U32, operation.GetSource(1));
    return OperationResult(AggregateType::U32, (context.*emitU)(context.TypeU32(), source1, source2));
}

// One type is chosen for all three sources and the result, so an instruction that mixes operand
// types needs a different shape.
OperationResult Instructions::GenerateTernary(CodeGenContext& context, AstOperation& operation,
                                              SpirvDelegates::Ternary emitF, SpirvDelegates::Ternary emitI) {
    AggregateType type = FloatOrIntegerType(operation, emitI != nullptr);
    Instruction* source1 = context.Get(type, operation.GetSource(0));
    Instruction* source2 = context.Get(type, operation.GetSource(1));
    Instruction* source3 = context.Get(type, operation.GetSource(2));
    if (type == AggregateType::S32) {
        return OperationResult(type,
                               (context.*Require(emitI, operation))(context.TypeS32(), source1, source2, source3));
    }
    Instruction* result = (context.*Require(emitF, operation))(context.GetType(type), source1, source2, source3);
    DecorateNoContraction(context, operation, result);
    return OperationResult(type, result);
}

OperationResult Instructions::GenerateTernaryU32(CodeGenContext& context, AstOperation& operation,
                                                 SpirvDelegates::Ternary emitU) {
    Instruction* source1 = context.Get(AggregateType::U32, operation.GetSource(0));
    Instruction* source2 = context.Get(AggregateType::U32, operation.GetSource(1));
    Instruction* source3 = context.Get(AggregateType::U32, operation.GetSource(2));
    return OperationResult(AggregateType::U32, (context.*emitU)(context.TypeU32(), source1, source2, source3));
}

// Only the value and the result are signed; offset and count are bit positions and are fetched as
// U32. With a sign-extending extract, value 0xF0, offset 4 and count 4 select the bits 1111 and
// give -1, where an unsigned extract would give 15.
OperationResult Instructions::GenerateBitfieldExtractS32(CodeGenContext& context, AstOperation& operation,
                                                         SpirvDelegates::Ternary emitS) {
    Instruction* value = context.Get(AggregateType::S32, operation.GetSource(0));
    Instruction* offset = context.Get(AggregateType::U32, operation.GetSource(1));
    Instruction* count = context.Get(AggregateType::U32, operation.GetSource(2));
    return OperationResult(AggregateType::S32, (context.*emitS)(context.TypeS32(), value, offset, count));
}

// Sources are read in the order base, insert, offset, count and passed on unchanged in that order.
// For a standard bitfield insert, base 0xFF00, insert 0xA, offset 4 and count 4 give 0xFFA0.
// Everything is U32 here, including the result, despite the emitter's name.
OperationResult Instructions::GenerateBitfieldInsert(CodeGenContext& context, AstOperation& operation,
                                                     SpirvDelegates::Quaternary emitS) {
    Instruction* base = context.Get(AggregateType::U32, operation.GetSource(0));
    Instruction* insert = context.Get(AggregateType::U32, operation.GetSource(1));
    Instruction* offset = context.Get(AggregateType::U32, operation.GetSource(2));
    Instruction* count = context.Get(AggregateType::U32, operation.GetSource(3));
    return OperationResult(AggregateType::U32, (context.*emitS)(context.TypeU32(), base, insert, offset, count));
}

} // namespace Shader::CodeGen::Spirv
