#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace Shader::StructuredIr {
class AstOperation;
}

namespace Shader::CodeGen::Glsl {
class CodeGenContext;
}

namespace Shader::CodeGen::Glsl::Instructions {

class InstGenPacking {
public:
    static std::string PackDouble2x32(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static std::string PackHalf2x16(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static std::string UnpackDouble2x32(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static std::string UnpackHalf2x16(CodeGenContext& context, StructuredIr::AstOperation& operation);
    // A float converted to a 64-bit integer, as the word the index names; and a 64-bit integer
    // given by its two words converted to a float.
    static std::string ConvertToInt64Word(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static std::string ConvertFromInt64(CodeGenContext& context, StructuredIr::AstOperation& operation);
    // ".x" or ".y"; ArgumentOutOfRangeException otherwise.
    static std::string GetMask(std::int32_t index);
};

} // namespace Shader::CodeGen::Glsl::Instructions
