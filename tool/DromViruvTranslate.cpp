/*
 * Turns one job into two files in a straight pipeline: read the shader code, translate it through
 * an accessor, write the module, then write the result description. The accessor links the steps,
 * since the library's calls during translation fill it with notes and queried slots and the result
 * is built from it afterwards. An exception from any of these steps ends as the returned error
 * text, so the caller gets either none or one message.
 */
#include "Common/Exception.h"
#include "Graphics.Shader/ShaderProgram.h"
#include "Graphics.Shader/Translation/TranslationOptions.h"
#include "Graphics.Shader/Translation/Translator.h"
#include "Graphics.Shader/Translation/TranslatorContext.h"
#include "tool/Accessor.h"
#include "tool/DromViruv.h"
#include "tool/Environment.h"
#include "tool/Failure.h"
#include "tool/FileSystem.h"
#include "tool/JobKey.h"
#include "tool/ResultFile.h"
#include "tool/StackTrace.h"

#include <iostream>

namespace DromViruv {

namespace {

// The one place where the tool calls the shader library: decode at address 0 through the
// accessor, translate, and hand back the program.
Shader::ShaderProgram RunLibrary(Accessor& accessor, const Shader::Translation::TranslationOptions& options) {
    auto context = Shader::Translation::Translator::DecodeShader(0, accessor, options);
    return context->Translate(false);
}

} // namespace

std::optional<std::string> Translate(const Json& job, const std::string& outputFolder, std::ostream& error) {
    // Not guarded: a job that is not an object or whose "key" is not text ends the caller's run.
    if (!job.is_object()) {
        JobValue::FailKind("A job", "a JSON object", job);
    }
    std::optional<std::string> key = JobValue::String(job, "key");
    bool traced = Environment::GetVariable("ZORV_STACK").has_value();
    // Declared outside the try block, so that it covers each throw inside and still exists when
    // the handler asks for the stack trace.
    StackTrace::Recorder recorder(traced);
    try {
        // Must run before the key becomes part of the two file names below.
        JobKey::Check(key);
        std::string name = key.value_or("");
        std::optional<std::string> code = JobValue::String(job, "code");
        if (!code) {
            throw Common::ArgumentNullException("The job has no \"code\".");
        }
        Accessor accessor(FileSystem::ReadAllBytes(*code, FileSystem::Source::CodeFile), job);

        bool debug = JobValue::Boolean(job, "debug").value_or(true);
        std::optional<std::string> stage = JobValue::String(job, "stage");
        using Shader::Translation::TranslationFlags;
        TranslationFlags flags = TranslationFlags::None;
        // Only "cs" changes the flags; another stage, or none, is passed on to the result as it
        // is. A "cs" job without "debug" ends up with Compute and DebugMode both set.
        if (stage == "cs") {
            flags |= TranslationFlags::Compute;
        }
        if (debug) {
            flags |= TranslationFlags::DebugMode;
        }
        Shader::Translation::TranslationOptions options(Shader::Translation::TargetLanguage::Spirv,
                                                        Shader::Translation::TargetGraphicsApi::Vulkan, flags);

        Shader::ShaderProgram program = RunLibrary(accessor, options);
        // Tested before the first write, so a translation without a module leaves no new file
        // behind.
        if (!program.BinaryCode()) {
            throw Common::InvalidOperationException("The shader library returned no SPIR-V module.");
        }
        const std::vector<std::uint8_t>& module = *program.BinaryCode();
        FileSystem::WriteAllBytes(FileSystem::Combine(outputFolder, name + ".spv"),
                                  std::string_view(reinterpret_cast<const char*>(module.data()), module.size()));

        ResultFile result;
        result.SetProgramInfo(program.Info());
        result.Key = key;
        result.Stage = stage;
        result.Notes = accessor.Notes();
        result.TexQueried = accessor.QueriedTextureSlots();
        result.ImgQueried = accessor.QueriedImageSlots();
        // Read after the translation, because the library stores the pair while it runs. If it
        // stored nothing, the pair keeps its initial values, attribute -1 and bank mask 0.
        if (accessor.QueryMotionPrevious()) {
            result.MotionPrevious.emplace(accessor.MotionPreviousAttribute(), accessor.MotionPreviousBankMask());
        }
        FileSystem::WriteAllBytes(FileSystem::Combine(outputFolder, name + ".res.json"), result.ToJson());
        return std::nullopt;
    } catch (...) {
        std::exception_ptr failure = std::current_exception();
        if (traced) {
            error << Failure::ErrorText(failure) << "\r\n" << StackTrace::ForFailure(failure) << "\r\n";
            error.flush();
        }
        return Failure::ErrorText(failure);
    }
}

std::optional<std::string> Translate(const Json& job, const std::string& outputFolder) {
    return Translate(job, outputFolder, std::cerr);
}

} // namespace DromViruv
