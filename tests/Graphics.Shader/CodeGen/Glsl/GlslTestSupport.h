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
#include "TestKit/AstProgramBuilder.h"
#include "TestKit/Failure.h"
#include "TestKit/FakeGpuAccessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace GlslTests {

using TestKit::FailureOf;

// Hand-built structured programs printed as GLSL.
class GlslGeneratorTest : public ::testing::Test, public TestKit::AstProgramBuilder {
public:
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

    bool reducedPrecision = false;
    bool fragmentInterlock = false;
    bool ballot = false;
    bool barrierDivergence = true;
    bool shadowLod = true;
};

// Compiles GLSL text for a stage with the reference compiler; "" on success, else its output.
std::string CompileGlsl(const std::string& text, Shader::ShaderStage stage, bool vulkan);

} // namespace GlslTests
