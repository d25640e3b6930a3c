#pragma once

#include "Graphics.Shader/Translation/IoUsage.h"
#include "Graphics.Shader/Translation/TranslationOptions.h"

#include <cstdint>
#include <memory>

namespace Common {
class Arena;
} // namespace Common

namespace Shader {
class IGpuAccessor;
} // namespace Shader

namespace Shader::Decoders {
class DecodedProgram;
} // namespace Shader::Decoders

namespace Shader::Translation {

class ShaderDefinitions;

// One decoded shader on its way through translation. Translator::DecodeShader makes it; it owns
// the translation's arena (every IR object, decoded block and operand of the job lives there)
// and the decoded program, and it borrows the host's accessor for the job's length.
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

    // The register that holds the fragment depth: the number of enabled colour components plus 1.
    std::int32_t GetDepthRegister() const noexcept;

private:
    std::unique_ptr<Common::Arena> arena_;
    std::unique_ptr<ShaderDefinitions> definitions_;
    IGpuAccessor* gpuAccessor_;
    std::uint64_t address_;
    std::int32_t localMemorySize_;
    std::int32_t codeSize_;
    std::unique_ptr<Decoders::DecodedProgram> program_;
    IoUsage previousStageOutputUsage_;
    TranslationOptions options_;
};

} // namespace Shader::Translation
