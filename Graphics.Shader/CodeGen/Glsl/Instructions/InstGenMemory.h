#pragma once

#include <cstdint>
#include <string>

namespace Shader::StructuredIr {
class AstOperation;
class AstTextureOperation;
} // namespace Shader::StructuredIr

namespace Shader::CodeGen::Glsl {
class CodeGenContext;
}

namespace Shader::CodeGen::Glsl::Instructions {

// Loads, stores, atomics' memory references, texture sampling and queries, images.
class InstGenMemory {
public:
    static std::string GenerateLoadOrStore(CodeGenContext& context, StructuredIr::AstOperation& operation,
                                           bool isStore);
    static std::string AtomicCompareAndSwap64(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static std::string ImageLoadOrStore(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static std::string TextureSample(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static std::string Lod(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static std::string TextureQuerySamples(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static std::string TextureQuerySize(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static std::string GetSamplerName(CodeGenContext& context, StructuredIr::AstTextureOperation& texOp,
                                      std::int32_t& srcIndex);
    static std::string GetImageName(CodeGenContext& context, StructuredIr::AstTextureOperation& texOp,
                                    std::int32_t& srcIndex);
    // "." and "rgba"[index]; ArgumentOutOfRangeException above 3.
    static std::string GetMask(std::int32_t index);
    static std::string GetMaskMultiDest(std::int32_t mask);
};

} // namespace Shader::CodeGen::Glsl::Instructions
