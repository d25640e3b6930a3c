#pragma once

#include "Graphics.Shader/Translation/AggregateType.h"

#include <cstdint>
#include <string>

namespace Shader::StructuredIr {
class AstOperation;
class IAstNode;
} // namespace Shader::StructuredIr

namespace Shader::CodeGen::Glsl {
class CodeGenContext;
} // namespace Shader::CodeGen::Glsl

namespace Shader::CodeGen::Glsl::Instructions {

// The text of a source node read as the given type: its own type's text, reinterpreted when the
// two differ.
std::string SourceAt(CodeGenContext& context, StructuredIr::IAstNode* source, Translation::AggregateType type);

// The text of source index of the operation, read as the type the opcode's signature gives it.
std::string Src(CodeGenContext& context, const StructuredIr::AstOperation& operation, std::int32_t index);

} // namespace Shader::CodeGen::Glsl::Instructions
