#pragma once

#include "Graphics.Shader/ShaderProgram.h"
#include "Graphics.Shader/Translation/FeatureFlags.h"
#include "Graphics.Shader/Translation/IoUsage.h"
#include "Graphics.Shader/Translation/ResourceReservations.h"
#include "Graphics.Shader/Translation/TranslationOptions.h"
#include "Graphics.Shader/Translation/Translator.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace Common {
class Arena;
} // namespace Common

namespace Shader {
class IGpuAccessor;
} // namespace Shader

namespace Shader::IR {
class Function;
} // namespace Shader::IR

namespace Shader::Decoders {
class DecodedProgram;
} // namespace Shader::Decoders

namespace Shader::Translation {

class AttributeUsage;
class ResourceManager;
class ShaderDefinitions;

// One decoded shader on its way through translation. Translator::DecodeShader makes it; it owns
// the translation's arena (every IR object and operand of the job lives there) and the decoded
// program (whose blocks have an arena of their own), and it borrows the host's accessor for the
// job's length.
class TranslatorContext {
public:
    TranslatorContext(std::unique_ptr<Common::Arena> arena, std::unique_ptr<ShaderDefinitions> definitions,
                      IGpuAccessor& gpuAccessor, std::uint64_t address, std::int32_t localMemorySize,
                      std::int32_t codeSize, std::unique_ptr<Decoders::DecodedProgram> program,
                      TranslationOptions options);
    ~TranslatorContext();

    TranslatorContext(const TranslatorContext&) = delete;
    TranslatorContext& operator=(const TranslatorContext&) = delete;

    Common::Arena& Arena() const noexcept { return *arena_; }

    const ShaderDefinitions& Definitions() const noexcept { return *definitions_; }
    ShaderDefinitions& Definitions() noexcept { return *definitions_; }

    IGpuAccessor& GpuAccessor() const noexcept { return *gpuAccessor_; }

    // Start of the header for a graphics shader, of the code for a compute shader.
    std::uint64_t Address() const noexcept { return address_; }
    // Bytes.
    std::int32_t LocalMemorySize() const noexcept { return localMemorySize_; }
    // Bytes, including the header of a graphics shader.
    std::int32_t CodeSize() const noexcept { return codeSize_; }

    Decoders::DecodedProgram& Program() const noexcept { return *program_; }

    // The outputs of the stage that feeds this one, as far as known: all user attributes.
    const IoUsage& PreviousStageOutputUsage() const noexcept { return previousStageOutputUsage_; }

    const TranslationOptions& Options() const noexcept { return options_; }

    // Runs the whole translation: resources, emission, SSA, optimizer, transform passes, the
    // motion-previous pass of a vertex shader, structuring and code generation. A context is
    // translated once; a second call fails with InvalidOperationException. Failures of any step
    // propagate and no partial program is returned.
    ShaderProgram Translate(bool vertexAsCompute = false);

    // The same from already emitted code (indexed by function id) and its resource manager.
    ShaderProgram Translate(std::vector<Translator::FunctionCode>& code, ResourceManager& resourceManager,
                            FeatureFlags usedFeatures, std::uint8_t clipDistancesWritten, bool vertexAsCompute);

    // The IR half of a translation: per function the control-flow graph, register usage across
    // calls, SSA form, the optimizer and the transform passes (and the motion-previous pass of a
    // vertex shader's main function). Returns the functions in id order, generated helpers
    // behind; the passes add to the used features. The caller's IR arena scope must be open.
    std::vector<IR::Function*> TranslateFunctions(std::vector<Translator::FunctionCode>& code,
                                                  ResourceManager& resourceManager, FeatureFlags& usedFeatures);

    // Structures the functions (in id order, helpers behind) and hands them to the code generator
    // of the target language; any language other than Glsl and Spirv fails with
    // NotImplementedException naming it. The generation definitions drive the structurizer and
    // the generator; the program information reports the context's own.
    ShaderProgram Generate(std::span<IR::Function* const> functions, const AttributeUsage& attributeUsage,
                           const ShaderDefinitions& generationDefinitions, const ShaderDefinitions& ownDefinitions,
                           ResourceManager& resourceManager, FeatureFlags usedFeatures,
                           std::uint8_t clipDistancesWritten);

    // The resource manager of a translation, with the transform-feedback and vertex-as-compute
    // buffers, textures and memories declared when they apply.
    std::unique_ptr<ResourceManager> CreateResourceManager(bool vertexAsCompute);

    // The context's definitions; a compute definition with local size 32 x 32 x 1 when a vertex
    // or geometry shader runs as a compute shader.
    ShaderDefinitions GetDefinitions(bool vertexAsCompute) const;

    ResourceReservations GetResourceReservations();

    bool IsTransformFeedbackEmulated() const;

private:
    void MarkTranslated();
    // Whose emitted code a translation runs on. The context's own was emitted by the same call,
    // which has marked the context translated already, and nothing outside reads the IR once it
    // is structured; a caller's code marks the context here and stays the caller's.
    enum class CodeOwner : std::uint8_t {
        Context,
        Caller,
    };
    ShaderProgram Translate(std::vector<Translator::FunctionCode>& code, ResourceManager& resourceManager,
                            FeatureFlags usedFeatures, std::uint8_t clipDistancesWritten, bool vertexAsCompute,
                            CodeOwner owner);
    // releaseIr: the arena's IR may be given back once structured (see the definition).
    ShaderProgram Generate(std::span<IR::Function* const> functions, const AttributeUsage& attributeUsage,
                           const ShaderDefinitions& generationDefinitions, const ShaderDefinitions& ownDefinitions,
                           ResourceManager& resourceManager, FeatureFlags usedFeatures,
                           std::uint8_t clipDistancesWritten, bool releaseIr);

    std::unique_ptr<Common::Arena> arena_;
    std::unique_ptr<ShaderDefinitions> definitions_;
    IGpuAccessor* gpuAccessor_;
    std::uint64_t address_;
    std::int32_t localMemorySize_;
    std::int32_t codeSize_;
    std::unique_ptr<Decoders::DecodedProgram> program_;
    IoUsage previousStageOutputUsage_;
    TranslationOptions options_;
    bool translated_ = false;
};

} // namespace Shader::Translation
