#pragma once

#include "Graphics.Shader/IGpuAccessor.h"

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace TestKit {

// An IGpuAccessor with settable answers. The defaults are the translation tool's answers for a
// job that sets nothing. Every question is recorded in order (name, and arguments in
// parentheses when it has any), log lines are captured, and bindings come from one counter
// that starts at 1.
class FakeGpuAccessor : public Shader::IGpuAccessor {
public:
    FakeGpuAccessor();

    // Answers.
    std::vector<std::uint8_t> Code;
    std::vector<std::uint8_t> ConstantBuffer1;
    std::array<std::int32_t, 3> LocalSize = {1, 1, 1};
    bool TransformFeedbackActive = false;
    Shader::GpuGraphicsState GraphicsState;
    bool SupportsScaledAttributes = true;
    bool TransformFeedbackEmulation = false;
    std::int32_t ComputeSharedMemorySize = 0;
    // Sampler types and formats by handle; other handles get the defaults.
    std::map<std::int32_t, Shader::SamplerType> SamplerTypes;
    Shader::SamplerType DefaultSamplerType = Shader::SamplerType::Texture2D;
    std::map<std::int32_t, Shader::TextureFormat> TextureFormats;
    Shader::TextureFormat DefaultTextureFormat = Shader::TextureFormat::R8G8B8A8Unorm;
    bool TextureCoordinatesNormalized = true;
    std::int32_t HostSubgroupSize = 32;
    bool SupportsVertexViewportIndex = true;
    bool SupportsViewportMaskOutput = true;
    bool SupportsGeometryStreams = false;
    bool SupportsTypedImageLoad = true;
    bool SupportsShaderFloat64 = true;
    bool HasUnalignedStorageBuffer = false;
    std::int32_t StorageBufferOffsetAlignment = 16;
    bool DrawParametersFromConstantBuffer = true;
    bool ReducedPrecision = false;
    bool RequiresComponentSelect = false;
    std::int32_t GatherBiasPrecision = 0;
    bool MotionPrevious = false;

    // What the library did.
    std::vector<std::string> Questions;
    std::vector<std::string> LogLines;
    std::int32_t NextBinding = 1;
    std::int32_t MotionPreviousAttribute = -1;
    std::int32_t MotionPreviousBankMask = 0;

    // Questions asked with exactly this name (arguments ignored).
    std::size_t CountQuestions(const std::string& name) const;

    std::span<const std::uint64_t> GetCode(std::uint64_t address, std::int32_t minimumSize) override;
    std::int32_t QueryWorkgroupSize(std::int32_t axis) override;
    bool QueryTransformFeedbackActive() override;
    Shader::GpuGraphicsState QueryGraphicsState() override;
    bool QueryHostSupportsScaledAttributes() override;
    std::uint32_t ConstantBuffer1Read(std::int32_t offset) override;
    bool QueryTransformFeedbackEmulation() override;
    std::int32_t QueryComputeSharedMemorySize() override;
    Shader::SamplerType QuerySamplerType(std::int32_t handle, std::int32_t cbufSlot) override;
    bool QueryTextureCoordinatesNormalized(std::int32_t handle, std::int32_t cbufSlot) override;
    std::int32_t QueryHostSubgroupSize() override;
    bool QueryHostSupportsVertexViewportIndex() override;
    bool QueryHostSupportsViewportMaskOutput() override;
    bool QueryHostSupportsGeometryStreams() override;
    Shader::SetBindingPair ReserveConstantBufferBinding(std::int32_t slot) override;
    Shader::SetBindingPair ReserveStorageBufferBinding(std::int32_t slot) override;
    Shader::SetBindingPair ReserveTextureBinding(std::int32_t arrayLength) override;
    Shader::SetBindingPair ReserveImageBinding(std::int32_t arrayLength) override;
    bool QueryHostSupportsTypedImageLoad() override;
    Shader::TextureFormat QueryTextureFormat(std::int32_t handle, std::int32_t cbufSlot) override;
    bool QueryHostSupportsShaderFloat64() override;
    bool QueryHasUnalignedStorageBuffer() override;
    std::int32_t QueryHostStorageBufferOffsetAlignment() override;
    bool QueryDrawParametersFromConstantBuffer() override;
    bool QueryHostReducedPrecision() override;
    bool QueryHostRequiresComponentSelect() override;
    std::int32_t QueryHostGatherBiasPrecision() override;
    bool QueryMotionPrevious() override;
    void StoreMotionPreviousResult(std::int32_t attribute, std::int32_t bankMask) override;
    void Log(const std::string& message) override;

private:
    void Ask(std::string question) { Questions.push_back(std::move(question)); }
    Shader::SetBindingPair Take(std::int32_t count);

    // Code windows handed out stay valid for the accessor's lifetime.
    std::deque<std::vector<std::uint64_t>> codeWindows_;
};

} // namespace TestKit
