/*
 * Declares the stateless generator that turns a shuffle operation into the text of one GLSL call,
 * returned to the caller.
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

class InstGenShuffle {
public:
    static std::string Shuffle(CodeGenContext& context, StructuredIr::AstOperation& operation);
};

} // namespace Shader::CodeGen::Glsl::Instructions
