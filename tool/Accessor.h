#pragma once

#include "Graphics.Shader/SamplerType.h"
#include "Graphics.Shader/TextureFormat.h"
#include "tool/JobValue.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace DromViruv {

// The GPU accessor over one job: answers the library's questions from the job record and the
// shader code bytes, hands out binding numbers from one counter, and collects the notes and the
// queried texture and image table slots for the result file. Lives for one job.
class Accessor {
public:
    // Decodes "c1"; fails with FormatException when it is not hexadecimal text of even length.
    // The job must outlive the accessor.
    Accessor(std::vector<std::uint8_t> code, const Json& job);

    std::span<const std::uint64_t> GetCode(std::uint64_t address, std::int32_t minimumSize);
    std::uint32_t ConstantBuffer1Read(std::int32_t offset);
    Shader::SamplerType QuerySamplerType(std::int32_t handle, std::int32_t cbufSlot);
    Shader::TextureFormat QueryTextureFormat(std::int32_t handle, std::int32_t cbufSlot);
    std::int32_t QueryComputeSharedMemorySize();
    std::int32_t Local(std::int32_t index);
    bool QueryHostSupportsShaderFloat64();
    std::int32_t QueryHostGatherBiasPrecision();
    bool QueryHostReducedPrecision();
    bool QueryHasUnalignedStorageBuffer();
    std::int32_t QueryHostStorageBufferOffsetAlignment();
    std::int32_t QueryHostSubgroupSize();
    bool QueryMotionPrevious();
    // Set 0 and the first of `count` consecutive binding numbers.
    std::int32_t AllocateBindings(std::int32_t count);
    void ReportMotionPrevious(std::int32_t attribute, std::int32_t bankMask);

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

    // The 32 vertex attribute ("attr", 0..31) or 8 fragment output ("fout", 0..7) type codes.
    std::vector<std::uint8_t> AttributeTypes(std::string_view name, std::size_t count) const;

private:
    std::optional<std::string> Get(std::string_view kind, std::int32_t slot) const;

    std::vector<std::uint8_t> code_;
    std::vector<std::uint64_t> codeWords_;
    // Windows handed out for addresses that are not a multiple of 8; kept until the job ends
    // because the library holds on to the spans.
    std::deque<std::vector<std::uint64_t>> unalignedWindows_;
    const Json& job_;
    std::vector<std::uint8_t> constantBuffer1_;
    std::vector<std::string> notes_;
    std::set<std::int32_t> texQueried_;
    std::set<std::int32_t> imgQueried_;
    std::int32_t nextBinding_ = 1;
    std::int32_t mvprevAttribute_ = -1;
    std::int32_t mvprevBankMask_ = 0;
};

} // namespace DromViruv
