/*
 * Translates a fuzz job and aborts the process on results that no input may cause, while a job the
 * translator refuses simply ends the check. CheckJob leads: it translates to SPIR-V, validates the
 * module, and for a sample of the inputs translates again to GLSL and compiles that with glslang.
 * Failures go through Fail, whose abort is what the fuzzer records as a crash. The validator
 * context, glslang's setup and the scratch folder are each created once and kept for the process.
 */
#include "fuzz/FuzzOracle.h"

#include "Common/Exception.h"
#include "Graphics.Shader/ShaderProgram.h"
#include "Graphics.Shader/Translation/TranslationOptions.h"
#include "Graphics.Shader/Translation/Translator.h"
#include "Graphics.Shader/Translation/TranslatorContext.h"
#include "tool/Accessor.h"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <spirv-tools/libspirv.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <unistd.h>

namespace Fuzz {

namespace {

using Shader::Translation::TargetGraphicsApi;
using Shader::Translation::TargetLanguage;
using Shader::Translation::TranslationFlags;

// How the IR verifier of the fuzz build starts its failures.
constexpr std::string_view BrokenIr = "The IR is broken after ";

// Does not return, so callers may rely on the tested condition afterwards. A string_view need not
// end in a null, so `what` is printed with an explicit length.
[[noreturn]] void Fail(std::string_view what, const std::string& details, const std::string& text = {}) {
    std::fprintf(stderr, "oracle: %.*s\n%s\n", static_cast<int>(what.size()), what.data(), details.c_str());
    if (!text.empty()) {
        std::fprintf(stderr, "---- text ----\n%s\n", text.c_str());
    }
    std::abort();
}

// The tool's own choice of flags for a job, so the fuzzer sees what users get.
Shader::ShaderProgram Run(const std::vector<std::uint8_t>& code, const Json& job, TargetLanguage language,
                          TargetGraphicsApi api) {
    DromViruv::Accessor accessor(code, job);
    TranslationFlags flags = TranslationFlags::None;
    if (JobValue::String(job, "stage") == "cs") {
        flags |= TranslationFlags::Compute;
    }
    // An absent "debug" counts as true, so a record must say false to be translated without debug
    // mode.
    if (JobValue::Boolean(job, "debug").value_or(true)) {
        flags |= TranslationFlags::DebugMode;
    }
    Shader::Translation::TranslationOptions options(language, api, flags);
    auto context = Shader::Translation::Translator::DecodeShader(0, accessor, options);
    return context->Translate(false);
}

EShLanguage GlslangStage(Shader::ShaderStage stage) {
    switch (stage) {
    case Shader::ShaderStage::Vertex:
        return EShLangVertex;
    case Shader::ShaderStage::TessellationControl:
        return EShLangTessControl;
    case Shader::ShaderStage::TessellationEvaluation:
        return EShLangTessEvaluation;
    case Shader::ShaderStage::Geometry:
        return EShLangGeometry;
    case Shader::ShaderStage::Fragment:
        return EShLangFragment;
    // Compute, and also any stage not listed above.
    default:
        return EShLangCompute;
    }
}

// The Debian glslang does not know the extension that samples of layered or cube depth textures
// at a level or with a bias need (GL_EXT_texture_shadow_lod); those forms are allowed to fail.
bool KnownGlslangGap(const std::string& text, const std::string& log) {
    bool unknownForm = false;
    for (const char* function : {"'texture'", "'textureOffset'", "'textureLod'", "'textureLodOffset'"}) {
        // The quotes are part of the match, so 'textureGrad' is not taken for 'texture'.
        unknownForm |= log.find(std::string(function) + " : no matching overloaded function") != std::string::npos;
    }
    if (!unknownForm) {
        return false;
    }
    // The log alone is not enough: the text must also name one of these sampler types. The same
    // message for a shader with only sampler2DShadow is still a failure.
    for (const char* type : {"sampler2DArrayShadow", "samplerCubeShadow", "samplerCubeArrayShadow"}) {
        if (text.find(type) != std::string::npos) {
            return true;
        }
    }
    return false;
}

} // namespace

void FuzzOracle::CheckModule(const std::vector<std::uint8_t>& module, std::string_view what) {
    static spv_context context = spvContextCreate(SPV_ENV_VULKAN_1_1);
    // Must precede the copy: ten bytes would get 10 / 4 = 2 words, and copying all ten would run
    // past them.
    if (module.size() % 4 != 0) {
        Fail(what, "module size is not a multiple of four");
    }
    std::vector<std::uint32_t> words(module.size() / 4);
    // The validator takes 32-bit words, and the copy gives the bytes the alignment those need.
    std::copy(module.begin(), module.end(), reinterpret_cast<std::uint8_t*>(words.data()));
    spv_const_binary_t binary{words.data(), words.size()};
    spv_diagnostic diagnostic = nullptr;
    spv_result_t result = spvValidate(context, &binary, &diagnostic);
    if (result != SPV_SUCCESS) {
        // The message is copied out before the diagnostic that owns it is destroyed. A failure
        // without one still gets a text.
        std::string message = diagnostic != nullptr && diagnostic->error != nullptr ? diagnostic->error : "invalid";
        spvDiagnosticDestroy(diagnostic);
        Fail(what, "spirv-val: " + message);
    }
    spvDiagnosticDestroy(diagnostic);
}

// Compiles the GLSL form of a job whose SPIR-V form has already passed. With `vulkan` false no
// environment is set and glslang applies its default rules, matching the OpenGL target of the
// translation.
void FuzzOracle::CheckGlsl(const std::vector<std::uint8_t>& code, const Json& job, bool vulkan) {
    // The static makes glslang's process-wide setup run once, on the first sampled input.
    static const bool initialized = glslang::InitializeProcess();
    (void)initialized;
    // Optional, so that only the translation sits inside the try while its result outlives it.
    std::optional<Shader::ShaderProgram> program;
    try {
        program.emplace(
            Run(code, job, TargetLanguage::Glsl, vulkan ? TargetGraphicsApi::Vulkan : TargetGraphicsApi::OpenGL));
    } catch (...) {
        // The SPIR-V path translated this job; the GLSL path may still refuse it cleanly.
        return;
    }
    if (!program->Code()) {
        Fail("glsl", "the library returned no GLSL text");
    }
    const std::string& text = *program->Code();
    EShLanguage stage = GlslangStage(program->Info().Stage());
    glslang::TShader shader(stage);
    // glslang keeps this pointer, so `program`, which owns the text, must stay alive through the
    // parse.
    const char* source = text.c_str();
    shader.setStrings(&source, 1);
    EShMessages messages = EShMsgDefault;
    if (vulkan) {
        shader.setEnvInput(glslang::EShSourceGlsl, stage, glslang::EShClientVulkan, 100);
        shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_1);
        shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_3);
        messages = static_cast<EShMessages>(EShMsgSpvRules | EShMsgVulkanRules);
    }
    bool parsed = shader.parse(GetDefaultResources(), 100, false, messages);
    std::string log = shader.getInfoLog();
    if (parsed) {
        glslang::TProgram linked;
        linked.addShader(&shader);
        if (!linked.link(messages)) {
            parsed = false;
            // Link messages join the parse log, so the check for known gaps and the failure report
            // see both.
            log += linked.getInfoLog();
        }
    }
    if (!parsed && !KnownGlslangGap(text, log)) {
        Fail(vulkan ? "glsl (vulkan)" : "glsl (opengl)", log, text);
    }
}

// Hashing the input instead of drawing a random number makes a replayed input take the same path.
// The low three bits decide: the single byte 5 leaves 000 and gives OpenGL, 1 leaves 100 and gives
// Vulkan, 0 leaves 111 and gives none.
int FuzzOracle::GlslSample(std::span<const std::uint8_t> input) {
    std::uint32_t hash = 2166136261u;
    for (std::uint8_t byte : input) {
        hash = (hash ^ byte) * 16777619u;
    }
    // One input in four: 0 none, 1 OpenGL, 2 Vulkan.
    if ((hash & 3) != 0) {
        return 0;
    }
    return (hash & 4) != 0 ? 2 : 1;
}

// `input` serves only to choose the GLSL sample; what gets translated is `code` under `job`.
void FuzzOracle::CheckJob(const std::vector<std::uint8_t>& code, const Json& job, std::span<const std::uint8_t> input) {
    std::optional<Shader::ShaderProgram> program;
    try {
        program.emplace(Run(code, job, TargetLanguage::Spirv, TargetGraphicsApi::Vulkan));
    } catch (const Common::Exception& failure) {
        // A pass that breaks the IR is our fault, not the input's, even though the job fails cleanly.
        if (failure.Message().starts_with(BrokenIr)) {
            // This handler must come before the catch-all, which would count a broken IR as an
            // ordinary refusal.
            Fail("ir", failure.Message());
        }
        return;
    } catch (...) {
        return;
    }
    if (!program->BinaryCode()) {
        Fail("spirv", "the library returned no module");
    }
    CheckModule(*program->BinaryCode(), "spirv");
    // Zero skips the GLSL check. It comes after the module check, so a job with both problems is
    // reported as "spirv".
    if (int sample = GlslSample(input)) {
        CheckGlsl(code, job, sample == 2);
    }
}

const std::string& FuzzOracle::ScratchFolder() {
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "morvane-fuzz-XXXXXX").string();
        // mkdtemp writes the unique name over the X's in place, so `pattern` holds the real path
        // afterwards and must be a writable string.
        if (mkdtemp(pattern.data()) == nullptr) {
            Fail("setup", "cannot create a scratch folder");
        }
        return pattern;
    }();
    return folder;
}

} // namespace Fuzz
