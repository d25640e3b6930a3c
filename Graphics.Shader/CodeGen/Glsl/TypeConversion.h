/*
 * Declares the casts that keep a value's bits while changing the GLSL scalar type its expression
 * has.
 */
#pragma once

#include "Graphics.Shader/Translation/AggregateType.h"

#include <string>

namespace Shader::StructuredIr {
class IAstNode;
}

namespace Shader::CodeGen::Glsl {

class CodeGenContext;

// Prints a value of one scalar type as the same bits at another.
class TypeConversion {
public:
    // Generates the node's expression itself, except for a constant that can be printed directly
    // in dstType.
    static std::string ReinterpretCast(CodeGenContext& context, StructuredIr::IAstNode* node,
                                       Translation::AggregateType srcType, Translation::AggregateType dstType);
    // Here expr must already be the text of node, which serves only to decide on parentheses.
    static std::string ReinterpretCast(const std::string& expr, StructuredIr::IAstNode* node,
                                       Translation::AggregateType srcType, Translation::AggregateType dstType);
    static std::string ReinterpretBoolToInt(const std::string& expr, StructuredIr::IAstNode* node,
                                            Translation::AggregateType dstType);
};

} // namespace Shader::CodeGen::Glsl
