/*
 * Creates the nodes, functions and shader definitions from which tests assemble a program by hand.
 * AddFunction registers functions in info, Main and Local fall back to function 0 and create it
 * when needed, and the static helpers return loose nodes that join a program once Fill or another
 * node takes them. Nodes come from the builder's arena, so they must not be used after the builder
 * is gone.
 */
#include "TestKit/AstProgramBuilder.h"

#include "Graphics.Shader/Translation/ImapPixelType.h"

#include <array>
#include <bit>
#include <string>
#include <utility>

namespace TestKit {

using namespace Shader;
using namespace Shader::StructuredIr;
using Translation::AggregateType;

AstProgramBuilder::AstProgramBuilder() {
    UseCompute();
}

void AstProgramBuilder::UseCompute(std::int32_t x, std::int32_t y, std::int32_t z) {
    // Replacing the object destroys the previous definitions, so a pointer to them taken earlier
    // must not be used afterwards.
    definitions = std::make_unique<Translation::ShaderDefinitions>(ShaderStage::Compute, x, y, z);
}

void AstProgramBuilder::UseGraphics(ShaderStage stage, std::int32_t threadsPerInputPrimitive,
                                    OutputTopology outputTopology, std::int32_t maxOutputVertices, bool gpPassthrough,
                                    std::optional<std::vector<Translation::TransformFeedbackOutput>> tfb) {
    std::array<Translation::ImapPixelType, 32> imap{};
    for (auto& entry : imap) {
        entry = Translation::ImapPixelType(Translation::PixelImap::Perspective, Translation::PixelImap::Perspective,
                                           Translation::PixelImap::Perspective, Translation::PixelImap::Perspective);
    }
    // Changes to graphicsState have to be made before this call for the constructor to see them.
    definitions = std::make_unique<Translation::ShaderDefinitions>(
        stage, graphicsState, gpPassthrough, threadsPerInputPrimitive, outputTopology, maxOutputVertices, imap, 0xF,
        false, false, true, 0, std::move(tfb));
}

StructuredFunction* AstProgramBuilder::AddFunction(AggregateType returnType, std::vector<AggregateType> in,
                                                   std::vector<AggregateType> out) {
    AstBlock* main = Block(AstBlockType::Main);
    // The count is taken before the function is added, so the name matches its index: the first
    // one is fun0.
    std::string name = "fun" + std::to_string(info.Functions.size());
    auto* function = arena.New<StructuredFunction>(main, name, returnType, std::move(in), std::move(out));
    info.Functions.push_back(function);
    return function;
}

AstBlock* AstProgramBuilder::Main() {
    if (info.Functions.empty()) {
        AddFunction();
    }
    return info.Functions[0]->MainBlock();
}

AstOperand* AstProgramBuilder::Const(std::int32_t value) {
    return AstOperand::Constant(value);
}

AstOperand* AstProgramBuilder::ConstF(float value) {
    // Operands hold integers, so the float is kept by its bits: 1.0f becomes 0x3F800000, not 1.
    return AstOperand::Constant(std::bit_cast<std::int32_t>(value));
}

AstOperand* AstProgramBuilder::Local(AggregateType type, StructuredFunction* function) {
    if (function == nullptr) {
        // Called for its effect: Functions[0] does not exist before the first function is added.
        Main();
        function = info.Functions[0];
    }
    AstOperand* local = AstOperand::Local(type);
    function->Locals().add(local);
    return local;
}

AstOperation* AstProgramBuilder::Op(IR::Instruction inst, std::initializer_list<IAstNode*> sources) {
    return IR::IrArena::New<AstOperation>(inst, sources);
}

AstOperation* AstProgramBuilder::Op(IR::Instruction inst, IR::StorageKind storageKind,
                                    std::initializer_list<IAstNode*> sources, bool forcePrecise) {
    return IR::IrArena::New<AstOperation>(inst, storageKind, forcePrecise,
                                          AstOperation::Sources(sources.begin(), sources.size()),
                                          static_cast<std::int32_t>(sources.size()));
}

AstAssignment* AstProgramBuilder::Assign(IAstNode* destination, IAstNode* source) {
    return IR::IrArena::New<AstAssignment>(destination, source);
}

AstBlock* AstProgramBuilder::Block(AstBlockType type, IAstNode* condition) {
    // A null condition suits Main and Else; AstInterpreter throws when it has to evaluate one for
    // an If or DoWhile.
    return IR::IrArena::New<AstBlock>(type, condition);
}

AstBlock* AstProgramBuilder::Fill(AstBlock* block, std::initializer_list<IAstNode*> nodes) {
    for (IAstNode* node : nodes) {
        block->Add(node);
    }
    return block;
}

} // namespace TestKit
