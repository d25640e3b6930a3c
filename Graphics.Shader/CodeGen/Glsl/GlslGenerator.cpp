/*
 * Turns a structured program into GLSL text by appending lines to one CodeGenContext and returning
 * its accumulated code. Generate writes the head, then prototypes, then bodies, with function 0
 * last as main. Each body passes through PrintFunction, which records the current function in the
 * context, opens the scope and declares locals before PrintBlock walks the tree. During that walk,
 * visitor events write the control flow and braces, while the loop over nodes writes the
 * statements, whose expressions come from InstGen.
 */
#include "Graphics.Shader/CodeGen/Glsl/GlslGenerator.h"

#include "Common/Exception.h"
#include "Graphics.Shader/CodeGen/Glsl/CodeGenContext.h"
#include "Graphics.Shader/CodeGen/Glsl/Declarations.h"
#include "Graphics.Shader/CodeGen/Glsl/Instructions/InstGen.h"
#include "Graphics.Shader/CodeGen/Glsl/NumberFormatter.h"
#include "Graphics.Shader/CodeGen/Glsl/OperandManager.h"
#include "Graphics.Shader/CodeGen/Glsl/TypeConversion.h"
#include "Graphics.Shader/ILogger.h"
#include "Graphics.Shader/StructuredIr/AstAssignment.h"
#include "Graphics.Shader/StructuredIr/AstBlock.h"
#include "Graphics.Shader/StructuredIr/AstBlockType.h"
#include "Graphics.Shader/StructuredIr/AstBlockVisitor.h"
#include "Graphics.Shader/StructuredIr/AstComment.h"
#include "Graphics.Shader/StructuredIr/AstOperand.h"
#include "Graphics.Shader/StructuredIr/AstOperation.h"
#include "Graphics.Shader/StructuredIr/StructuredFunction.h"
#include "Graphics.Shader/StructuredIr/StructuredProgramInfo.h"
#include "Graphics.Shader/Translation/HostCapabilities.h"
#include "Graphics.Shader/Translation/ShaderDefinitions.h"

#include <vector>

namespace Shader::CodeGen::Glsl {

using IR::Instruction;
using StructuredIr::AstBlock;
using StructuredIr::AstBlockType;
using StructuredIr::IAstNode;
using StructuredIr::StructuredFunction;
using Translation::AggregateType;

namespace {

// GLSL accepts only a bool in if and while and does not convert integers to it implicitly. A
// constant is therefore formatted directly as Bool, and any other node is cast from its own result
// type.
std::string GetCondition(CodeGenContext& context, AstBlock& block) {
    IAstNode* condition = block.Condition();
    StructuredIr::AstOperand* operand = condition != nullptr ? condition->AsOperand() : nullptr;
    if (operand != nullptr && operand->Type() == IR::OperandType::Constant) {
        std::string text;
        NumberFormatter::TryFormat(operand->Value(), AggregateType::Bool, text);
        return text;
    }
    AggregateType type = OperandManager::GetNodeDestType(context, condition);
    return TypeConversion::ReinterpretCast(context, condition, type, AggregateType::Bool);
}

} // namespace

std::string GlslGenerator::Generate(StructuredIr::StructuredProgramInfo& info,
                                    const Translation::CodeGenParameters& parameters) {
    CodeGenContext context(info, parameters);
    Declarations::Declare(context, info);
    std::size_t count = info.Functions.size();
    // Tested after the head is written; the partial text goes away with the local context when
    // this throws.
    if (count == 0) {
        throw Common::InvalidOperationException("The program has no entry function.");
    }
    // Prototypes let the bodies below call one another whatever their order. With three functions
    // the output is prototypes 1 and 2, bodies 1 and 2, then body 0. The loop starts at 1 because
    // the entry function is printed last and needs no prototype.
    for (std::size_t i = 1; i < count; i++) {
        const std::string& name = context.GetFunctionName(static_cast<std::int32_t>(i));
        context.AppendLine(GetFunctionSignature(context, *info.Functions[i], name.c_str()) + ";");
    }
    for (std::size_t i = 1; i < count; i++) {
        context.AppendLine();
        PrintFunction(context, *info.Functions[i], context.GetFunctionName(static_cast<std::int32_t>(i)).c_str());
    }
    context.AppendLine();
    // Index 0 is the entry by position; its own name is ignored, as GLSL requires the entry point
    // to be called main.
    PrintFunction(context, *info.Functions[0], "main");
    return context.GetCode();
}

void GlslGenerator::PrintFunction(CodeGenContext& context, StructuredFunction& function, const char* name) {
    // Must be set before the body is printed: InstGen reads the return type from here when it
    // prints a return with a value. It is not restored afterwards, so it keeps pointing at the
    // last function printed.
    context.CurrentFunction = &function;
    context.AppendLine(GetFunctionSignature(context, function, name));
    context.EnterScope();
    Declarations::DeclareLocals(context, function);
    // The printed name decides this, not the function's index, and a null name gives false.
    // PrintBlock uses the result to judge whether a barrier may stay.
    bool isMainFunction = name != nullptr && std::string(name) == "main";
    PrintBlock(context, *function.MainBlock(), isMainFunction);
    context.LeaveScope();
}

// Gives the signature without a semicolon or brace, so Generate can end it as a prototype and
// PrintFunction can use it as a definition. Both come from the same code and therefore agree,
// which GLSL requires.
std::string GlslGenerator::GetFunctionSignature(CodeGenContext& context, StructuredFunction& function,
                                                const char* name) {
    std::vector<std::string> args;
    std::int32_t inCount = static_cast<std::int32_t>(function.InArguments().size());
    for (std::int32_t i = 0; i < inCount; i++) {
        args.push_back(
            Declarations::GetVarTypeName(context, function.InArguments()[static_cast<std::size_t>(i)], true) + " " +
            OperandManager::GetArgumentName(i));
    }
    std::int32_t outCount = static_cast<std::int32_t>(function.OutArguments().size());
    // Out arguments continue the numbering of the in arguments: with two in and one out, the
    // indices are 0, 1 and 2. Restarting at 0 would give two parameters the same name.
    for (std::int32_t j = 0; j < outCount; j++) {
        args.push_back(
            "out " + Declarations::GetVarTypeName(context, function.OutArguments()[static_cast<std::size_t>(j)], true) +
            " " + OperandManager::GetArgumentName(inCount + j));
    }
    std::string joined;
    for (std::size_t i = 0; i < args.size(); i++) {
        if (i > 0) {
            joined += ", ";
        }
        joined += args[i];
    }
    return Declarations::GetVarTypeName(context, function.ReturnType(), true) + " " +
           (name != nullptr ? std::string(name) : function.Name()) + "(" + joined + ")";
}

// Handlers are attached before the walk starts, because they write the block headers and braces in
// between the statements that the loop below receives. The braces of the outermost block belong to
// PrintFunction.
void GlslGenerator::PrintBlock(CodeGenContext& context, AstBlock& block, bool isMainFunction) {
    StructuredIr::AstBlockVisitor visitor(&block);
    visitor.add_BlockEntered(
        [&context](StructuredIr::AstBlockVisitor&, const StructuredIr::BlockVisitationEventArgs& e) {
            AstBlock& entered = *e.Block;
            switch (entered.Type()) {
            case AstBlockType::DoWhile:
                context.AppendLine("do");
                break;
            case AstBlockType::If:
                context.AppendLine("if (" + GetCondition(context, entered) + ")");
                break;
            case AstBlockType::Else:
                context.AppendLine("else");
                break;
            case AstBlockType::ElseIf:
                context.AppendLine("else if (" + GetCondition(context, entered) + ")");
                break;
            // Main has no case here, since it has no header and its scope is already open;
            // entering one through this event would throw.
            default:
                throw Common::InvalidOperationException("Found unexpected block type \"" +
                                                        StructuredIr::ToString(entered.Type()) + "\".");
            }
            context.EnterScope();
        });
    visitor.add_BlockLeft([&context](StructuredIr::AstBlockVisitor&, const StructuredIr::BlockVisitationEventArgs& e) {
        context.LeaveScope();
        // Only a do-while has text after its closing brace. GLSL hides names declared inside the
        // loop body from this condition, but the locals sit at the top of the function, so values
        // assigned in the loop can still be read here.
        if (e.Block->Type() == AstBlockType::DoWhile) {
            context.AppendLine("while (" + GetCondition(context, *e.Block) + ");");
        }
    });

    // GLSL lets a tessellation control program wait only at the top level of main, before any
    // return, whatever the host could do with the module.
    bool supportsBarrierDivergence = context.HostCapabilities().HasBarrierDivergence &&
                                     context.Definitions().Stage() != ShaderStage::TessellationControl;
    // Follows print order, not control flow: a return nested in an if also sets it. After "if (c)
    // { return; }" some invocations may have left, so a later barrier could wait for ones that
    // never arrive.
    bool returnSeen = false;
    for (IAstNode* node : visitor.Visit()) {
        if (StructuredIr::AstOperation* operation = node->AsOperation()) {
            if (!supportsBarrierDivergence) {
                // The instruction value also carries type flags such as FP32, so the opcode must
                // be masked out before comparing.
                Instruction opcode = operation->Inst() & Instruction::Mask;
                if (opcode == Instruction::Return) {
                    returnSeen = true;
                } else if (opcode == Instruction::Barrier) {
                    AstBlock* current = visitor.CurrentBlock();
                    bool inMainBlock = current != nullptr && current->Type() == AstBlockType::Main;
                    // All three conditions must hold to keep the barrier: directly in the main
                    // block, no return printed earlier, and inside main. A barrier within an if
                    // fails the first even when it is the first statement.
                    if (!inMainBlock || returnSeen || !isMainFunction) {
                        context.Logger().Log("Shader has barrier on potentially divergent block, the barrier will be "
                                             "removed.");
                        // Drops just this statement; generation carries on with the next node.
                        continue;
                    }
                }
            }
            std::string text = Instructions::InstGen::GetExpression(context, *operation);
            // An expression may be empty, as when FSIBegin or FSIEnd gives no value; skipping it
            // avoids a lone semicolon.
            if (!text.empty()) {
                context.AppendLine(text + ";");
            }
        } else if (StructuredIr::AstAssignment* assignment = node->AsAssignment()) {
            AggregateType dstType = OperandManager::GetNodeDestType(context, assignment->Destination());
            AggregateType srcType = OperandManager::GetNodeDestType(context, assignment->Source());
            std::string destination = Instructions::InstGen::GetExpression(context, assignment->Destination());
            // GLSL has no implicit conversion from float to int, for instance, so the source is
            // brought to the destination's type before the assignment is written.
            std::string source = TypeConversion::ReinterpretCast(context, assignment->Source(), srcType, dstType);
            context.AppendLine(destination + " = " + source + ";");
        } else if (StructuredIr::AstComment* comment = node->AsComment()) {
            context.AppendLine("// " + comment->Comment());
        } else {
            // Only operations, assignments and comments can stand as statements; a bare operand in
            // a block ends up here.
            throw Common::InvalidOperationException(std::string("Found unexpected node type \"") +
                                                    (node != nullptr ? node->GetTypeName() : "null") + "\".");
        }
    }
}

} // namespace Shader::CodeGen::Glsl
