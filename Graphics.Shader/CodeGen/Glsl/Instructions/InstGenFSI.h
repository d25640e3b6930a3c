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

class InstGenFSI {
public:
    // No text when the host has no way to order fragment invocations.
    static std::optional<std::string> FSIBegin(CodeGenContext& context);
    static std::optional<std::string> FSIEnd(CodeGenContext& context);
};

} // namespace Shader::CodeGen::Glsl::Instructions
