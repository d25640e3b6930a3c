/*
 * Turns one expression tree into GLSL text by recursion: an operand goes to OperandManager, while
 * an operation is printed according to the form and text found for its instruction. Calls and
 * operators are assembled here, and special forms are handed to the InstGen helper for their
 * group. Sources are mostly fetched through SourceAt with the type the instruction expects, so
 * nested text arrives ready to be placed. The result carries no semicolon; PrintBlock adds it. A
 * return with a value also depends on the context's CurrentFunction being set.
 */
#include "Graphics.Shader/CodeGen/Glsl/Instructions/InstGen.h"

#include "Common/Exception.h"
#include "Common/StringFormat.h"
#include "Graphics.Shader/CodeGen/Glsl/CodeGenContext.h"
#include "Graphics.Shader/CodeGen/Glsl/Instructions/InstGenBallot.h"
#include "Graphics.Shader/CodeGen/Glsl/Instructions/InstGenCall.h"
#include "Graphics.Shader/CodeGen/Glsl/Instructions/InstGenFSI.h"
#include "Graphics.Shader/CodeGen/Glsl/Instructions/InstGenHelper.h"
#include "Graphics.Shader/CodeGen/Glsl/Instructions/InstGenMemory.h"
#include "Graphics.Shader/CodeGen/Glsl/Instructions/InstGenPacking.h"
#include "Graphics.Shader/CodeGen/Glsl/Instructions/InstGenShuffle.h"
#include "Graphics.Shader/CodeGen/Glsl/Instructions/InstGenSource.h"
#include "Graphics.Shader/CodeGen/Glsl/Instructions/InstGenVector.h"
#include "Graphics.Shader/CodeGen/Glsl/NumberFormatter.h"
#include "Graphics.Shader/CodeGen/Glsl/OperandManager.h"
#include "Graphics.Shader/CodeGen/Glsl/TypeConversion.h"
#include "Graphics.Shader/IntermediateRepresentation/InstructionExtensions.h"
#include "Graphics.Shader/StructuredIr/AstOperand.h"
#include "Graphics.Shader/StructuredIr/AstOperation.h"
#include "Graphics.Shader/StructuredIr/InstructionInfo.h"
#include "Graphics.Shader/StructuredIr/StructuredFunction.h"

namespace Shader::CodeGen::Glsl::Instructions {

using IR::Instruction;
using IR::StorageKind;
using StructuredIr::AstOperation;
using StructuredIr::IAstNode;
using StructuredIr::InstructionInfo;
using Translation::AggregateType;

namespace {

bool Has(InstType form, InstType flag) {
    return (form & flag) != static_cast<InstType>(0);
}

// The float minimum and maximum call helpers that give the other operand where one is a NaN, as
// FMNMX does; GLSL leaves min and max of a NaN undefined.
std::string CallName(Instruction inst, const InstInfo& info) {
    // Tests the type flags next to the opcode. An integer minimum or maximum has neither flag and
    // keeps the name from the instruction table.
    const bool isFloat = (inst & (Instruction::FP32 | Instruction::FP64)) != static_cast<Instruction>(0);
    if (isFloat && (inst & Instruction::Mask) == Instruction::Minimum) {
        return "Helper_FMin";
    }
    if (isFloat && (inst & Instruction::Mask) == Instruction::Maximum) {
        return "Helper_FMax";
    }
    return info.Text;
}

} // namespace

// Accepts the two node kinds that have a value, operations and operands. Assignments, comments and
// null throw, because they can't appear inside an expression.
std::string InstGen::GetExpression(CodeGenContext& context, IAstNode* node) {
    AstOperation* operation = node != nullptr ? node->AsOperation() : nullptr;
    if (operation != nullptr) {
        return GetExpression(context, *operation);
    }
    StructuredIr::AstOperand* operand = node != nullptr ? node->AsOperand() : nullptr;
    if (operand != nullptr) {
        return OperandManager::GetExpression(context, *operand);
    }
    throw Common::ArgumentException(std::string("Invalid node type \"") +
                                    (node != nullptr ? node->GetTypeName() : "null") + "\".");
}

std::string InstGen::GetExpression(CodeGenContext& context, AstOperation& operation) {
    Instruction inst = operation.Inst();
    const InstInfo& info = InstGenHelper::GetInstructionInfo(inst);
    // Form packs the operand count together with flags such as Call, Op and Atomic; the mask
    // leaves just the count.
    std::int32_t arity = static_cast<std::int32_t>(info.Form & InstType::ArityMask);

    // Tested before the form, so a 64-bit compare-and-swap takes its own path instead of the
    // general call branch.
    if (IR::InstructionExtensions::IsCompareAndSwap64(inst, operation.Index())) {
        return InstGenMemory::AtomicCompareAndSwap64(context, operation);
    }
    // The index of a vertex emission or primitive end is its vertex stream; stream 0 is the plain call.
    const Instruction opcode = inst & Instruction::Mask;
    // An EmitVertex with index 2 becomes "EmitStreamVertex(2)". With index 0 the operation falls
    // through and is printed from its table entry.
    if ((opcode == Instruction::EmitVertex || opcode == Instruction::EndPrimitive) && operation.Index() != 0) {
        const char* name = opcode == Instruction::EmitVertex ? "EmitStreamVertex(" : "EndStreamPrimitive(";
        return name + Common::StringFormat::Dec(operation.Index()) + ")";
    }
    // The branches are tried in the order Call, Op, Special, and the first flag found decides.
    if (Has(info.Form, InstType::Call)) {
        std::string args;
        auto appendArg = [&args](const std::string& text) {
            if (!args.empty()) {
                args += ", ";
            }
            args += text;
        };
        StorageKind kind = operation.StorageKind();
        if (Has(info.Form, InstType::Atomic) &&
            (kind == StorageKind::StorageBuffer || kind == StorageKind::SharedMemory)) {
            // GLSL atomics take the memory location itself as their first argument, so the access
            // expression is built in its load form and placed here without a cast.
            appendArg(InstGenMemory::GenerateLoadOrStore(context, operation, false));
            // The signed minimum and maximum give and take S32, the other atomics U32.
            AggregateType dataType = InstructionInfo::GetDestVarType(inst);
            // Takes the last arity - 2 sources as values. With arity 3 and five sources, the loop
            // starts at 5 - 3 + 2 = 4 and appends source 4 alone. The sources before that are not
            // passed as values; the memory argument is already in place.
            for (std::int32_t i = operation.SourcesCount() - arity + 2; i < operation.SourcesCount(); i++) {
                appendArg(SourceAt(context, operation.GetSource(i), dataType));
            }
        } else {
            // Also serves atomics on other storage kinds. Each argument is requested in the type
            // the instruction gives for that position.
            for (std::int32_t i = 0; i < arity; i++) {
                appendArg(SourceAt(context, operation.GetSource(i), InstructionInfo::GetSrcVarType(inst, i)));
            }
        }
        return CallName(inst, info) + "(" + args + ")";
    }

    if (Has(info.Form, InstType::Op)) {
        // The type of a returned value depends on the function being printed, not on the
        // instruction, so it can't come from GetSrcVarType like other operands. A return without
        // sources continues to the general operator code.
        if ((inst & Instruction::Mask) == Instruction::Return && operation.SourcesCount() > 0) {
            if (context.CurrentFunction == nullptr) {
                throw Common::InvalidOperationException("No function is being generated.");
            }
            return "return " + SourceAt(context, operation.GetSource(0), context.CurrentFunction->ReturnType());
        }
        std::string operands[3];
        // The bound of 3 protects the operands array; a larger arity is rejected after the switch.
        for (std::int32_t i = 0; i < arity && i < 3; i++) {
            IAstNode* source = operation.GetSource(i);
            std::string text = SourceAt(context, source, InstructionInfo::GetSrcVarType(inst, i));
            // The side matters because GLSL groups these operators from the left: (a - b) - c can
            // lose its parentheses, whereas a - (b - c) can't. With 9, 5 and 2 the latter is 6,
            // but 9 - 5 - 2 is 2.
            bool isLhs = arity == 2 && i == 0;
            if (InstGenHelper::NeedsParenthesis(source, inst, info, isLhs)) {
                text = "(" + text + ")";
            }
            operands[i] = std::move(text);
        }
        std::string op = info.Text;
        switch (arity) {
        case 0:
            return op;
        case 1:
            return op + operands[0];
        case 2:
            return operands[0] + " " + op + " " + operands[1];
        case 3:
            // A three-operand operator stores its two symbols as two characters of one string:
            // "?:" with c, x and y gives "c ? x : y". The text must therefore hold at least two
            // characters.
            return operands[0] + " " + op[0] + " " + operands[1] + " " + op[1] + " " + operands[2];
        default:
            break;
        }
    } else if (Has(info.Form, InstType::Special)) {
        switch (inst & Instruction::Mask) {
        case Instruction::Ballot:
            return InstGenBallot::Ballot(context, operation);
        case Instruction::Call:
            return InstGenCall::Call(context, operation);
        case Instruction::ConvertFP32ToS64:
        case Instruction::ConvertFP32ToU64:
        case Instruction::ConvertFP64ToS64:
        case Instruction::ConvertFP64ToU64:
            return InstGenPacking::ConvertToInt64Word(context, operation);
        case Instruction::ConvertS64ToFP32:
        case Instruction::ConvertS64ToFP64:
        case Instruction::ConvertU64ToFP32:
        case Instruction::ConvertU64ToFP64:
            return InstGenPacking::ConvertFromInt64(context, operation);
        // A missing value becomes an empty string, which PrintBlock skips, so no statement is
        // written for it.
        case Instruction::FSIBegin:
            return InstGenFSI::FSIBegin(context).value_or(std::string());
        case Instruction::FSIEnd:
            return InstGenFSI::FSIEnd(context).value_or(std::string());
        case Instruction::ImageLoad:
        case Instruction::ImageStore:
        case Instruction::ImageAtomic:
            return InstGenMemory::ImageLoadOrStore(context, operation);
        case Instruction::Load:
            return InstGenMemory::GenerateLoadOrStore(context, operation, false);
        // The GLSL function needs the input variable itself, not a computed value, so the load
        // expression goes in directly without a type cast.
        case Instruction::InterpolateAtCentroid:
            return "interpolateAtCentroid(" + InstGenMemory::GenerateLoadOrStore(context, operation, false) + ")";
        case Instruction::InterpolateAtOffset: {
            const std::int32_t count = operation.SourcesCount();
            // The offsets are found by counting back from the end, so fewer than two sources would
            // give a negative index.
            if (count < 2) {
                throw Common::IndexOutOfRangeException();
            }
            std::string interpolant = InstGenMemory::GenerateLoadOrStore(context, operation, false);
            // The last two sources are the x and y offsets, whatever the number of sources that
            // locate the input. With four sources, x is source 2 and y is source 3.
            std::string x = SourceAt(context, operation.GetSource(count - 2), Translation::AggregateType::FP32);
            std::string y = SourceAt(context, operation.GetSource(count - 1), Translation::AggregateType::FP32);
            return "interpolateAtOffset(" + interpolant + ", vec2(" + x + ", " + y + "))";
        }
        case Instruction::Lod:
            return InstGenMemory::Lod(context, operation);
        case Instruction::Negate:
            return Negate(context, operation, info);
        case Instruction::PackDouble2x32:
            return InstGenPacking::PackDouble2x32(context, operation);
        case Instruction::PackHalf2x16:
            return InstGenPacking::PackHalf2x16(context, operation);
        case Instruction::Shuffle:
            return InstGenShuffle::Shuffle(context, operation);
        // Shares its generator with Load; the final argument selects the store form.
        case Instruction::Store:
            return InstGenMemory::GenerateLoadOrStore(context, operation, true);
        case Instruction::TextureSample:
            return InstGenMemory::TextureSample(context, operation);
        case Instruction::TextureQuerySamples:
            return InstGenMemory::TextureQuerySamples(context, operation);
        case Instruction::TextureQuerySize:
            return InstGenMemory::TextureQuerySize(context, operation);
        case Instruction::UnpackDouble2x32:
            return InstGenPacking::UnpackDouble2x32(context, operation);
        case Instruction::UnpackHalf2x16:
            return InstGenPacking::UnpackHalf2x16(context, operation);
        case Instruction::VectorExtract:
            return InstGenVector::VectorExtract(context, operation);
        default:
            break;
        }
    }
    // Reached by an Op with more than three operands, a Special whose opcode has no case above,
    // and a form with none of the three flags.
    throw Common::InvalidOperationException("Unexpected instruction type \"" + ToString(info.Form) + "\".");
}

// Prints a negation as a subtraction from zero, with the zero written in the source's type so that
// both sides match.
std::string InstGen::Negate(CodeGenContext& context, AstOperation& operation, const InstInfo& info) {
    IAstNode* source = operation.GetSource(0);
    AggregateType type = InstructionInfo::GetSrcVarType(operation.Inst(), 0);
    std::string text = SourceAt(context, source, type);
    std::string zero;
    if (type == AggregateType::FP64) {
        // This float literal is enough for a double, because GLSL widens float to double
        // implicitly in the subtraction.
        zero = "0.0";
    } else {
        NumberFormatter::TryFormat(0, type, zero);
    }
    // The zero takes the whole source: the source is judged as the right operand of a subtraction,
    // and a nested negation (itself a subtraction) is always enclosed.
    (void)info;
    // Passing false marks the source as the right-hand side. Negating a + b must give 0 - (a + b):
    // with 2 and 3 that is -5, while 0 - 2 + 3 would be 1.
    bool wrap = InstGenHelper::NeedsParenthesis(source, Instruction::Subtract,
                                                InstGenHelper::GetInstructionInfo(Instruction::Subtract), false);
    AstOperation* sourceOperation = source->AsOperation();
    // The table lookup above judges the source by its own instruction, but a nested negation
    // prints as a subtraction. For x = 4, 0 - (0 - 4) is 4, whereas 0 - 0 - 4 would be -4.
    if (sourceOperation != nullptr && (sourceOperation->Inst() & Instruction::Mask) == Instruction::Negate) {
        wrap = true;
    }
    if (wrap) {
        text = "(" + text + ")";
    }
    return zero + " - " + text;
}

} // namespace Shader::CodeGen::Glsl::Instructions
