/*
 * Wraps GLSL expressions so that a value of one 32-bit scalar type is read as the same bits in
 * another. The node overload prints constants straight in the target type and otherwise generates
 * the expression and hands it to the text overload, which picks the conversion by type pair.
 * Booleans pass through integers, with true as -1 and false as 0.
 */
#include "Graphics.Shader/CodeGen/Glsl/TypeConversion.h"

#include "Common/Exception.h"
#include "Graphics.Shader/CodeGen/Glsl/Instructions/InstGen.h"
#include "Graphics.Shader/CodeGen/Glsl/Instructions/InstGenHelper.h"
#include "Graphics.Shader/CodeGen/Glsl/NumberFormatter.h"
#include "Graphics.Shader/StructuredIr/AstOperand.h"

namespace Shader::CodeGen::Glsl {

using Instructions::InstGenHelper;
using IR::Instruction;
using StructuredIr::IAstNode;
using Translation::AggregateType;

namespace {

[[noreturn]] void InvalidCast(AggregateType srcType, AggregateType dstType) {
    throw Common::ArgumentException("Invalid reinterpret cast from \"" + ToString(srcType) + "\" to \"" +
                                    ToString(dstType) + "\".");
}

} // namespace

std::string TypeConversion::ReinterpretCast(CodeGenContext& context, IAstNode* node, AggregateType srcType,
                                            AggregateType dstType) {
    StructuredIr::AstOperand* operand = node != nullptr ? node->AsOperand() : nullptr;
    if (operand != nullptr && operand->Type() == IR::OperandType::Constant) {
        std::string literal;
        // A NaN or infinity has no float literal, so formatting fails and the constant goes on as
        // an integer literal; with S32 as the source type it is then wrapped in intBitsToFloat.
        if (NumberFormatter::TryFormat(operand->Value(), dstType, literal)) {
            return literal;
        }
    }
    std::string expr = Instructions::InstGen::GetExpression(context, node);
    return ReinterpretCast(expr, node, srcType, dstType);
}

std::string TypeConversion::ReinterpretCast(const std::string& expr, IAstNode* node, AggregateType srcType,
                                            AggregateType dstType) {
    // Equal types return before the scalar check, so a vector or FP64 expression passes when no
    // conversion is asked for.
    if (srcType == dstType) {
        return expr;
    }
    // Only 32-bit scalars have a pattern to reinterpret; a double converted through "int(...)" would
    // change its value instead.
    auto isScalar32 = [](AggregateType type) {
        return type == AggregateType::Bool || type == AggregateType::FP32 || type == AggregateType::S32 ||
               type == AggregateType::U32;
    };
    if (!isScalar32(srcType) || !isScalar32(dstType)) {
        InvalidCast(srcType, dstType);
    }
    if (srcType == AggregateType::FP32) {
        switch (dstType) {
        case AggregateType::Bool:
            // The bits are compared, not the number: -0.0 has its sign bit set and so counts as
            // true.
            return "(floatBitsToInt(" + expr + ") != 0)";
        case AggregateType::S32:
            return "floatBitsToInt(" + expr + ")";
        case AggregateType::U32:
            return "floatBitsToUint(" + expr + ")";
        default:
            InvalidCast(srcType, dstType);
        }
    }
    if (dstType == AggregateType::FP32) {
        switch (srcType) {
        case AggregateType::Bool:
            return "intBitsToFloat(" + ReinterpretBoolToInt(expr, node, AggregateType::S32) + ")";
        case AggregateType::S32:
            return "intBitsToFloat(" + expr + ")";
        case AggregateType::U32:
            return "uintBitsToFloat(" + expr + ")";
        default:
            InvalidCast(srcType, dstType);
        }
    }
    if (srcType == AggregateType::Bool) {
        return ReinterpretBoolToInt(expr, node, dstType);
    }
    if (dstType == AggregateType::Bool) {
        std::string text = expr;
        // An expression that binds more loosely than != would be split by the comparison, hence
        // the parentheses around it.
        if (InstGenHelper::NeedsParenthesis(node, Instruction::CompareNotEqual,
                                            InstGenHelper::GetInstructionInfo(Instruction::CompareNotEqual), true)) {
            text = "(" + text + ")";
        }
        return "(" + text + " != 0)";
    }
    // The source is S32 or U32 from here on, and the constructor between those two keeps the bit
    // pattern.
    if (dstType == AggregateType::S32) {
        return "int(" + expr + ")";
    }
    if (dstType == AggregateType::U32) {
        return "uint(" + expr + ")";
    }
    InvalidCast(srcType, dstType);
}

std::string TypeConversion::ReinterpretBoolToInt(const std::string& expr, IAstNode* node, AggregateType dstType) {
    // FormatInt accepts S32 and U32 here and throws for other types. For U32, -1 becomes the
    // literal of 0xFFFFFFFF, with all bits set as in the signed form.
    std::string trueExpr = NumberFormatter::FormatInt(-1, dstType);
    std::string falseExpr = NumberFormatter::FormatInt(0, dstType);
    std::string text = expr;
    if (InstGenHelper::NeedsParenthesis(node, Instruction::ConditionalSelect,
                                        InstGenHelper::GetInstructionInfo(Instruction::ConditionalSelect), false)) {
        text = "(" + text + ")";
    }
    return "(" + text + " ? " + trueExpr + " : " + falseExpr + ")";
}

} // namespace Shader::CodeGen::Glsl
