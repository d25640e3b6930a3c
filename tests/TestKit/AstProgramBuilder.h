/*
 * Declares a builder that bundles one hand-made structured program with the state a code generator
 * reads beside it. Its data members are public, and tests can change them directly between calls.
 * Functions gather in info, while nodes made by the static helpers depend on the scope that the
 * builder keeps open on its arena. Member order matters, as some members are initialized from
 * earlier ones and are destroyed before them.
 */
#pragma once

#include "Common/Arena.h"
#include "Graphics.Shader/GpuGraphicsState.h"
#include "Graphics.Shader/IntermediateRepresentation/Instruction.h"
#include "Graphics.Shader/IntermediateRepresentation/IrArena.h"
#include "Graphics.Shader/IntermediateRepresentation/StorageKind.h"
#include "Graphics.Shader/OutputTopology.h"
#include "Graphics.Shader/ShaderStage.h"
#include "Graphics.Shader/StructuredIr/AstAssignment.h"
#include "Graphics.Shader/StructuredIr/AstBlock.h"
#include "Graphics.Shader/StructuredIr/AstOperand.h"
#include "Graphics.Shader/StructuredIr/AstOperation.h"
#include "Graphics.Shader/StructuredIr/ShaderProperties.h"
#include "Graphics.Shader/StructuredIr/StructuredFunction.h"
#include "Graphics.Shader/StructuredIr/StructuredProgramInfo.h"
#include "Graphics.Shader/Translation/AggregateType.h"
#include "Graphics.Shader/Translation/AttributeUsage.h"
#include "Graphics.Shader/Translation/ShaderDefinitions.h"
#include "Graphics.Shader/Translation/TargetGraphicsApi.h"
#include "TestKit/FakeGpuAccessor.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

namespace TestKit {

// Hand-built structured programs and the translation state a code generator reads beside them
// (definitions, attribute usage, properties), every object in the builder's arena. The back-end
// fixtures add their host capabilities and generator on top.
class AstProgramBuilder {
public:
    // Starts with compute definitions for 1, 1, 1, so definitions is set even if no stage is
    // chosen.
    AstProgramBuilder();

    // Definitions for a stage.
    void UseCompute(std::int32_t x = 1, std::int32_t y = 1, std::int32_t z = 1);
    void UseGraphics(Shader::ShaderStage stage, std::int32_t threadsPerInputPrimitive = 1,
                     Shader::OutputTopology outputTopology = Shader::OutputTopology::TriangleStrip,
                     std::int32_t maxOutputVertices = 3, bool gpPassthrough = false,
                     std::optional<std::vector<Shader::Translation::TransformFeedbackOutput>> tfb = std::nullopt);

    // The function of the next index, with an empty main block.
    Shader::StructuredIr::StructuredFunction*
    AddFunction(Shader::Translation::AggregateType returnType = Shader::Translation::AggregateType::Void,
                std::vector<Shader::Translation::AggregateType> in = {},
                std::vector<Shader::Translation::AggregateType> out = {});
    // The main block of function 0 (made on first use).
    Shader::StructuredIr::AstBlock* Main();

    static Shader::StructuredIr::AstOperand* Const(std::int32_t value);
    static Shader::StructuredIr::AstOperand* ConstF(float value);
    // A local of function (function 0 by default).
    Shader::StructuredIr::AstOperand* Local(Shader::Translation::AggregateType type,
                                            Shader::StructuredIr::StructuredFunction* function = nullptr);
    // For instructions that need no storage kind. The static helpers take no builder, so one has
    // to be alive to provide the arena they allocate from.
    static Shader::StructuredIr::AstOperation* Op(Shader::IR::Instruction inst,
                                                  std::initializer_list<Shader::StructuredIr::IAstNode*> sources);
    // For loads and stores. AstInterpreter reads the sources of a Store as the address words
    // followed by the value.
    static Shader::StructuredIr::AstOperation* Op(Shader::IR::Instruction inst, Shader::IR::StorageKind storageKind,
                                                  std::initializer_list<Shader::StructuredIr::IAstNode*> sources,
                                                  bool forcePrecise = false);
    static Shader::StructuredIr::AstAssignment* Assign(Shader::StructuredIr::IAstNode* destination,
                                                       Shader::StructuredIr::IAstNode* source);
    // The condition is what an If tests before its body and a DoWhile after it.
    static Shader::StructuredIr::AstBlock* Block(Shader::StructuredIr::AstBlockType type,
                                                 Shader::StructuredIr::IAstNode* condition = nullptr);
    // Adds the nodes to the block, in order, and returns the block.
    static Shader::StructuredIr::AstBlock* Fill(Shader::StructuredIr::AstBlock* block,
                                                std::initializer_list<Shader::StructuredIr::IAstNode*> nodes);

    // Comes first because it must outlive the scope and the pointers into it; members are
    // destroyed in reverse order.
    Common::Arena arena;
    // Needs arena to be constructed already, and stays open for the builder's lifetime.
    Shader::IR::IrArena::Scope scope{arena};
    FakeGpuAccessor accessor;
    Shader::GpuGraphicsState graphicsState;
    // Sole owner of the current definitions, which also makes the builder impossible to copy.
    std::unique_ptr<Shader::Translation::ShaderDefinitions> definitions;
    // Takes accessor at construction, so accessor has to be declared above it.
    Shader::Translation::AttributeUsage attributeUsage{accessor};
    Shader::StructuredIr::ShaderProperties properties;
    // Index 0 of its functions is what Main and Local use by default.
    Shader::StructuredIr::StructuredProgramInfo info;
    Shader::Translation::TargetGraphicsApi targetApi = Shader::Translation::TargetGraphicsApi::Vulkan;
};

} // namespace TestKit
