/*
 * Generates SPIR-V for numeric conversions, for packing and unpacking of bit patterns, and for
 * vector element access. Plain conversions name a source type, a result type and an emitter and
 * leave the rest to Convert. 64-bit integers never leave a method as one value: they enter as two
 * U32 words and come out one word at a time, with the operation's index choosing the word. That
 * index becomes a literal in the instruction, so it is checked while generating.
 */
#include "Graphics.Shader/CodeGen/Spirv/CodeGenContext.h"
#include "Graphics.Shader/CodeGen/Spirv/Instructions.h"

#include "Common/Exception.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandType.h"
#include "Graphics.Shader/StructuredIr/AstOperand.h"
#include "Graphics.Shader/StructuredIr/AstOperation.h"

namespace Shader::CodeGen::Spirv {

using Spv::Instruction;
using Spv::LiteralInteger;
using StructuredIr::AstOperation;
using Translation::AggregateType;

namespace {

using ConvertEmit = Instruction* (Spv::Module::*)(Instruction*, Instruction*);

// The emitter must suit both types, since nothing here checks the pairing: a signed integer result
// goes with ConvertFToS, an unsigned one with ConvertFToU.
OperationResult Convert(CodeGenContext& context, AstOperation& operation, AggregateType sourceType,
                        AggregateType resultType, ConvertEmit emit) {
    Instruction* source = context.Get(sourceType, operation.GetSource(0));
    return OperationResult(resultType, (context.*emit)(context.GetType(resultType), source));
}

// The half selected by the operation's index; anything but 0 or 1 would name a component the
// pair does not have.
LiteralInteger HalfIndex(const AstOperation& operation) {
    // In the pairs built here component 0 is the low half and component 1 the high half.
    std::int32_t index = operation.Index();
    if (index != 0 && index != 1) {
        throw Common::IndexOutOfRangeException();
    }
    return LiteralInteger::FromInt32(index);
}

// The 64-bit integer type; Int64 is optional on the host, so only modules that convert to or from
// such an integer declare it.
Instruction* TypeInt64(CodeGenContext& context, bool isSigned) {
    // Requested together with the type, so that no caller can obtain a 64-bit integer type without
    // the capability that makes it valid.
    context.AddCapabilityOnce(Spv::Enums::Capability::Int64);
    return context.TypeInt(LiteralInteger::FromInt32(64), LiteralInteger::FromInt32(isSigned ? 1 : 0));
}

// The word of a float converted to a 64-bit integer that the operation's index names.
OperationResult ConvertToInt64Word(CodeGenContext& context, AstOperation& operation, AggregateType sourceType,
                                   bool isSigned) {
    // Converts the whole value and returns one half, so a full 64-bit result takes two operations,
    // with index 0 and index 1. The FP64 value 4294967301.0 (2^32 + 5) gives 5 for index 0 and 1
    // for index 1.
    Instruction* source = context.Get(sourceType, operation.GetSource(0));
    Instruction* type = TypeInt64(context, isSigned);
    Instruction* value = isSigned ? context.ConvertFToS(type, source) : context.ConvertFToU(type, source);
    // Viewing the integer as two U32 words leaves its bits unchanged, so from here on signed and
    // unsigned results are handled alike.
    Instruction* words = context.Bitcast(context.GetType(AggregateType::U32 | AggregateType::Vector2), value);
    Instruction* result = context.CompositeExtract(context.TypeU32(), words, {HalfIndex(operation)});
    return OperationResult(AggregateType::U32, result);
}

// A 64-bit integer given as its low and high words, converted to a float of the result type.
OperationResult ConvertFromInt64(CodeGenContext& context, AstOperation& operation, AggregateType resultType,
                                 bool isSigned) {
    Instruction* low = context.Get(AggregateType::U32, operation.GetSource(0));
    Instruction* high = context.Get(AggregateType::U32, operation.GetSource(1));
    // The low word has to come first, because a bitcast to a wider type takes component 0 as the
    // low-order bits.
    Instruction* words =
        context.CompositeConstruct(context.GetType(AggregateType::U32 | AggregateType::Vector2), {low, high});
    Instruction* value = context.Bitcast(TypeInt64(context, isSigned), words);
    Instruction* type = context.GetType(resultType);
    // Signedness decides the value: two words of 0xFFFFFFFF convert to -1.0 when signed and to
    // about 1.8e19 when unsigned.
    return OperationResult(resultType, isSigned ? context.ConvertSToF(type, value) : context.ConvertUToF(type, value));
}

} // namespace

OperationResult Instructions::GenerateConvertFP32ToFP64(CodeGenContext& context, AstOperation& operation) {
    return Convert(context, operation, AggregateType::FP32, AggregateType::FP64, &Spv::Module::FConvert);
}

// Narrowing may round, unlike the widening in GenerateConvertFP32ToFP64, which keeps each finite
// value exactly.
OperationResult Instructions::GenerateConvertFP64ToFP32(CodeGenContext& context, AstOperation& operation) {
    return Convert(context, operation, AggregateType::FP64, AggregateType::FP32, &Spv::Module::FConvert);
}

// The conversion truncates toward zero, so -2.7 becomes -2. SPIR-V leaves the result undefined if
// the truncated value does not fit the integer type.
OperationResult Instructions::GenerateConvertFP32ToS32(CodeGenContext& context, AstOperation& operation) {
    return Convert(context, operation, AggregateType::FP32, AggregateType::S32, &Spv::Module::ConvertFToS);
}

// Needs its own opcode because the valid range differs: 3000000000.0 fits U32 but not S32, and
// -3.0 the other way round.
OperationResult Instructions::GenerateConvertFP32ToU32(CodeGenContext& context, AstOperation& operation) {
    return Convert(context, operation, AggregateType::FP32, AggregateType::U32, &Spv::Module::ConvertFToU);
}

OperationResult Instructions::GenerateConvertFP64ToS32(CodeGenContext& context, AstOperation& operation) {
    return Convert(context, operation, AggregateType::FP64, AggregateType::S32, &Spv::Module::ConvertFToS);
}

OperationResult Instructions::GenerateConvertFP64ToU32(CodeGenContext& context, AstOperation& operation) {
    return Convert(context, operation, AggregateType::FP64, AggregateType::U32, &Spv::Module::ConvertFToU);
}

// Integers beyond 24 significant bits may be rounded, as FP32 cannot hold them all: 16777217 has
// no exact FP32 form.
OperationResult Instructions::GenerateConvertS32ToFP32(CodeGenContext& context, AstOperation& operation) {
    return Convert(context, operation, AggregateType::S32, AggregateType::FP32, &Spv::Module::ConvertSToF);
}

OperationResult Instructions::GenerateConvertS32ToFP64(CodeGenContext& context, AstOperation& operation) {
    return Convert(context, operation, AggregateType::S32, AggregateType::FP64, &Spv::Module::ConvertSToF);
}

OperationResult Instructions::GenerateConvertU32ToFP32(CodeGenContext& context, AstOperation& operation) {
    return Convert(context, operation, AggregateType::U32, AggregateType::FP32, &Spv::Module::ConvertUToF);
}

// Exact for the whole U32 range, since FP64 has 53 significant bits.
OperationResult Instructions::GenerateConvertU32ToFP64(CodeGenContext& context, AstOperation& operation) {
    return Convert(context, operation, AggregateType::U32, AggregateType::FP64, &Spv::Module::ConvertUToF);
}

OperationResult Instructions::GenerateConvertFP32ToS64(CodeGenContext& context, AstOperation& operation) {
    return ConvertToInt64Word(context, operation, AggregateType::FP32, true);
}

OperationResult Instructions::GenerateConvertFP32ToU64(CodeGenContext& context, AstOperation& operation) {
    return ConvertToInt64Word(context, operation, AggregateType::FP32, false);
}

OperationResult Instructions::GenerateConvertFP64ToS64(CodeGenContext& context, AstOperation& operation) {
    return ConvertToInt64Word(context, operation, AggregateType::FP64, true);
}

OperationResult Instructions::GenerateConvertFP64ToU64(CodeGenContext& context, AstOperation& operation) {
    return ConvertToInt64Word(context, operation, AggregateType::FP64, false);
}

OperationResult Instructions::GenerateConvertS64ToFP32(CodeGenContext& context, AstOperation& operation) {
    return ConvertFromInt64(context, operation, AggregateType::FP32, true);
}

OperationResult Instructions::GenerateConvertS64ToFP64(CodeGenContext& context, AstOperation& operation) {
    return ConvertFromInt64(context, operation, AggregateType::FP64, true);
}

OperationResult Instructions::GenerateConvertU64ToFP32(CodeGenContext& context, AstOperation& operation) {
    return ConvertFromInt64(context, operation, AggregateType::FP32, false);
}

OperationResult Instructions::GenerateConvertU64ToFP64(CodeGenContext& context, AstOperation& operation) {
    return ConvertFromInt64(context, operation, AggregateType::FP64, false);
}

// Joins two words into the bit pattern of a double; no numeric conversion takes place. A low word
// of 0 and a high word of 0x3FF00000 give 1.0.
OperationResult Instructions::GeneratePackDouble2x32(CodeGenContext& context, AstOperation& operation) {
    Instruction* low = context.Get(AggregateType::U32, operation.GetSource(0));
    Instruction* high = context.Get(AggregateType::U32, operation.GetSource(1));
    Instruction* vector =
        context.CompositeConstruct(context.GetType(AggregateType::U32 | AggregateType::Vector2), {low, high});
    return OperationResult(AggregateType::FP64, context.GlslPackDouble2x32(context.TypeFP64(), vector));
}

// Converts each FP32 to a 16-bit float and places the first in the low half: 1.0 and 2.0 become
// 0x3C00 and 0x4000, packed as 0x40003C00. Precision beyond a half float is lost.
OperationResult Instructions::GeneratePackHalf2x16(CodeGenContext& context, AstOperation& operation) {
    Instruction* low = context.Get(AggregateType::FP32, operation.GetSource(0));
    Instruction* high = context.Get(AggregateType::FP32, operation.GetSource(1));
    Instruction* vector =
        context.CompositeConstruct(context.GetType(AggregateType::FP32 | AggregateType::Vector2), {low, high});
    return OperationResult(AggregateType::U32, context.GlslPackHalf2x16(context.TypeU32(), vector));
}

// Reverses GeneratePackDouble2x32 one word at a time: for 1.0, index 0 gives 0 and index 1 gives
// 0x3FF00000.
OperationResult Instructions::GenerateUnpackDouble2x32(CodeGenContext& context, AstOperation& operation) {
    Instruction* value = context.Get(AggregateType::FP64, operation.GetSource(0));
    Instruction* vector =
        context.GlslUnpackDouble2x32(context.GetType(AggregateType::U32 | AggregateType::Vector2), value);
    Instruction* result = context.CompositeExtract(context.TypeU32(), vector, {HalfIndex(operation)});
    return OperationResult(AggregateType::U32, result);
}

// Reverses GeneratePackHalf2x16 one half at a time, widened to FP32: from 0x40003C00, index 0
// gives 1.0 and index 1 gives 2.0.
OperationResult Instructions::GenerateUnpackHalf2x16(CodeGenContext& context, AstOperation& operation) {
    Instruction* value = context.Get(AggregateType::U32, operation.GetSource(0));
    Instruction* vector =
        context.GlslUnpackHalf2x16(context.GetType(AggregateType::FP32 | AggregateType::Vector2), value);
    Instruction* result = context.CompositeExtract(context.TypeFP32(), vector, {HalfIndex(operation)});
    return OperationResult(AggregateType::FP32, result);
}

OperationResult Instructions::GenerateVectorExtract(CodeGenContext& context, AstOperation& operation) {
    AggregateType vectorType;
    // The vector keeps the type it already has, reported through vectorType; asking for a fixed
    // type would lose the component count needed below.
    Instruction* vector = context.GetWithType(operation.GetSource(0), vectorType);
    // Clearing the count bits leaves the element type, so a four-component FP32 vector yields
    // FP32.
    AggregateType elementType = vectorType & ~AggregateType::ElementCountMask;
    Instruction* elementSpvType = context.GetType(elementType);

    // An index that is itself an operation gives null here and takes the dynamic path at the end,
    // as does an operand that is not a constant.
    StructuredIr::AstOperand* indexOperand = operation.GetSource(1)->AsOperand();
    if (indexOperand != nullptr && indexOperand->Type() == IR::OperandType::Constant) {
        // A literal index past the vector's components would make an invalid module.
        std::int32_t count = (static_cast<std::int32_t>(vectorType & AggregateType::ElementCountMask) >>
                              static_cast<std::int32_t>(AggregateType::ElementCountShift)) +
                             1;
        std::int32_t index = indexOperand->Value();
        if (index < 0 || index >= count) {
            throw Common::IndexOutOfRangeException();
        }
        Instruction* result = context.CompositeExtract(elementSpvType, vector, {LiteralInteger::FromInt32(index)});
        return OperationResult(elementType, result);
    }

    // This index is known only when the shader runs, so it cannot be checked while generating; it
    // has to lie within the vector for the result to be defined.
    Instruction* index = context.Get(AggregateType::S32, operation.GetSource(1));
    return OperationResult(elementType, context.VectorExtractDynamic(elementSpvType, vector, index));
}

} // namespace Shader::CodeGen::Spirv
