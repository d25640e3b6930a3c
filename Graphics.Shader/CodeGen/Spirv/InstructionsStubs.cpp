// Generators that are not written yet. Each family's file takes its generators out of here.
#include "Graphics.Shader/CodeGen/Spirv/Instructions.h"

#include "Common/Exception.h"

namespace Shader::CodeGen::Spirv {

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
