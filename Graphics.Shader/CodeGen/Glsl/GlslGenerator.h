#pragma once

#include <string>

namespace Shader::StructuredIr {
class AstBlock;
class StructuredFunction;
struct StructuredProgramInfo;
} // namespace Shader::StructuredIr

namespace Shader::Translation {
struct CodeGenParameters;
} // namespace Shader::Translation

namespace Shader::CodeGen::Glsl {

class CodeGenContext;

// Prints a structured program as the source of one GLSL shader. The entry function comes last
// and is always named "main"; the others are declared before any body.
class GlslGenerator {
public:
    static std::string Generate(StructuredIr::StructuredProgramInfo& info,
                                const Translation::CodeGenParameters& parameters);

    // A null name prints the function under its own name.
    static void PrintFunction(CodeGenContext& context, StructuredIr::StructuredFunction& function, const char* name);
    static std::string GetFunctionSignature(CodeGenContext& context, StructuredIr::StructuredFunction& function,
                                            const char* name);
    static void PrintBlock(CodeGenContext& context, StructuredIr::AstBlock& block, bool isMainFunction);
};

} // namespace Shader::CodeGen::Glsl
