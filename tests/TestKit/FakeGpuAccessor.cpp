/*
 * Answers a shader translator's questions from public fields that a test fills in beforehand, and
 * keeps a trace the test can check afterwards. A query first records its name and arguments
 * through Ask, then returns the matching field or a value computed from it, so a question is on
 * record even when answering it throws. The binding reservations share one counter, advanced by
 * Take. Nothing is cached between calls, so changing a field affects the next question.
 */
#include "TestKit/FakeGpuAccessor.h"

#include "Common/Exception.h"

#include <algorithm>

namespace TestKit {

using namespace Shader;

namespace {

// Builds the argument part of a recorded question: {3, 0} gives "(3, 0)". CountQuestions relies on
// the opening parenthesis following the name directly.
std::string Args(std::initializer_list<std::int64_t> values) {
    std::string text = "(";
    bool first = true;
    for (std::int64_t value : values) {
        if (!first) {
            text += ", ";
        }
        text += std::to_string(value);
        first = false;
    }
    return text + ")";
}

} // namespace

FakeGpuAccessor::FakeGpuAccessor() {
    // The tool's graphics state for a job that sets nothing.
    GraphicsState =
        GpuGraphicsState(false, InputTopology::Triangles, false, TessPatchType{1}, TessSpacing{0}, false, false, false,
                         false, false, 1.0f, AlphaTestOp::Always, 0.0f, {}, false, {}, false, false, true, false);
}

// A record counts when it equals the name or continues with "(" right after it. That keeps
// "QueryHostSupports" from matching "QueryHostSupportsTypedImageLoad", and the size test runs
// first so that the index stays in range.
std::size_t FakeGpuAccessor::CountQuestions(const std::string& name) const {
    return static_cast<std::size_t>(std::count_if(Questions.begin(), Questions.end(), [&](const std::string& q) {
        return q == name || (q.size() > name.size() && q.compare(0, name.size(), name) == 0 && q[name.size()] == '(');
    }));
}

// Returns the code from the byte address to the end of Code as 64-bit words. The minimum size is
// only recorded; it neither lengthens nor limits the window.
std::span<const std::uint64_t> FakeGpuAccessor::GetCode(std::uint64_t address, std::int32_t minimumSize) {
    Ask("GetCode" + Args({static_cast<std::int64_t>(address), minimumSize}));
    // An address equal to the size passes and gives an empty window. Beyond it, the unsigned
    // subtraction below would wrap to a huge count.
    if (address > Code.size()) {
        throw Common::ArgumentOutOfRangeException(
            "Specified argument was out of the range of valid values. (Parameter 'address')");
    }
    // Trailing bytes that don't fill a word are dropped: 20 bytes read from address 0 give 2
    // words.
    std::size_t count = (Code.size() - address) / 8;
    // Each call adds its own window. Growing a deque at the end leaves its existing elements in
    // place, so spans returned earlier stay valid, and later edits to Code don't reach them.
    std::vector<std::uint64_t>& window = codeWindows_.emplace_back(count);
    for (std::size_t i = 0; i < count; i++) {
        std::uint64_t word = 0;
        for (std::size_t b = 0; b < 8; b++) {
            // Bytes are assembled little-endian, whatever the host's order or the address's
            // alignment. The cast must come before the shift, which goes up to 56 bits and would
            // overflow an int.
            word |= static_cast<std::uint64_t>(Code[address + i * 8 + b]) << (8 * b);
        }
        window[i] = word;
    }
    return window;
}

std::int32_t FakeGpuAccessor::QueryWorkgroupSize(std::int32_t axis) {
    Ask("QueryWorkgroupSize" + Args({axis}));
    // An axis outside 0 to 2 answers 1 instead of indexing past the array.
    return axis >= 0 && axis < 3 ? LocalSize[static_cast<std::size_t>(axis)] : 1;
}

bool FakeGpuAccessor::QueryTransformFeedbackActive() {
    Ask("QueryTransformFeedbackActive");
    return TransformFeedbackActive;
}

GpuGraphicsState FakeGpuAccessor::QueryGraphicsState() {
    Ask("QueryGraphicsState");
    return GraphicsState;
}

bool FakeGpuAccessor::QueryHostSupportsScaledAttributes() {
    Ask("QueryHostSupportsScaledAttributes");
    return SupportsScaledAttributes;
}

std::uint32_t FakeGpuAccessor::ConstantBuffer1Read(std::int32_t offset) {
    Ask("ConstantBuffer1Read" + Args({offset}));
    // The whole word must lie inside the buffer: with 8 bytes, offset 4 is read but offset 5 gives
    // 0. The sign is tested first because -4 cast to size_t, plus 4, wraps to 0 and would pass the
    // size test.
    if (offset < 0 || static_cast<std::size_t>(offset) + 4 > ConstantBuffer1.size()) {
        return 0;
    }
    std::uint32_t word = 0;
    for (std::size_t b = 0; b < 4; b++) {
        word |= static_cast<std::uint32_t>(ConstantBuffer1[static_cast<std::size_t>(offset) + b]) << (8 * b);
    }
    return word;
}

bool FakeGpuAccessor::QueryTransformFeedbackEmulation() {
    Ask("QueryTransformFeedbackEmulation");
    return TransformFeedbackEmulation;
}

std::int32_t FakeGpuAccessor::QueryComputeSharedMemorySize() {
    Ask("QueryComputeSharedMemorySize");
    return ComputeSharedMemorySize;
}

SamplerType FakeGpuAccessor::QuerySamplerType(std::int32_t handle, std::int32_t cbufSlot) {
    Ask("QuerySamplerType" + Args({handle, cbufSlot}));
    // Only the handle selects the answer; the slot is recorded but doesn't take part in the
    // lookup.
    auto it = SamplerTypes.find(handle);
    return it != SamplerTypes.end() ? it->second : DefaultSamplerType;
}

bool FakeGpuAccessor::QueryTextureCoordinatesNormalized(std::int32_t handle, std::int32_t cbufSlot) {
    Ask("QueryTextureCoordinatesNormalized" + Args({handle, cbufSlot}));
    return TextureCoordinatesNormalized;
}

std::int32_t FakeGpuAccessor::QueryHostSubgroupSize() {
    Ask("QueryHostSubgroupSize");
    return HostSubgroupSize;
}

bool FakeGpuAccessor::QueryHostSupportsVertexViewportIndex() {
    Ask("QueryHostSupportsVertexViewportIndex");
    return SupportsVertexViewportIndex;
}

bool FakeGpuAccessor::QueryHostSupportsViewportMaskOutput() {
    Ask("QueryHostSupportsViewportMaskOutput");
    return SupportsViewportMaskOutput;
}

bool FakeGpuAccessor::QueryHostSupportsGeometryStreams() {
    Ask("QueryHostSupportsGeometryStreams");
    return SupportsGeometryStreams;
}

// Hands out the first of `count` consecutive bindings in set 0. With NextBinding at 1, Take(3)
// returns binding 1 and the next reservation gets 4, so buffers, textures and images never overlap
// while counts are positive.
SetBindingPair FakeGpuAccessor::Take(std::int32_t count) {
    SetBindingPair pair(0, NextBinding);
    NextBinding += count;
    return pair;
}

SetBindingPair FakeGpuAccessor::ReserveConstantBufferBinding(std::int32_t slot) {
    Ask("ReserveConstantBufferBinding" + Args({slot}));
    return Take(1);
}

SetBindingPair FakeGpuAccessor::ReserveStorageBufferBinding(std::int32_t slot) {
    Ask("ReserveStorageBufferBinding" + Args({slot}));
    return Take(1);
}

SetBindingPair FakeGpuAccessor::ReserveTextureBinding(std::int32_t arrayLength) {
    Ask("ReserveTextureBinding" + Args({arrayLength}));
    return Take(arrayLength);
}

SetBindingPair FakeGpuAccessor::ReserveImageBinding(std::int32_t arrayLength) {
    Ask("ReserveImageBinding" + Args({arrayLength}));
    return Take(arrayLength);
}

bool FakeGpuAccessor::QueryHostSupportsTypedImageLoad() {
    Ask("QueryHostSupportsTypedImageLoad");
    return SupportsTypedImageLoad;
}

TextureFormat FakeGpuAccessor::QueryTextureFormat(std::int32_t handle, std::int32_t cbufSlot) {
    Ask("QueryTextureFormat" + Args({handle, cbufSlot}));
    auto it = TextureFormats.find(handle);
    return it != TextureFormats.end() ? it->second : DefaultTextureFormat;
}

bool FakeGpuAccessor::QueryHostSupportsShaderFloat64() {
    Ask("QueryHostSupportsShaderFloat64");
    return SupportsShaderFloat64;
}

bool FakeGpuAccessor::QueryHasUnalignedStorageBuffer() {
    Ask("QueryHasUnalignedStorageBuffer");
    return HasUnalignedStorageBuffer;
}

std::int32_t FakeGpuAccessor::QueryHostStorageBufferOffsetAlignment() {
    Ask("QueryHostStorageBufferOffsetAlignment");
    return StorageBufferOffsetAlignment;
}

bool FakeGpuAccessor::QueryDrawParametersFromConstantBuffer() {
    Ask("QueryDrawParametersFromConstantBuffer");
    return DrawParametersFromConstantBuffer;
}

bool FakeGpuAccessor::QueryHostReducedPrecision() {
    Ask("QueryHostReducedPrecision");
    return ReducedPrecision;
}

bool FakeGpuAccessor::QueryHostRequiresComponentSelect() {
    Ask("QueryHostRequiresComponentSelect");
    return RequiresComponentSelect;
}

std::int32_t FakeGpuAccessor::QueryHostGatherBiasPrecision() {
    Ask("QueryHostGatherBiasPrecision");
    return GatherBiasPrecision;
}

bool FakeGpuAccessor::QueryMotionPrevious() {
    Ask("QueryMotionPrevious");
    return MotionPrevious;
}

// The fields keep just the latest call's values; earlier calls can still be found in Questions.
void FakeGpuAccessor::StoreMotionPreviousResult(std::int32_t attribute, std::int32_t bankMask) {
    Ask("StoreMotionPreviousResult" + Args({attribute, bankMask}));
    MotionPreviousAttribute = attribute;
    MotionPreviousBankMask = bankMask;
}

// Log lines stay out of Questions, so logging doesn't disturb its order or counts.
void FakeGpuAccessor::Log(const std::string& message) {
    LogLines.push_back(message);
}

} // namespace TestKit
