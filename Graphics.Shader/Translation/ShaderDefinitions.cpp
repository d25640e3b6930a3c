/*
 * Answers questions about one shader from the state given at construction: the types and array
 * shapes of its inputs and outputs, its transform-feedback captures and the sizes its declarations
 * need. The graphics constructor copies that state and then builds the capture map, which later
 * lookups read. The two indexed flags are the only state that changes afterwards, and they alter
 * what GetUserDefinedType and HasPerLocationInputOrOutput return, so both should be asked after
 * the flags are settled. The size checks are separate calls; no constructor runs them.
 */
#include "Graphics.Shader/Translation/ShaderDefinitions.h"

#include "Common/Exception.h"
#include "Common/StringFormat.h"
#include "Graphics.Shader/AttributeTypeExtensions.h"
#include "Graphics.Shader/InputTopologyExtensions.h"
#include "Graphics.Shader/Translation/AttributeMap.h"

namespace Shader::Translation {

namespace {

// Keeps the low six bits of an attribute type and drops the two above them, so flags stored there
// do not disturb a comparison of the component type.
constexpr std::uint8_t ComponentTypeMask = 0x3F;

// Throws for a negative index or one past the end, so a bad location surfaces as an exception
// instead of a read outside the table.
template <typename T, std::size_t N> const T& At(const std::array<T, N>& array, std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= N) {
        throw Common::IndexOutOfRangeException();
    }
    return array[static_cast<std::size_t>(index)];
}

} // namespace

ShaderDefinitions::ShaderDefinitions(ShaderStage stage, const GpuGraphicsState& graphicsState, bool gpPassthrough,
                                     std::int32_t threadsPerInputPrimitive, Shader::OutputTopology outputTopology,
                                     std::int32_t maxOutputVertices, const std::array<ImapPixelType, 32>& imapTypes,
                                     std::int32_t omapTargets, bool omapSampleMask, bool omapDepth,
                                     bool supportsScaledVertexFormats, std::uint64_t transformFeedbackVecMap,
                                     std::optional<std::vector<TransformFeedbackOutput>> transformFeedbackOutputs)
    : stage_(stage), graphicsState_(graphicsState), gpPassthrough_(gpPassthrough),
      threadsPerInputPrimitive_(threadsPerInputPrimitive), outputTopology_(outputTopology),
      maxOutputVertices_(gpPassthrough
                             ? InputTopologyExtensions::get_InputVertexCountNoAdjacency(graphicsState.Topology)
                             : maxOutputVertices),
      imapTypes_(imapTypes), omapTargets_(omapTargets), omapSampleMask_(omapSampleMask), omapDepth_(omapDepth),
      supportsScaledVertexFormats_(supportsScaledVertexFormats),
      transformFeedbackOutputs_(std::move(transformFeedbackOutputs)),
      stageBeforeFragment_(static_cast<std::int32_t>(stage) < static_cast<std::int32_t>(ShaderStage::Fragment)) {
    // This has to run in the body, once every member is set: it passes this object to AttributeMap
    // and reads stageBeforeFragment_, which is declared after the map being filled.
    PopulateTransformFeedbackDefinitions(transformFeedbackVecMap);
}

ShaderDefinitions::ShaderDefinitions(ShaderStage stage, std::int32_t computeLocalSizeX, std::int32_t computeLocalSizeY,
                                     std::int32_t computeLocalSizeZ)
    : stage_(stage), computeLocalSizeX_(computeLocalSizeX), computeLocalSizeY_(computeLocalSizeY),
      computeLocalSizeZ_(computeLocalSizeZ) {}

void ShaderDefinitions::CheckComputeLocalSize(std::int32_t x, std::int32_t y, std::int32_t z) {
    using Common::StringFormat;
    auto inRange = [](std::int32_t size, std::int32_t most) { return size >= 1 && size <= most; };
    // The product is tested as well as each side: 32 x 32 x 1 gives 1024 and passes, while 32 x 32
    // x 2 gives 2048 and fails although each side is in range.
    if (!inRange(x, MaxWorkgroupInvocations) || !inRange(y, MaxWorkgroupInvocations) || !inRange(z, MaxWorkgroupZ) ||
        std::int64_t{x} * y * z > MaxWorkgroupInvocations) {
        throw Common::ArgumentOutOfRangeException("The compute local size " + StringFormat::Dec(x) + " x " +
                                                  StringFormat::Dec(y) + " x " + StringFormat::Dec(z) +
                                                  " is out of range: x and y must be 1 to 1024, z 1 to 64, and "
                                                  "their product at most 1024.");
    }
}

// The size is taken as 64 bits, so a caller can pass a total too large for 32 bits and still have
// it rejected. Exactly 49152 passes.
void ShaderDefinitions::CheckSharedMemorySize(std::int64_t size) {
    if (size > MaxSharedMemorySize) {
        throw Common::ArgumentOutOfRangeException("The compute shared memory size of " +
                                                  Common::StringFormat::Dec(size) +
                                                  " bytes is out of range: at most 49152 bytes (48 KiB).");
    }
}

void ShaderDefinitions::CheckVertexCounts() const {
    // These counts become array lengths and execution modes; 0 declares arrays of length 0 and
    // patches or primitives of no vertices, which no API accepts.
    auto require = [](std::int32_t count, const char* what) {
        if (count < 1) {
            throw Common::ArgumentOutOfRangeException("The program header declares " +
                                                      Common::StringFormat::Dec(count) + " " + what +
                                                      "; at least 1 is needed.");
        }
    };
    if (stage_ == ShaderStage::TessellationControl) {
        require(threadsPerInputPrimitive_, "threads per input primitive (output vertices of the patch)");
    } else if (stage_ == ShaderStage::Geometry) {
        // With geometry passthrough this is the count derived from the input topology, not the one
        // passed to the constructor.
        require(maxOutputVertices_, "output vertices");
    }
}

// Walks the vectors whose bit is set in the map and records their valid components. The output
// table holds four entries per vector, so vector 10, component 1 is entry 41. A table too short
// for a vector named in the map throws, and so does the constructor that called this.
void ShaderDefinitions::PopulateTransformFeedbackDefinitions(std::uint64_t transformFeedbackVecMap) {
    if (transformFeedbackVecMap == 0 || !transformFeedbackOutputs_.has_value()) {
        return;
    }
    const std::vector<TransformFeedbackOutput>& outputs = *transformFeedbackOutputs_;
    for (std::int32_t vector = 0; vector < 64; vector++) {
        if (((transformFeedbackVecMap >> vector) & 1) == 0) {
            continue;
        }
        for (std::int32_t component = 0; component < 4; component++) {
            const std::int32_t index = vector * 4 + component;
            if (static_cast<std::size_t>(index) >= outputs.size()) {
                throw Common::IndexOutOfRangeException();
            }
            const TransformFeedbackOutput output = outputs[static_cast<std::size_t>(index)];
            if (!output.Valid) {
                continue;
            }

            std::int32_t location = 0;
            // The attribute map takes a byte offset, and each component is 4 bytes wide: entry 41
            // becomes offset 164. The call also fills in location.
            IR::IoVariable ioVariable = AttributeMap::GetIoVariable(*this, index * 4, location);
            // Components captured as one vector share the key of its first component.
            std::int32_t keyComponent = 0;
            // A component captured on its own keeps its number in the key. If components 0 and 1
            // of a location form a run and 3 is captured apart, 0 and 1 both use key component 0
            // while 3 uses 3.
            if (ioVariable == IR::IoVariable::UserDefined && HasTransformFeedbackOutputs(true) &&
                GetTransformFeedbackOutputComponents(location, component) == 1) {
                keyComponent = component;
            }
            // Later components of a run meet a key that is already present and are not added, so
            // the entry kept is that of the run's first component, with its starting offset.
            transformFeedbackOutputsMap_.tryAdd(TransformFeedbackVariable(ioVariable, location, keyComponent), output);
        }
    }
}

bool ShaderDefinitions::HasTransformFeedbackOutputs() const noexcept {
    return TransformFeedbackEnabled() && (stageBeforeFragment_ || stage_ == ShaderStage::Fragment);
}

// Captures belong to the outputs of stages before Fragment and to the inputs of Fragment; any
// other pairing gives false. The overload without an argument accepts either side.
bool ShaderDefinitions::HasTransformFeedbackOutputs(bool isOutput) const noexcept {
    return TransformFeedbackEnabled() && (isOutput ? stageBeforeFragment_ : stage_ == ShaderStage::Fragment);
}

std::int32_t ShaderDefinitions::InputVertexCount() const {
    return stage_ == ShaderStage::Geometry ? InputTopologyExtensions::get_InputVertexCount(get_InputTopology())
                                           : MaxPatchVertices;
}

bool ShaderDefinitions::HasPerLocationInputOrOutput(IR::IoVariable ioVariable, bool isOutput,
                                                    bool isPerPatch) const noexcept {
    if (ioVariable == IR::IoVariable::UserDefined) {
        return isPerPatch || (isOutput ? !outputsIndexed_ : !inputsIndexed_);
    }
    return ioVariable == IR::IoVariable::FragmentOutputColor;
}

std::int32_t ShaderDefinitions::GetTransformFeedbackOutputComponents(std::int32_t location,
                                                                     std::int32_t component) const {
    if (!transformFeedbackOutputs_.has_value()) {
        return 1;
    }
    const std::vector<TransformFeedbackOutput>& outputs = *transformFeedbackOutputs_;
    auto entry = [&](std::int64_t index) -> const TransformFeedbackOutput& {
        if (index < 0 || static_cast<std::uint64_t>(index) >= outputs.size()) {
            throw Common::IndexOutOfRangeException();
        }
        return outputs[static_cast<std::size_t>(index)];
    };

    // User attributes start at vector 8 of the table, hence entry 32; location 2 starts at entry
    // 40.
    std::int64_t baseIndex = 32 + static_cast<std::int64_t>(location) * 4;
    const TransformFeedbackOutput& first = entry(baseIndex);
    std::int32_t count = 1;
    if (first.Valid) {
        std::int64_t offset = first.Offset;
        while (count < 4) {
            const TransformFeedbackOutput& next = entry(baseIndex + count);
            // The run starts at component 0 and ends at the first gap. Offsets 16, 20, 24 followed
            // by an invalid entry give 3, so components 0 to 2 return 3 and component 3 returns 1.
            // If component 0 itself is not captured, the count stays 1.
            if (!next.Valid || next.Offset != offset + 4) {
                break;
            }
            offset = next.Offset;
            count++;
        }
    }
    return component < count ? count : 1;
}

AggregateType ShaderDefinitions::GetFragmentOutputColorType(std::int32_t location) const {
    return AttributeTypeExtensions::get_Aggregate(At(graphicsState_.FragmentOutputTypes, location)) |
           AggregateType::Vector4;
}

AggregateType ShaderDefinitions::GetUserDefinedType(std::int32_t location, bool isOutput, bool isPerPatch) const {
    // Indexing is tested first because one array has a single element type: once inputs are
    // indexed, even vertex attributes are declared as float vectors, whatever their own formats.
    // Per-patch values skip this test and end up as plain float vectors.
    if (!isPerPatch && (isOutput ? outputsIndexed_ : inputsIndexed_)) {
        return AggregateType::Array | AggregateType::Vector4 | AggregateType::FP32;
    }
    // Only vertex inputs take their component type from the graphics state; a location outside
    // that table throws.
    if (!isOutput && !isPerPatch && stage_ == ShaderStage::Vertex) {
        return AttributeTypeExtensions::AsAggregate(VertexAttributeType(location), supportsScaledVertexFormats_) |
               AggregateType::Vector4;
    }
    return AggregateType::Vector4 | AggregateType::FP32;
}

AttributeType ShaderDefinitions::VertexAttributeType(std::int32_t location) const {
    return At(graphicsState_.AttributeTypes, location);
}

bool ShaderDefinitions::IsAttributeSint(std::int32_t location) const {
    return (static_cast<std::uint8_t>(VertexAttributeType(location)) & ComponentTypeMask) ==
           static_cast<std::uint8_t>(AttributeType::Sint);
}

// Float stands for no bits left after masking, so the test is true when the attribute has a packed
// bit set.
bool ShaderDefinitions::IsAttributePacked(std::int32_t location) const {
    return (VertexAttributeType(location) & AttributeType::Packed) != AttributeType::Float;
}

bool ShaderDefinitions::IsAttributePackedRgb10A2Signed(std::int32_t location) const {
    return (VertexAttributeType(location) & AttributeType::PackedRgb10A2Signed) != AttributeType::Float;
}

// Leaves room for one extra index per shortest possible strip: 2 vertices for lines, 3 for
// triangles, 1 for the default case. For 12 output vertices that gives 18, 16 and 24 indices.
std::int32_t ShaderDefinitions::GetGeometryOutputIndexBufferStridePerInstance() const noexcept {
    // Widened so that the sums cannot overflow before the final narrowing.
    std::int64_t max = maxOutputVertices_;
    std::int64_t stride;
    switch (outputTopology_) {
    case Shader::OutputTopology::LineStrip:
        stride = max + max / 2;
        break;
    case Shader::OutputTopology::TriangleStrip:
        stride = max + max / 3;
        break;
    default:
        stride = max * 2;
        break;
    }
    return static_cast<std::int32_t>(stride);
}

} // namespace Shader::Translation
