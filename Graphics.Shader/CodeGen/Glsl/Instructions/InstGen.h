#pragma once

#include "Graphics.Shader/CodeGen/Glsl/Instructions/InstInfo.h"

#include <string>

namespace Shader::StructuredIr {
class AstOperation;
class IAstNode;
} // namespace Shader::StructuredIr

namespace Shader::CodeGen::Glsl {
class CodeGenContext;
}

namespace Shader::CodeGen::Glsl::Instructions {

// The GLSL expression of a node of the structured program.
class InstGen {
public:
    static std::string GetExpression(CodeGenContext& context, StructuredIr::IAstNode* node);
    static std::string GetExpression(CodeGenContext& context, StructuredIr::AstOperation& operation);
    static std::string Negate(CodeGenContext& context, StructuredIr::AstOperation& operation, const InstInfo& info);
};

} // namespace Shader::CodeGen::Glsl::Instructions
