/*
 * Declares the stateless generator that renders the extraction of a single vector component as a
 * GLSL expression, returned as text.
 */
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

class InstGenVector {
public:
    static std::string VectorExtract(CodeGenContext& context, StructuredIr::AstOperation& operation);
};

} // namespace Shader::CodeGen::Glsl::Instructions
