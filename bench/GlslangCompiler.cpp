/*
 * Puts one GLSL source through glslang's parse, link and SPIR-V steps and turns the outcome into a
 * log text. With MORVANE_BENCH_GLSLANG defined, the constructor and destructor bracket glslang's
 * process-wide setup, so Compile needs a live object. Without it, stubs keep callers linking and
 * Compile returns an error text for any source, which is why Available() is asked first.
 */
#include "GlslangCompiler.h"

#ifdef MORVANE_BENCH_GLSLANG
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#endif

#include <vector>

namespace Bench {

#ifdef MORVANE_BENCH_GLSLANG

namespace {

EShLanguage Language(Shader::ShaderStage stage) {
    switch (stage) {
    case Shader::ShaderStage::Compute: return EShLangCompute;
    case Shader::ShaderStage::Vertex: return EShLangVertex;
    case Shader::ShaderStage::TessellationControl: return EShLangTessControl;
    case Shader::ShaderStage::TessellationEvaluation: return EShLangTessEvaluation;
    case Shader::ShaderStage::Geometry: return EShLangGeometry;
    // Fragment is also the answer for a stage the switch does not list.
    default: return EShLangFragment;
    }
}

} // namespace

GlslangCompiler::GlslangCompiler() { glslang::InitializeProcess(); }
GlslangCompiler::~GlslangCompiler() { glslang::FinalizeProcess(); }
bool GlslangCompiler::Available() { return true; }

std::string GlslangCompiler::Compile(const std::string& source, Shader::ShaderStage stage) {
    EShLanguage language = Language(stage);
    glslang::TShader shader(language);
    const char* text = source.c_str();
    // glslang keeps this pointer rather than a copy, so `source` and `text` must outlive the
    // parse.
    shader.setStrings(&text, 1);
    shader.setEnvInput(glslang::EShSourceGlsl, language, glslang::EShClientVulkan, 100);
    shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_1);
    shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_3);
    auto messages = static_cast<EShMessages>(EShMsgSpvRules | EShMsgVulkanRules);
    if (!shader.parse(GetDefaultResources(), 100, false, messages)) {
        return shader.getInfoLog();
    }
    glslang::TProgram program;
    // The program refers to the shader without owning it; declared later, it is destroyed first.
    program.addShader(&shader);
    if (!program.link(messages)) {
        return program.getInfoLog();
    }
    std::vector<unsigned int> spirv;
    glslang::GlslangToSpv(*program.getIntermediate(language), spirv);
    // The words themselves are dropped: only their presence decides the result.
    return spirv.empty() ? "no SPIR-V" : "";
}

#else

GlslangCompiler::GlslangCompiler() = default;
GlslangCompiler::~GlslangCompiler() = default;
bool GlslangCompiler::Available() { return false; }
std::string GlslangCompiler::Compile(const std::string&, Shader::ShaderStage) { return "glslang is not built in"; }

#endif

} // namespace Bench
