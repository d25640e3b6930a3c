/*
 * Runs the shader library inside the test process and packs its outcome as a Translation: module
 * bytes plus the result file parsed as JSON. Translate takes the SPIR-V that the library emits.
 * TranslateGlsl takes its GLSL text instead, passes it through WithCoreSubgroupLane and has
 * glslang compile it, so both ways end in a module that the runner can bind and execute.
 */
#include "LibraryTranslation.h"

#include "Common/Exception.h"
#include "Graphics.Shader/ShaderProgram.h"
#include "Graphics.Shader/Translation/Translator.h"
#include "Graphics.Shader/Translation/TranslatorContext.h"
#include "TestKit/GlslCompiler.h"
#include "tool/ResultFile.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace E2e {

// Decoding starts at address 0 of the accessor's code. If the program has no binary code the
// module is left empty, which ShaderExecution::Run and GraphicsRendering::MoveToSet both refuse.
Translation LibraryTranslation::Translate(Shader::IGpuAccessor& accessor, bool debug, bool vertexAsCompute) {
    using namespace Shader::Translation;
    TranslationOptions options(TargetLanguage::Spirv, TargetGraphicsApi::Vulkan,
                               debug ? TranslationFlags::DebugMode : TranslationFlags::None);
    try {
        std::unique_ptr<TranslatorContext> context = Translator::DecodeShader(0, accessor, options);
        Shader::ShaderProgram program = context->Translate(vertexAsCompute);
        DromViruv::ResultFile result;
        result.SetProgramInfo(program.Info());
        Translation translation;
        translation.Module = program.BinaryCode().value_or(std::vector<std::uint8_t>{});
        translation.Resources = nlohmann::json::parse(result.ToJson());
        return translation;
    } catch (const Common::Exception& e) {
        // The library's own exception type is turned into a standard one here; other exceptions,
        // such as a JSON parse error, pass through unchanged.
        throw std::runtime_error("the library failed: " + e.Report());
    }
}

Translation LibraryTranslation::TranslateGlsl(Shader::IGpuAccessor& accessor, bool debug, bool compute) {
    using namespace Shader::Translation;
    TranslationOptions options(TargetLanguage::Glsl, TargetGraphicsApi::Vulkan,
                               (debug ? TranslationFlags::DebugMode : TranslationFlags::None) |
                                   (compute ? TranslationFlags::Compute : TranslationFlags::None));
    Translation translation;
    std::string text;
    // Assigned in the try block, whose handler throws, so it has a value whenever the compile step
    // is reached.
    Shader::ShaderStage stage;
    try {
        std::unique_ptr<TranslatorContext> context = Translator::DecodeShader(0, accessor, options);
        Shader::ShaderProgram program = context->Translate();
        DromViruv::ResultFile result;
        result.SetProgramInfo(program.Info());
        translation.Resources = nlohmann::json::parse(result.ToJson());
        text = program.Code().value_or("");
        stage = program.Info().Stage();
    } catch (const Common::Exception& e) {
        throw std::runtime_error("the library failed: " + e.Report());
    }
    // Must come before compiling; the error below then also prints the text as glslang saw it, so
    // positions in its report fit.
    text = WithCoreSubgroupLane(std::move(text));
    const std::string report = TestKit::GlslCompiler::CompileModule(text, stage, translation.Module);
    if (!report.empty()) {
        throw std::runtime_error("glslang rejects the GLSL: " + report + "\n" + text);
    }
    return translation;
}

// Without the lane name the text comes back untouched, extension line included.
std::string LibraryTranslation::WithCoreSubgroupLane(std::string text) {
    const std::string arbLane = "gl_SubGroupInvocationARB";
    if (text.find(arbLane) == std::string::npos) {
        return text;
    }
    auto replaceAll = [&](const std::string& from, const std::string& to) {
        // The search resumes behind the inserted text, so a replacement is never searched again.
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
            text.replace(at, from.size(), to);
        }
    };
    // Matches the directive letter for letter; spelled with other spacing it would stay in place.
    replaceAll("#extension GL_ARB_shader_ballot : enable", "#extension GL_KHR_shader_subgroup_basic : enable");
    replaceAll(arbLane, "gl_SubgroupInvocationID");
    return text;
}

} // namespace E2e
