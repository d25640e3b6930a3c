/*
 * Builds GLSL expressions that move values between 32-bit words and wider or packed forms:
 * doubles, pairs of half floats and 64-bit integers. Sources are rendered by Src in the type the
 * opcode expects, then wrapped in a GLSL built-in. Where the result is a pair, the operation's
 * index picks one half through GetMask, so reading both halves takes two operations.
 */
#include "Graphics.Shader/CodeGen/Glsl/Instructions/InstGenPacking.h"

#include "Common/Exception.h"
#include "Graphics.Shader/CodeGen/Glsl/CodeGenContext.h"
#include "Graphics.Shader/CodeGen/Glsl/Instructions/InstGenSource.h"
#include "Graphics.Shader/StructuredIr/AstOperand.h"
#include "Graphics.Shader/StructuredIr/AstOperation.h"
#include "Graphics.Shader/Translation/HostCapabilities.h"

namespace Shader::CodeGen::Glsl::Instructions {

using IR::Instruction;
using StructuredIr::AstOperation;

// Source 0 becomes the low word, as packDouble2x32 takes the least significant bits from x: words
// 0 and 0x3FF00000 give 1.0. Swapping the two changes the value.
std::string InstGenPacking::PackDouble2x32(CodeGenContext& context, AstOperation& operation) {
    std::string x = Src(context, operation, 0);
    std::string y = Src(context, operation, 1);
    return "packDouble2x32(uvec2(" + x + ", " + y + "))";
}

std::string InstGenPacking::PackHalf2x16(CodeGenContext& context, AstOperation& operation) {
    std::string x = Src(context, operation, 0);
    std::string y = Src(context, operation, 1);
    return "packHalf2x16(vec2(" + x + ", " + y + "))";
}

std::string InstGenPacking::UnpackDouble2x32(CodeGenContext& context, AstOperation& operation) {
    std::string value = Src(context, operation, 0);
    return "unpackDouble2x32(" + value + ")" + GetMask(operation.Index());
}

std::string InstGenPacking::UnpackHalf2x16(CodeGenContext& context, AstOperation& operation) {
    std::string value = Src(context, operation, 0);
    return "unpackHalf2x16(" + value + ")" + GetMask(operation.Index());
}

// The signed case goes through int64_t first, because GLSL leaves converting a negative float
// straight to an unsigned type undefined. With -1.0 the int64_t step gives -1, and both words read
// 0xFFFFFFFF. Index 0 is the low word and 1 the high.
std::string InstGenPacking::ConvertToInt64Word(CodeGenContext& context, AstOperation& operation) {
    std::string value = Src(context, operation, 0);
    // Bits outside Mask are dropped first; an instruction carrying them would otherwise match
    // neither name and be taken as unsigned.
    Instruction inst = operation.Inst() & Instruction::Mask;
    bool isSigned = inst == Instruction::ConvertFP32ToS64 || inst == Instruction::ConvertFP64ToS64;
    std::string integer = isSigned ? "uint64_t(int64_t(" + value + "))" : "uint64_t(" + value + ")";
    return "unpackUint2x32(" + integer + ")" + GetMask(operation.Index());
}

std::string InstGenPacking::ConvertFromInt64(CodeGenContext& context, AstOperation& operation) {
    std::string low = Src(context, operation, 0);
    std::string high = Src(context, operation, 1);
    Instruction inst = operation.Inst() & Instruction::Mask;
    bool isSigned = inst == Instruction::ConvertS64ToFP32 || inst == Instruction::ConvertS64ToFP64;
    bool isDouble = inst == Instruction::ConvertS64ToFP64 || inst == Instruction::ConvertU64ToFP64;
    std::string integer = "packUint2x32(uvec2(" + low + ", " + high + "))";
    // The packed words are unsigned, so the sign exists only after this cast: two words of
    // 0xFFFFFFFF give -1.0 with it and about 1.8e19 without.
    if (isSigned) {
        integer = "int64_t(" + integer + ")";
    }
    return (isDouble ? "double(" : "float(") + integer + ")";
}

std::string InstGenPacking::GetMask(std::int32_t index) {
    // Checked before the lookup, since index 2 would read the terminating null of "xy" and put it
    // in the shader text.
    if (index < 0 || index > 1) {
        throw Common::ArgumentOutOfRangeException();
    }
    return std::string(".") + "xy"[index];
}

} // namespace Shader::CodeGen::Glsl::Instructions
