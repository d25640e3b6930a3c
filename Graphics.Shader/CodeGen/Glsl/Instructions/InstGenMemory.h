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
    // The element of a texture or image array that each invocation picks for itself (an index
    // marked NonUniformIndex): the access is written with Marker for the element, and Apply makes
    // it one conditional choice per element, each naming its element by a constant, which every
    // GLSL compiler and host take. Only the chosen operand of a conditional is evaluated.
    struct ElementPick {
        static constexpr const char* Marker = "\x01";
        std::string Index; // the run-time index; empty when the access names its element itself
        std::int32_t Length = 0;

        std::string Apply(const std::string& access) const;
    };

    static std::string GenerateLoadOrStore(CodeGenContext& context, StructuredIr::AstOperation& operation,
                                           bool isStore);
    static std::string AtomicCompareAndSwap64(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static std::string ImageLoadOrStore(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static std::string TextureSample(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static std::string Lod(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static std::string TextureQuerySamples(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static std::string TextureQuerySize(CodeGenContext& context, StructuredIr::AstOperation& operation);
    // With a pick, an array that each invocation indexes for itself is named with the marker.
    static std::string GetSamplerName(CodeGenContext& context, StructuredIr::AstTextureOperation& texOp,
                                      std::int32_t& srcIndex, ElementPick* pick = nullptr);
    static std::string GetImageName(CodeGenContext& context, StructuredIr::AstTextureOperation& texOp,
                                    std::int32_t& srcIndex, ElementPick* pick = nullptr);
    // "." and "rgba"[index]; ArgumentOutOfRangeException above 3.
    static std::string GetMask(std::int32_t index);
    static std::string GetMaskMultiDest(std::int32_t mask);
};

} // namespace Shader::CodeGen::Glsl::Instructions
