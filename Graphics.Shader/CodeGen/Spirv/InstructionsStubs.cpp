// Generators that are not written yet. Each family's file takes its generators out of here.
#include "Graphics.Shader/CodeGen/Spirv/Instructions.h"

#include "Common/Exception.h"

namespace Shader::CodeGen::Spirv {

OperationResult Instructions::GenerateAbsolute(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateAbsolute");
}

OperationResult Instructions::GenerateAdd(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateAdd");
}

OperationResult Instructions::GenerateBitCount(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateBitCount");
}

OperationResult Instructions::GenerateBitfieldExtractS32(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateBitfieldExtractS32");
}

OperationResult Instructions::GenerateBitfieldExtractU32(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateBitfieldExtractU32");
}

OperationResult Instructions::GenerateBitfieldInsert(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateBitfieldInsert");
}

OperationResult Instructions::GenerateBitfieldReverse(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateBitfieldReverse");
}

OperationResult Instructions::GenerateBitwiseAnd(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateBitwiseAnd");
}

OperationResult Instructions::GenerateBitwiseExclusiveOr(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateBitwiseExclusiveOr");
}

OperationResult Instructions::GenerateBitwiseNot(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateBitwiseNot");
}

OperationResult Instructions::GenerateBitwiseOr(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateBitwiseOr");
}

OperationResult Instructions::GenerateCeiling(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateCeiling");
}

OperationResult Instructions::GenerateClamp(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateClamp");
}

OperationResult Instructions::GenerateClampU32(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateClampU32");
}

OperationResult Instructions::GenerateCompareEqual(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateCompareEqual");
}

OperationResult Instructions::GenerateCompareGreater(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateCompareGreater");
}

OperationResult Instructions::GenerateCompareGreaterOrEqual(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateCompareGreaterOrEqual");
}

OperationResult Instructions::GenerateCompareGreaterOrEqualU32(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateCompareGreaterOrEqualU32");
}

OperationResult Instructions::GenerateCompareGreaterU32(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateCompareGreaterU32");
}

OperationResult Instructions::GenerateCompareLess(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateCompareLess");
}

OperationResult Instructions::GenerateCompareLessOrEqual(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateCompareLessOrEqual");
}

OperationResult Instructions::GenerateCompareLessOrEqualU32(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateCompareLessOrEqualU32");
}

OperationResult Instructions::GenerateCompareLessU32(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateCompareLessU32");
}

OperationResult Instructions::GenerateCompareNotEqual(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateCompareNotEqual");
}

OperationResult Instructions::GenerateConditionalSelect(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateConditionalSelect");
}

OperationResult Instructions::GenerateConvertFP32ToFP64(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateConvertFP32ToFP64");
}

OperationResult Instructions::GenerateConvertFP64ToFP32(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateConvertFP64ToFP32");
}

OperationResult Instructions::GenerateConvertFP32ToS32(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateConvertFP32ToS32");
}

OperationResult Instructions::GenerateConvertFP32ToU32(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateConvertFP32ToU32");
}

OperationResult Instructions::GenerateConvertFP64ToS32(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateConvertFP64ToS32");
}

OperationResult Instructions::GenerateConvertFP64ToU32(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateConvertFP64ToU32");
}

OperationResult Instructions::GenerateConvertS32ToFP32(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateConvertS32ToFP32");
}

OperationResult Instructions::GenerateConvertS32ToFP64(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateConvertS32ToFP64");
}

OperationResult Instructions::GenerateConvertU32ToFP32(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateConvertU32ToFP32");
}

OperationResult Instructions::GenerateConvertU32ToFP64(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateConvertU32ToFP64");
}

OperationResult Instructions::GenerateCosine(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateCosine");
}

OperationResult Instructions::GenerateDdx(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateDdx");
}

OperationResult Instructions::GenerateDdy(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateDdy");
}

OperationResult Instructions::GenerateDivide(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateDivide");
}

OperationResult Instructions::GenerateExponentB2(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateExponentB2");
}

OperationResult Instructions::GenerateFindLSB(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateFindLSB");
}

OperationResult Instructions::GenerateFindMSBS32(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateFindMSBS32");
}

OperationResult Instructions::GenerateFindMSBU32(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateFindMSBU32");
}

OperationResult Instructions::GenerateFloor(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateFloor");
}

OperationResult Instructions::GenerateFusedMultiplyAdd(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateFusedMultiplyAdd");
}

OperationResult Instructions::GenerateIsNan(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateIsNan");
}

OperationResult Instructions::GenerateLogarithmB2(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateLogarithmB2");
}

OperationResult Instructions::GenerateLogicalAnd(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateLogicalAnd");
}

OperationResult Instructions::GenerateLogicalExclusiveOr(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateLogicalExclusiveOr");
}

OperationResult Instructions::GenerateLogicalNot(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateLogicalNot");
}

OperationResult Instructions::GenerateLogicalOr(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateLogicalOr");
}

OperationResult Instructions::GenerateMaximum(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateMaximum");
}

OperationResult Instructions::GenerateMaximumU32(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateMaximumU32");
}

OperationResult Instructions::GenerateMinimum(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateMinimum");
}

OperationResult Instructions::GenerateMinimumU32(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateMinimumU32");
}

OperationResult Instructions::GenerateModulo(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateModulo");
}

OperationResult Instructions::GenerateMultiply(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateMultiply");
}

OperationResult Instructions::GenerateMultiplyHighS32(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateMultiplyHighS32");
}

OperationResult Instructions::GenerateMultiplyHighU32(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateMultiplyHighU32");
}

OperationResult Instructions::GenerateNegate(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateNegate");
}

OperationResult Instructions::GeneratePackDouble2x32(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GeneratePackDouble2x32");
}

OperationResult Instructions::GeneratePackHalf2x16(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GeneratePackHalf2x16");
}

OperationResult Instructions::GenerateReciprocalSquareRoot(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateReciprocalSquareRoot");
}

OperationResult Instructions::GenerateRound(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateRound");
}

OperationResult Instructions::GenerateShiftLeft(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateShiftLeft");
}

OperationResult Instructions::GenerateShiftRightS32(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateShiftRightS32");
}

OperationResult Instructions::GenerateShiftRightU32(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateShiftRightU32");
}

OperationResult Instructions::GenerateSine(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateSine");
}

OperationResult Instructions::GenerateSquareRoot(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateSquareRoot");
}

OperationResult Instructions::GenerateSubtract(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateSubtract");
}

OperationResult Instructions::GenerateTruncate(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateTruncate");
}

OperationResult Instructions::GenerateUnpackDouble2x32(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateUnpackDouble2x32");
}

OperationResult Instructions::GenerateUnpackHalf2x16(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateUnpackHalf2x16");
}

OperationResult Instructions::GenerateVectorExtract(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateVectorExtract");
}

OperationResult Instructions::GenerateAtomicAdd(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateAtomicAdd");
}

OperationResult Instructions::GenerateAtomicAnd(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateAtomicAnd");
}

OperationResult Instructions::GenerateAtomicCompareAndSwap(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateAtomicCompareAndSwap");
}

OperationResult Instructions::GenerateAtomicMinS32(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateAtomicMinS32");
}

OperationResult Instructions::GenerateAtomicMinU32(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateAtomicMinU32");
}

OperationResult Instructions::GenerateAtomicMaxS32(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateAtomicMaxS32");
}

OperationResult Instructions::GenerateAtomicMaxU32(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateAtomicMaxU32");
}

OperationResult Instructions::GenerateAtomicOr(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateAtomicOr");
}

OperationResult Instructions::GenerateAtomicSwap(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateAtomicSwap");
}

OperationResult Instructions::GenerateAtomicXor(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateAtomicXor");
}

OperationResult Instructions::GenerateLoad(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateLoad");
}

OperationResult Instructions::GenerateStore(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateStore");
}

OperationResult Instructions::GenerateTextureSample(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateTextureSample");
}

OperationResult Instructions::GenerateImageLoad(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateImageLoad");
}

OperationResult Instructions::GenerateImageStore(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateImageStore");
}

OperationResult Instructions::GenerateImageAtomic(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateImageAtomic");
}

OperationResult Instructions::GenerateLod(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateLod");
}

OperationResult Instructions::GenerateTextureQuerySamples(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateTextureQuerySamples");
}

OperationResult Instructions::GenerateTextureQuerySize(CodeGenContext&, StructuredIr::AstOperation&) {
    throw Common::NotImplementedException("GenerateTextureQuerySize");
}

} // namespace Shader::CodeGen::Spirv
