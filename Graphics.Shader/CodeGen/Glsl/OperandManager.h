#pragma once

#include "Graphics.Shader/Translation/AggregateType.h"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace Shader::StructuredIr {
class AstOperand;
class IAstNode;
} // namespace Shader::StructuredIr

namespace Shader::CodeGen::Glsl {

class CodeGenContext;

// Names of locals and arguments, and the GLSL type in which any node's value exists.
class OperandManager {
public:
    // Names are numbered across the whole program; a second declaration of the same local fails.
    std::string DeclareLocal(const StructuredIr::AstOperand* operand);
    static std::string GetExpression(CodeGenContext& context, const StructuredIr::AstOperand& operand);
    static std::string GetArgumentName(std::int32_t index);
    static Translation::AggregateType GetNodeDestType(CodeGenContext& context, StructuredIr::IAstNode* node);

private:
    // Lookups only; the declaration order lives in the functions' local sets.
    std::unordered_map<const StructuredIr::AstOperand*, std::string> locals_;
};

} // namespace Shader::CodeGen::Glsl
