#include "Graphics.Shader/Translation/TranslatorContext.h"

#include "Common/Arena.h"
#include "Graphics.Shader/Decoders/DecodedProgram.h"
#include "Graphics.Shader/Translation/ShaderDefinitions.h"

#include <bit>

namespace Shader::Translation {

TranslatorContext::TranslatorContext(std::unique_ptr<Common::Arena> arena,
                                     std::unique_ptr<ShaderDefinitions> definitions, IGpuAccessor& gpuAccessor,
                                     std::uint64_t address, std::int32_t localMemorySize, std::int32_t codeSize,
                                     std::unique_ptr<Decoders::DecodedProgram> program, TranslationOptions options)
    : arena_(std::move(arena)), definitions_(std::move(definitions)), gpuAccessor_(&gpuAccessor), address_(address),
      localMemorySize_(localMemorySize), codeSize_(codeSize), program_(std::move(program)),
      // Nothing is known about the previous stage, so every user attribute counts as written.
      previousStageOutputUsage_(FeatureFlags::None, 0, 0xFFFFFFFFu), options_(options) {}

// The program's blocks and functions live in the arena; they go before it.
TranslatorContext::~TranslatorContext() {
    program_.reset();
}

std::int32_t TranslatorContext::GetDepthRegister() const noexcept {
    return std::popcount(static_cast<std::uint32_t>(definitions_->OmapTargets())) + 1;
}

} // namespace Shader::Translation
