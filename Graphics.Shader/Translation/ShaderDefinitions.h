#pragma once

#include "Common/InsertionOrderedMap.h"
#include "Graphics.Shader/GpuGraphicsState.h"
#include "Graphics.Shader/IntermediateRepresentation/IoVariable.h"
#include "Graphics.Shader/OutputTopology.h"
#include "Graphics.Shader/ShaderStage.h"
#include "Graphics.Shader/Translation/AggregateType.h"
#include "Graphics.Shader/Translation/ImapPixelType.h"
#include "Graphics.Shader/Translation/TransformFeedbackOutput.h"
#include "Graphics.Shader/Translation/TransformFeedbackVariable.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace Shader::Translation {

// Per-shader facts from the program header, the host's graphics state and its answers, read by
// decoding, emission, the passes and the code generators.
class ShaderDefinitions {
public:
    using TransformFeedbackMap = Common::InsertionOrderedMap<TransformFeedbackVariable, TransformFeedbackOutput>;

    // Graphics form. With geometry passthrough the maximum output vertex count is the input
    // topology's vertex count without adjacency, whatever the argument says.
    ShaderDefinitions(ShaderStage stage, const GpuGraphicsState& graphicsState, bool gpPassthrough,
                      std::int32_t threadsPerInputPrimitive, Shader::OutputTopology outputTopology,
                      std::int32_t maxOutputVertices, const std::array<ImapPixelType, 32>& imapTypes,
                      std::int32_t omapTargets, bool omapSampleMask, bool omapDepth, bool supportsScaledVertexFormats,
                      std::uint64_t transformFeedbackVecMap,
                      std::optional<std::vector<TransformFeedbackOutput>> transformFeedbackOutputs);

    // Compute form: the stage and local size; everything else zero, false or absent.
    ShaderDefinitions(ShaderStage stage, std::int32_t computeLocalSizeX, std::int32_t computeLocalSizeY,
                      std::int32_t computeLocalSizeZ);

    // The API's bounds for the sizes that become declarations, checked where the translator takes
    // them from the host or the program header (fixtures may build other definitions freely).
    static constexpr std::int32_t MaxWorkgroupInvocations = 1024;
    // The hardware's z limit, and the most a Vulkan device has to allow in z.
    static constexpr std::int32_t MaxWorkgroupZ = 64;
    static constexpr std::int32_t MaxSharedMemorySize = 48 * 1024;
    // Per-vertex inputs of tessellation programs are declared for the largest patch.
    static constexpr std::int32_t MaxPatchVertices = 32;
    // User attributes reached through an index register are declared as one array this long.
    static constexpr std::int32_t IndexedAttributeCount = 16;
    // Fails with ArgumentOutOfRangeException unless x and y are 1 to 1024, z 1 to 64, and their
    // product at most 1024.
    static void CheckComputeLocalSize(std::int32_t x, std::int32_t y, std::int32_t z);
    // Fails with ArgumentOutOfRangeException when shared memory of this many bytes would exceed
    // 48 KiB (a size of 0 or less takes the default and passes).
    static void CheckSharedMemorySize(std::int64_t size);
    // Fails with ArgumentOutOfRangeException when a tessellation control program declares no
    // output vertex, or a geometry program no output vertex.
    void CheckVertexCounts() const;

    ShaderStage Stage() const noexcept { return stage_; }
    const GpuGraphicsState& GraphicsState() const noexcept { return graphicsState_; }
    bool GpPassthrough() const noexcept { return gpPassthrough_; }
    std::int32_t ThreadsPerInputPrimitive() const noexcept { return threadsPerInputPrimitive_; }
    Shader::OutputTopology OutputTopology() const noexcept { return outputTopology_; }
    std::int32_t MaxOutputVertices() const noexcept { return maxOutputVertices_; }
    const std::array<ImapPixelType, 32>& ImapTypes() const noexcept { return imapTypes_; }
    std::int32_t OmapTargets() const noexcept { return omapTargets_; }
    bool OmapSampleMask() const noexcept { return omapSampleMask_; }
    bool OmapDepth() const noexcept { return omapDepth_; }
    bool SupportsScaledVertexFormats() const noexcept { return supportsScaledVertexFormats_; }

    // True exactly when a transform-feedback output table was given.
    bool TransformFeedbackEnabled() const noexcept { return transformFeedbackOutputs_.has_value(); }
    const std::optional<std::vector<TransformFeedbackOutput>>& TransformFeedbackOutputs() const noexcept {
        return transformFeedbackOutputs_;
    }
    const TransformFeedbackMap& TransformFeedbackOutputsMap() const noexcept { return transformFeedbackOutputsMap_; }

    // The stage value lies below Fragment (false for the compute form).
    bool StageBeforeFragment() const noexcept { return stageBeforeFragment_; }

    // Set by the decoder when user attributes are addressed through a register.
    bool InputsIndexed() const noexcept { return inputsIndexed_; }
    void SetInputsIndexed(bool value) noexcept { inputsIndexed_ = value; }
    bool OutputsIndexed() const noexcept { return outputsIndexed_; }
    void SetOutputsIndexed(bool value) noexcept { outputsIndexed_ = value; }

    std::int32_t ComputeLocalSizeX() const noexcept { return computeLocalSizeX_; }
    std::int32_t ComputeLocalSizeY() const noexcept { return computeLocalSizeY_; }
    std::int32_t ComputeLocalSizeZ() const noexcept { return computeLocalSizeZ_; }

    InputTopology get_InputTopology() const noexcept { return graphicsState_.Topology; }
    // Length of the per-vertex input arrays of a tessellation or geometry program: the vertices of
    // the geometry input primitive, or the largest patch.
    std::int32_t InputVertexCount() const;

    bool HasTransformFeedbackOutputs() const noexcept;
    bool HasTransformFeedbackOutputs(bool isOutput) const noexcept;

    // UserDefined: unless that direction is indexed; FragmentOutputColor: always; others: never.
    // Per-patch attributes are always addressed directly, so they stay per location even when
    // the per-vertex ones are reached through an index.
    bool HasPerLocationInputOrOutput(IR::IoVariable ioVariable, bool isOutput, bool isPerPatch = false) const noexcept;

    // Length (1 to 4) of the run of captured components of user attribute location that lie 4
    // bytes apart, when component falls inside it; otherwise 1.
    std::int32_t GetTransformFeedbackOutputComponents(std::int32_t location, std::int32_t component) const;

    // A four-component vector of fragment output location's type (0 to 7).
    AggregateType GetFragmentOutputColorType(std::int32_t location) const;
    AggregateType GetUserDefinedType(std::int32_t location, bool isOutput, bool isPerPatch = false) const;

    // Vertex attribute location (0 to 31) tests.
    bool IsAttributeSint(std::int32_t location) const;
    bool IsAttributePacked(std::int32_t location) const;
    bool IsAttributePackedRgb10A2Signed(std::int32_t location) const;

    std::int32_t GetGeometryOutputIndexBufferStridePerInstance() const noexcept;

private:
    void PopulateTransformFeedbackDefinitions(std::uint64_t transformFeedbackVecMap);
    AttributeType VertexAttributeType(std::int32_t location) const;

    ShaderStage stage_;
    GpuGraphicsState graphicsState_;
    bool gpPassthrough_ = false;
    std::int32_t threadsPerInputPrimitive_ = 0;
    Shader::OutputTopology outputTopology_ = Shader::OutputTopology{};
    std::int32_t maxOutputVertices_ = 0;
    std::array<ImapPixelType, 32> imapTypes_{};
    std::int32_t omapTargets_ = 0;
    bool omapSampleMask_ = false;
    bool omapDepth_ = false;
    bool supportsScaledVertexFormats_ = false;
    std::optional<std::vector<TransformFeedbackOutput>> transformFeedbackOutputs_;
    TransformFeedbackMap transformFeedbackOutputsMap_;
    bool stageBeforeFragment_ = false;
    bool inputsIndexed_ = false;
    bool outputsIndexed_ = false;
    std::int32_t computeLocalSizeX_ = 0;
    std::int32_t computeLocalSizeY_ = 0;
    std::int32_t computeLocalSizeZ_ = 0;
};

} // namespace Shader::Translation
