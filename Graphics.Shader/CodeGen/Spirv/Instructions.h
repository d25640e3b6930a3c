#pragma once

#include "Graphics.Shader/CodeGen/Spirv/OperationResult.h"
#include "Graphics.Shader/CodeGen/Spirv/SpirvDelegates.h"
#include "Graphics.Shader/IntermediateRepresentation/IoVariable.h"
#include "Graphics.Shader/Translation/AggregateType.h"

#include <cstdint>

namespace Spv {
class Instruction;
}

namespace Shader::StructuredIr {
class AstOperation;
class AstTextureOperation;
} // namespace Shader::StructuredIr

namespace Shader::CodeGen::Spirv {

class CodeGenContext;
struct SamplerDeclaration;

// One generator per IR instruction, reached through a table indexed by the instruction's low 16
// bits, and the shapes most generators are written in: fetch the sources at fixed types, apply
// one emit operation, return the value with its type. The generators live in several files by
// family; this header declares them all.
class Instructions {
public:
    using Generator = OperationResult (*)(CodeGenContext& context, StructuredIr::AstOperation& operation);

    // Dispatch. An instruction without a generator (control flow and copies, which the block walk
    // handles itself) fails with NotImplementedException naming it.
    static OperationResult Generate(CodeGenContext& context, StructuredIr::AstOperation& operation);

    // The generator of an instruction (low 16 bits), or null when it has none.
    static Generator GetGenerator(std::int32_t index);

    // Shapes. The float-or-integer shapes pick FP64, then FP32 by the type flags, else S32; the
    // float forms of the binary and ternary shapes carry NoContraction unless the host may reduce
    // precision and the operation is not marked precise.
    static OperationResult GenerateUnary(CodeGenContext& context, StructuredIr::AstOperation& operation,
                                         SpirvDelegates::Unary emitF, SpirvDelegates::Unary emitI);
    static OperationResult GenerateUnaryBool(CodeGenContext& context, StructuredIr::AstOperation& operation,
                                             SpirvDelegates::Unary emitB);
    static OperationResult GenerateUnaryFP32(CodeGenContext& context, StructuredIr::AstOperation& operation,
                                             SpirvDelegates::Unary emit);
    static OperationResult GenerateUnaryS32(CodeGenContext& context, StructuredIr::AstOperation& operation,
                                            SpirvDelegates::Unary emitS);
    static OperationResult GenerateBinary(CodeGenContext& context, StructuredIr::AstOperation& operation,
                                          SpirvDelegates::Binary emitF, SpirvDelegates::Binary emitI);
    static OperationResult GenerateBinaryBool(CodeGenContext& context, StructuredIr::AstOperation& operation,
                                              SpirvDelegates::Binary emitB);
    static OperationResult GenerateBinaryS32(CodeGenContext& context, StructuredIr::AstOperation& operation,
                                             SpirvDelegates::Binary emitS);
    static OperationResult GenerateBinaryU32(CodeGenContext& context, StructuredIr::AstOperation& operation,
                                             SpirvDelegates::Binary emitU);
    static OperationResult GenerateTernary(CodeGenContext& context, StructuredIr::AstOperation& operation,
                                           SpirvDelegates::Ternary emitF, SpirvDelegates::Ternary emitI);
    static OperationResult GenerateTernaryU32(CodeGenContext& context, StructuredIr::AstOperation& operation,
                                              SpirvDelegates::Ternary emitU);
    static OperationResult GenerateBitfieldExtractS32(CodeGenContext& context, StructuredIr::AstOperation& operation,
                                                      SpirvDelegates::Ternary emitS);
    static OperationResult GenerateBitfieldInsert(CodeGenContext& context, StructuredIr::AstOperation& operation,
                                                  SpirvDelegates::Quaternary emitS);

    // Comparison shapes (float or signed, and unsigned).
    static OperationResult GenerateCompare(CodeGenContext& context, StructuredIr::AstOperation& operation,
                                           SpirvDelegates::Binary emitF, SpirvDelegates::Binary emitI);
    static OperationResult GenerateCompareU32(CodeGenContext& context, StructuredIr::AstOperation& operation,
                                              SpirvDelegates::Binary emitU);

    // Memory access: the pointer a load, store or atomic addresses, and the shapes on it.
    static Spv::Instruction* GetStoragePointer(CodeGenContext& context, StructuredIr::AstOperation& operation,
                                               Translation::AggregateType& elemType);
    static OperationResult GenerateLoadOrStore(CodeGenContext& context, StructuredIr::AstOperation& operation,
                                               bool isStore);
    static OperationResult GenerateAtomicMemoryBinary(CodeGenContext& context, StructuredIr::AstOperation& operation,
                                                      SpirvDelegates::Atomic emitU);
    static OperationResult GenerateAtomicMemoryCas(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static bool IsShadowSpread(CodeGenContext& context, StructuredIr::AstOperation& operation);

    // Texture helpers shared by sampling, images and queries.
    static Spv::Instruction* GenerateSampledImageLoad(CodeGenContext& context, StructuredIr::AstTextureOperation& texOp,
                                                      const SamplerDeclaration& declaration, std::int32_t& srcIndex);
    static Spv::Instruction* GetSwizzledResult(CodeGenContext& context, Spv::Instruction* value,
                                               Translation::AggregateType swizzledResultType, std::int32_t mask);
    static void MarkNonUniform(CodeGenContext& context, Spv::Instruction* value);
    // Soft-shadow filtered depth comparison of a 2D shadow array at an explicit level.
    static Spv::Instruction* GeneratePcssSample(CodeGenContext& context, const SamplerDeclaration& declaration,
                                                Spv::Instruction* sampledImage, Spv::Instruction* coordinates,
                                                Spv::Instruction* dRef, Spv::Instruction* lod);

    // Loads the built-in input of a variable (declared under location 0, component 0).
    static Spv::Instruction* GetScalarInput(CodeGenContext& context, IR::IoVariable ioVariable);

    // Control, barriers, calls and subgroups.
    static OperationResult GenerateBallot(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateBarrier(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateCall(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateComment(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateDiscard(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateEmitVertex(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateEndPrimitive(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateFSIBegin(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateFSIEnd(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateGroupMemoryBarrier(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateLoopBreak(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateLoopContinue(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateMemoryBarrier(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateReturn(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateShuffle(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateShuffleDown(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateShuffleUp(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateShuffleXor(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateSwizzleAdd(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateVoteAll(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateVoteAllEqual(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateVoteAny(CodeGenContext& context, StructuredIr::AstOperation& operation);

    // Values and conversions.
    static OperationResult GenerateAbsolute(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateAdd(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateBitCount(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateBitfieldExtractS32(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateBitfieldExtractU32(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateBitfieldInsert(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateBitfieldReverse(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateBitwiseAnd(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateBitwiseExclusiveOr(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateBitwiseNot(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateBitwiseOr(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateCeiling(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateClamp(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateClampU32(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateCompareEqual(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateCompareGreater(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateCompareGreaterOrEqual(CodeGenContext& context,
                                                         StructuredIr::AstOperation& operation);
    static OperationResult GenerateCompareGreaterOrEqualU32(CodeGenContext& context,
                                                            StructuredIr::AstOperation& operation);
    static OperationResult GenerateCompareGreaterU32(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateCompareLess(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateCompareLessOrEqual(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateCompareLessOrEqualU32(CodeGenContext& context,
                                                         StructuredIr::AstOperation& operation);
    static OperationResult GenerateCompareLessU32(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateCompareNotEqual(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateConditionalSelect(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateConvertFP32ToFP64(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateConvertFP64ToFP32(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateConvertFP32ToS32(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateConvertFP32ToU32(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateConvertFP64ToS32(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateConvertFP64ToU32(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateConvertS32ToFP32(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateConvertS32ToFP64(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateConvertU32ToFP32(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateConvertU32ToFP64(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateCosine(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateDdx(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateDdy(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateDivide(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateExponentB2(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateFindLSB(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateFindMSBS32(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateFindMSBU32(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateFloor(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateFusedMultiplyAdd(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateIsNan(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateLogarithmB2(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateLogicalAnd(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateLogicalExclusiveOr(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateLogicalNot(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateLogicalOr(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateMaximum(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateMaximumU32(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateMinimum(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateMinimumU32(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateModulo(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateMultiply(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateMultiplyHighS32(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateMultiplyHighU32(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateNegate(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GeneratePackDouble2x32(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GeneratePackHalf2x16(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateReciprocalSquareRoot(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateRound(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateShiftLeft(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateShiftRightS32(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateShiftRightU32(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateSine(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateSquareRoot(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateSubtract(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateTruncate(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateUnpackDouble2x32(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateUnpackHalf2x16(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateVectorExtract(CodeGenContext& context, StructuredIr::AstOperation& operation);

    // Memory and atomics.
    static OperationResult GenerateAtomicAdd(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateAtomicAnd(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateAtomicCompareAndSwap(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateAtomicCompareAndSwap64(CodeGenContext& context,
                                                          StructuredIr::AstOperation& operation);
    static OperationResult GenerateAtomicMinS32(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateAtomicMinU32(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateAtomicMaxS32(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateAtomicMaxU32(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateAtomicOr(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateAtomicSwap(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateAtomicXor(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateLoad(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateStore(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateInterpolateAtCentroid(CodeGenContext& context,
                                                         StructuredIr::AstOperation& operation);
    static OperationResult GenerateInterpolateAtOffset(CodeGenContext& context, StructuredIr::AstOperation& operation);

    // Textures, images and queries.
    static OperationResult GenerateTextureSample(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateImageLoad(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateImageStore(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateImageAtomic(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateLod(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateTextureQuerySamples(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static OperationResult GenerateTextureQuerySize(CodeGenContext& context, StructuredIr::AstOperation& operation);
};

} // namespace Shader::CodeGen::Spirv
