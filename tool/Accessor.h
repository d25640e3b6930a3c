#pragma once

#include "Graphics.Shader/IGpuAccessor.h"
#include "tool/JobValue.h"

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace DromViruv {

// The GPU accessor over one job: answers the library's questions from the job record and the
// shader code bytes, hands out binding numbers from one counter, and collects the notes and the
// queried texture and image table slots for the result file. Lives for one job.
class Accessor final : public Shader::IGpuAccessor {
public:
    // Decodes "c1"; fails with FormatException when it is not hexadecimal text of even length.
    // The job must outlive the accessor.
    Accessor(std::vector<std::uint8_t> code, const Json& job);

    std::span<const std::uint64_t> GetCode(std::uint64_t address, std::int32_t minimumSize) override;
    std::int32_t QueryWorkgroupSize(std::int32_t axis) override { return Local(axis); }
    bool QueryTransformFeedbackActive() override { return false; }
    Shader::GpuGraphicsState QueryGraphicsState() override;
    bool QueryHostSupportsScaledAttributes() override { return true; }
    std::uint32_t ConstantBuffer1Read(std::int32_t offset) override;
    bool QueryTransformFeedbackEmulation() override { return false; }
    std::int32_t QueryComputeSharedMemorySize() override;
    Shader::SamplerType QuerySamplerType(std::int32_t handle, std::int32_t cbufSlot) override;
    bool QueryTextureCoordinatesNormalized(std::int32_t, std::int32_t) override { return true; }
    std::int32_t QueryHostSubgroupSize() override;
    bool QueryHostSupportsVertexViewportIndex() override { return true; }
    bool QueryHostSupportsViewportMaskOutput() override { return true; }
    // The tool captures no transform feedback, so only stream 0, the rasterised one, is ever seen;
    // other streams would only ask the host for a feature (and, on some, for point output).
    bool QueryHostSupportsGeometryStreams() override { return false; }
    Shader::SetBindingPair ReserveConstantBufferBinding(std::int32_t) override { return {0, AllocateBindings(1)}; }
    Shader::SetBindingPair ReserveStorageBufferBinding(std::int32_t) override { return {0, AllocateBindings(1)}; }
    Shader::SetBindingPair ReserveTextureBinding(std::int32_t arrayLength) override {
        return {0, AllocateBindings(arrayLength)};
    }
    Shader::SetBindingPair ReserveImageBinding(std::int32_t arrayLength) override {
        return {0, AllocateBindings(arrayLength)};
    }
    bool QueryHostSupportsTypedImageLoad() override { return true; }
    Shader::TextureFormat QueryTextureFormat(std::int32_t handle, std::int32_t cbufSlot) override;
    bool QueryHostSupportsShaderFloat64() override;
    bool QueryHasUnalignedStorageBuffer() override;
    std::int32_t QueryHostStorageBufferOffsetAlignment() override;
    bool QueryDrawParametersFromConstantBuffer() override { return true; }
    bool QueryHostReducedPrecision() override;
    bool QueryHostRequiresComponentSelect() override { return false; }
    std::int32_t QueryHostGatherBiasPrecision() override;
    bool QueryMotionPrevious() override;
    void StoreMotionPreviousResult(std::int32_t attribute, std::int32_t bankMask) override;
    // The library's messages say what a translation left out or changed; they join the notes in
    // the order made, each text once per job, so a module never differs from its program silently.
    void Log(const std::string& message) override;

    // What the result file takes from the accessor after the translation.
    const std::vector<std::string>& Notes() const { return notes_; }
    std::vector<std::int32_t> QueriedTextureSlots() const { return {texQueried_.begin(), texQueried_.end()}; }
    std::vector<std::int32_t> QueriedImageSlots() const { return {imgQueried_.begin(), imgQueried_.end()}; }
    std::int32_t MotionPreviousAttribute() const { return mvprevAttribute_; }
    std::int32_t MotionPreviousBankMask() const { return mvprevBankMask_; }

    // The texture table slot (0 to 127) of a handle in the texture constant buffer, -1 when none.
    static std::int32_t TexSlot(std::int32_t handle, std::int32_t cbufSlot);
    static Shader::SamplerType SamplerTypeFromText(std::string_view text);
    static std::optional<Shader::TextureFormat> ParseTextureFormat(std::string_view text);

private:
    // Element `index` of "local", 1 when there is none; more than three elements fail the job.
    std::int32_t Local(std::int32_t index);
    // Set 0 and the first of `count` consecutive binding numbers from the one shared counter.
    std::int32_t AllocateBindings(std::int32_t count);
    // The types named by "attr" (count 32) or "fout" (count 8); Float where nothing is named.
    template <std::size_t Count> std::array<Shader::AttributeType, Count> AttributeTypes(std::string_view name) const;
    // The entry of table slot `slot` in "tex" or "img", a text or an object; none when the table or
    // the entry is absent or null. A table or entry of another kind fails the job.
    const Json* Entry(std::string_view kind, std::int32_t slot) const;
    // The type text of the entry, none when it names none.
    std::optional<std::string> Get(std::string_view kind, std::int32_t slot) const;

    std::vector<std::uint8_t> code_;
    std::vector<std::uint64_t> codeWords_;
    // Windows handed out for addresses that are not a multiple of 8; kept until the job ends
    // because the library holds on to the spans.
    std::array<std::vector<std::uint64_t>, 8> unalignedWindows_;
    const Json& job_;
    std::vector<std::uint8_t> constantBuffer1_;
    std::vector<std::string> notes_;
    std::unordered_set<std::string> logged_; // lookups only
    std::set<std::int32_t> texQueried_;
    std::set<std::int32_t> imgQueried_;
    std::int32_t nextBinding_ = 1;
    std::int32_t mvprevAttribute_ = -1;
    std::int32_t mvprevBankMask_ = 0;
};

} // namespace DromViruv
