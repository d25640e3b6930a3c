/*
 * Turns the program and settings held by a test fixture into GLSL, either one expression at a time
 * or as a whole shader. Both routes copy the fixture's flags into host capabilities when they are
 * called, so a test sets its flags, definitions and resources first and renders afterwards. The
 * expression route builds a fresh context for each call, while the whole-program route hands the
 * program straight to the generator. The validating form also passes the generated text to the
 * reference compiler.
 */
#include "GlslTestSupport.h"

#include "Common/Exception.h"
#include "Graphics.Shader/CodeGen/Glsl/GlslGenerator.h"
#include "Graphics.Shader/CodeGen/Glsl/Instructions/InstGen.h"
#include "TestKit/GlslCompiler.h"

#include <cstdio>
#include <fstream>
#include <unistd.h>

namespace GlslTests {

using namespace Shader;
using namespace Shader::StructuredIr;
using Translation::AggregateType;

// Members are initialised in declaration order, which matters here: Parameters is built from
// Capabilities, and Context from Parameters.
GlslGeneratorTest::ContextHolder::ContextHolder(GlslGeneratorTest& test)
    : Capabilities{.UseReducedPrecision = test.reducedPrecision,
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
    // Asking for the entry block first makes sure the program has a function 0, even if the test
    // added nothing to it.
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
    // Empty compiler output means success. A mismatch is recorded with the whole shader text, but
    // the test goes on and the caller still gets the text to search.
    EXPECT_EQ(failure, "") << text;
    return text;
}

std::string CompileGlsl(const std::string& text, ShaderStage stage, bool vulkan) {
    return TestKit::GlslCompiler::Compile(text, stage, vulkan);
}

} // namespace GlslTests
