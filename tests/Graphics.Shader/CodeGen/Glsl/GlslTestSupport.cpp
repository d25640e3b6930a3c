#include "GlslTestSupport.h"

#include "Common/Exception.h"
#include "Graphics.Shader/CodeGen/Glsl/GlslGenerator.h"
#include "Graphics.Shader/CodeGen/Glsl/Instructions/InstGen.h"
#include "Graphics.Shader/Translation/ImapPixelType.h"
#include "TestKit/GlslCompiler.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <unistd.h>

namespace GlslTests {

using namespace Shader;
using namespace Shader::StructuredIr;
using Translation::AggregateType;

std::string FailureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Common::Exception& e) {
        return std::string(e.Kind()) + ": " + e.Message();
    }
    return "";
}

GlslGeneratorTest::GlslGeneratorTest() {
    UseCompute();
}

void GlslGeneratorTest::UseCompute(std::int32_t x, std::int32_t y, std::int32_t z) {
    definitions = std::make_unique<Translation::ShaderDefinitions>(ShaderStage::Compute, x, y, z);
}

void GlslGeneratorTest::UseGraphics(ShaderStage stage, std::int32_t threadsPerInputPrimitive,
                                    OutputTopology outputTopology, std::int32_t maxOutputVertices, bool gpPassthrough) {
    std::array<Translation::ImapPixelType, 32> imap{};
    for (auto& entry : imap) {
        entry = Translation::ImapPixelType(Translation::PixelImap::Perspective, Translation::PixelImap::Perspective,
                                           Translation::PixelImap::Perspective, Translation::PixelImap::Perspective);
    }
    definitions = std::make_unique<Translation::ShaderDefinitions>(
        stage, graphicsState, gpPassthrough, threadsPerInputPrimitive, outputTopology, maxOutputVertices, imap, 0xF,
        false, false, true, 0, std::nullopt);
}

StructuredFunction* GlslGeneratorTest::AddFunction(AggregateType returnType, std::vector<AggregateType> in,
                                                   std::vector<AggregateType> out) {
    AstBlock* main = Block(AstBlockType::Main);
    std::string name = "fun" + std::to_string(info.Functions.size());
    auto* function = arena.New<StructuredFunction>(main, name, returnType, std::move(in), std::move(out));
    info.Functions.push_back(function);
    return function;
}

AstBlock* GlslGeneratorTest::Main() {
    if (info.Functions.empty()) {
        AddFunction();
    }
    return info.Functions[0]->MainBlock();
}

AstOperand* GlslGeneratorTest::Const(std::int32_t value) {
    return AstOperand::Constant(value);
}

AstOperand* GlslGeneratorTest::ConstF(float value) {
    return AstOperand::Constant(std::bit_cast<std::int32_t>(value));
}

AstOperand* GlslGeneratorTest::Local(AggregateType type, StructuredFunction* function) {
    if (function == nullptr) {
        Main();
        function = info.Functions[0];
    }
    AstOperand* local = AstOperand::Local(type);
    function->Locals().add(local);
    return local;
}

AstOperation* GlslGeneratorTest::Op(IR::Instruction inst, std::initializer_list<IAstNode*> sources) {
    return IR::IrArena::New<AstOperation>(inst, sources);
}

AstOperation* GlslGeneratorTest::Op(IR::Instruction inst, IR::StorageKind storageKind,
                                    std::initializer_list<IAstNode*> sources) {
    std::vector<IAstNode*> list(sources);
    return IR::IrArena::New<AstOperation>(inst, storageKind, false, AstOperation::Sources(list.data(), list.size()),
                                          static_cast<std::int32_t>(list.size()));
}

AstAssignment* GlslGeneratorTest::Assign(IAstNode* destination, IAstNode* source) {
    return IR::IrArena::New<AstAssignment>(destination, source);
}

AstBlock* GlslGeneratorTest::Block(AstBlockType type, IAstNode* condition) {
    return IR::IrArena::New<AstBlock>(type, condition);
}

AstBlock* GlslGeneratorTest::Fill(AstBlock* block, std::initializer_list<IAstNode*> nodes) {
    for (IAstNode* node : nodes) {
        block->Add(node);
    }
    return block;
}

GlslGeneratorTest::ContextHolder::ContextHolder(GlslGeneratorTest& test)
    : Capabilities{
          .UseReducedPrecision = test.reducedPrecision,
          .HasFragmentInterlock = test.fragmentInterlock,
          .HasFragmentOrderingIntel = false,
          .HasGeometryPassthrough = false,
          .HasBallot = test.ballot,
          .HasBarrierDivergence = test.barrierDivergence,
          .HasFloat64 = true,
          .HasDescriptorIndexing = true,
          .HasShadowTextureLod = test.shadowLod,
          .HasViewportMask = false},
      Parameters{test.attributeUsage, *test.definitions, test.properties, Capabilities, test.accessor, test.targetApi},
      Context(test.info, Parameters) {
    if (!test.info.Functions.empty()) {
        Context.CurrentFunction = test.info.Functions[0];
    }
}

std::unique_ptr<GlslGeneratorTest::ContextHolder> GlslGeneratorTest::MakeContext() {
    return std::make_unique<ContextHolder>(*this);
}

std::string GlslGeneratorTest::Expr(IAstNode* node) {
    auto holder = MakeContext();
    return CodeGen::Glsl::Instructions::InstGen::GetExpression(holder->Context, node);
}

std::string GlslGeneratorTest::Generate() {
    Main();
    Translation::HostCapabilities capabilities{
        .UseReducedPrecision = reducedPrecision,
        .HasFragmentInterlock = fragmentInterlock,
        .HasFragmentOrderingIntel = false,
        .HasGeometryPassthrough = false,
        .HasBallot = ballot,
        .HasBarrierDivergence = barrierDivergence,
        .HasFloat64 = true,
        .HasDescriptorIndexing = true,
        .HasShadowTextureLod = true,
        .HasViewportMask = false,
    };
    Translation::CodeGenParameters parameters{attributeUsage, *definitions, properties,
                                              capabilities,   accessor,     targetApi};
    return CodeGen::Glsl::GlslGenerator::Generate(info, parameters);
}

std::string GlslGeneratorTest::GenerateValid() {
    std::string text = Generate();
    std::string failure = CompileGlsl(text, definitions->Stage(), targetApi == Translation::TargetGraphicsApi::Vulkan);
    EXPECT_EQ(failure, "") << text;
    return text;
}

std::string CompileGlsl(const std::string& text, ShaderStage stage, bool vulkan) {
    return TestKit::GlslCompiler::Compile(text, stage, vulkan);
}

} // namespace GlslTests
