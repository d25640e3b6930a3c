#pragma once

#include "Common/Arena.h"
#include "Graphics.Shader/CodeGen/Glsl/CodeGenContext.h"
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
#include "Graphics.Shader/Translation/CodeGenParameters.h"
#include "Graphics.Shader/Translation/HostCapabilities.h"
#include "Graphics.Shader/Translation/ShaderDefinitions.h"
#include "Graphics.Shader/Translation/TargetGraphicsApi.h"
#include "TestKit/FakeGpuAccessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace GlslTests {

// "Kind: message" of the failure the action raises, or "" when none.
std::string FailureOf(const std::function<void()>& action);

// Hand-built structured programs printed as GLSL.
class GlslGeneratorTest : public ::testing::Test {
public:
    GlslGeneratorTest();

    void UseCompute(std::int32_t x = 1, std::int32_t y = 1, std::int32_t z = 1);
    void UseGraphics(Shader::ShaderStage stage, std::int32_t threadsPerInputPrimitive = 1,
                     Shader::OutputTopology outputTopology = Shader::OutputTopology::TriangleStrip,
                     std::int32_t maxOutputVertices = 3, bool gpPassthrough = false);

    Shader::StructuredIr::StructuredFunction*
    AddFunction(Shader::Translation::AggregateType returnType = Shader::Translation::AggregateType::Void,
                std::vector<Shader::Translation::AggregateType> in = {},
                std::vector<Shader::Translation::AggregateType> out = {});
    Shader::StructuredIr::AstBlock* Main();
    static Shader::StructuredIr::AstOperand* Const(std::int32_t value);
    static Shader::StructuredIr::AstOperand* ConstF(float value);
    Shader::StructuredIr::AstOperand* Local(Shader::Translation::AggregateType type,
                                            Shader::StructuredIr::StructuredFunction* function = nullptr);
    static Shader::StructuredIr::AstOperation* Op(Shader::IR::Instruction inst,
                                                  std::initializer_list<Shader::StructuredIr::IAstNode*> sources);
    static Shader::StructuredIr::AstOperation* Op(Shader::IR::Instruction inst, Shader::IR::StorageKind storageKind,
                                                  std::initializer_list<Shader::StructuredIr::IAstNode*> sources);
    static Shader::StructuredIr::AstAssignment* Assign(Shader::StructuredIr::IAstNode* destination,
                                                       Shader::StructuredIr::IAstNode* source);
    static Shader::StructuredIr::AstBlock* Block(Shader::StructuredIr::AstBlockType type,
                                                 Shader::StructuredIr::IAstNode* condition = nullptr);
    static Shader::StructuredIr::AstBlock* Fill(Shader::StructuredIr::AstBlock* block,
                                                std::initializer_list<Shader::StructuredIr::IAstNode*> nodes);

    // A context over the fixture's state for driving the parts directly; its current function is
    // function 0 once Main() has been asked for.
    struct ContextHolder {
        explicit ContextHolder(GlslGeneratorTest& test);
        Shader::Translation::HostCapabilities Capabilities;
        Shader::Translation::CodeGenParameters Parameters;
        Shader::CodeGen::Glsl::CodeGenContext Context;
    };
    std::unique_ptr<ContextHolder> MakeContext();
    // The expression of a node through a fresh context.
    std::string Expr(Shader::StructuredIr::IAstNode* node);

    std::string Generate();
    // Generates, then compiles the text with the reference GLSL compiler for the stage.
    std::string GenerateValid();

    Common::Arena arena;
    Shader::IR::IrArena::Scope scope{arena};
    TestKit::FakeGpuAccessor accessor;
    Shader::GpuGraphicsState graphicsState;
    std::unique_ptr<Shader::Translation::ShaderDefinitions> definitions;
    Shader::Translation::AttributeUsage attributeUsage{accessor};
    Shader::StructuredIr::ShaderProperties properties;
    Shader::StructuredIr::StructuredProgramInfo info;
    Shader::Translation::TargetGraphicsApi targetApi = Shader::Translation::TargetGraphicsApi::Vulkan;

    bool reducedPrecision = false;
    bool fragmentInterlock = false;
    bool ballot = false;
    bool barrierDivergence = true;
    bool shadowLod = true;
};

// Compiles GLSL text for a stage with the reference compiler; "" on success, else its output.
std::string CompileGlsl(const std::string& text, Shader::ShaderStage stage, bool vulkan);

} // namespace GlslTests
