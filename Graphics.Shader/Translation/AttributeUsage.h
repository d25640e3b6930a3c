#pragma once

#include "Common/InsertionOrderedSet.h"

#include <bitset>
#include <cstdint>
#include <optional>
#include <unordered_map>

namespace Shader {
class IGpuAccessor;
}

namespace Shader::Translation {

// Which user attributes a program reads and writes; filled while decoding, read up to code
// generation. Bit n of a mask is user attribute n.
class AttributeUsage {
public:
    explicit AttributeUsage(IGpuAccessor& gpuAccessor) : gpuAccessor_(&gpuAccessor) {}

    IGpuAccessor& GpuAccessor() const noexcept { return *gpuAccessor_; }

    Common::InsertionOrderedSet<std::int32_t>& UsedInputAttributesPerPatch() noexcept { return usedInputPerPatch_; }
    const Common::InsertionOrderedSet<std::int32_t>& UsedInputAttributesPerPatch() const noexcept {
        return usedInputPerPatch_;
    }
    Common::InsertionOrderedSet<std::int32_t>& UsedOutputAttributesPerPatch() noexcept { return usedOutputPerPatch_; }
    const Common::InsertionOrderedSet<std::int32_t>& UsedOutputAttributesPerPatch() const noexcept {
        return usedOutputPerPatch_;
    }

    // Remaps per-patch locations; absent unless a caller installs one.
    std::optional<std::unordered_map<std::int32_t, std::int32_t>>& PerPatchAttributeLocations() noexcept {
        return perPatchAttributeLocations_;
    }

    std::uint32_t UsedInputAttributes() const noexcept { return usedInputAttributes_; }
    std::uint32_t UsedOutputAttributes() const noexcept { return usedOutputAttributes_; }

    // The next stage's used inputs, meaningful only when NextInputAttributesKnown().
    std::uint32_t NextUsedInputAttributes() const noexcept { return nextUsedInputAttributes_; }
    bool NextInputAttributesKnown() const noexcept { return nextInputAttributesKnown_; }
    void SetNextUsedInputAttributes(std::uint32_t mask) noexcept {
        nextUsedInputAttributes_ = mask;
        nextInputAttributesKnown_ = true;
    }

    // The input attributes taken, for allocating free ones.
    std::uint32_t ThisUsedInputAttributes() const noexcept { return thisUsedInputAttributes_; }

    // Bit 4n + c: component c of user attribute n is read.
    const std::bitset<128>& UsedInputAttributesComponents() const noexcept { return usedInputComponents_; }

    // User input attributes passed through unchanged; nothing sets them, so the mask reads 0.
    std::uint32_t PassthroughAttributes() const noexcept { return passthroughAttributes_; }

    // index 0 to 31 and component 0 to 3, else ArgumentOutOfRangeException.
    void SetInputUserAttribute(std::int32_t index, std::int32_t component);
    // index 0 to 31, else ArgumentOutOfRangeException.
    void SetOutputUserAttribute(std::int32_t index);
    void SetAllInputUserAttributes() noexcept;
    void SetAllOutputUserAttributes() noexcept;

    static constexpr std::int32_t MaxUserAttributeLocation = 31;
    // Every device holds at least 120 per-patch components, 30 locations: 0 to 29.
    static constexpr std::int32_t MaxPerPatchLocation = 29;

    // The location declared for a per-patch attribute: the mapped one, else 29 - index (negative
    // for index 30, which no device location can hold).
    std::int32_t GetPerPatchAttributeLocation(std::int32_t location) const;
    // The first per-patch index whose location (by GetPerPatchAttributeLocation) is negative or
    // one of the per-vertex locations (bit n for location n), or -1 when every one has its own.
    std::int32_t FindPerPatchCollision(std::uint32_t perVertexLocations,
                                       const Common::InsertionOrderedSet<std::int32_t>& perPatchIndices) const;

    // Whether the next stage reads the output at that attribute byte offset; true unless known
    // otherwise.
    bool IsUsedOutputAttribute(std::int32_t attribute) const noexcept;

    // The lowest clear bit of the next stage's inputs (outputs) or of the taken inputs, after
    // skipping skipCount clear bits; -1 when the mask is full.
    std::int32_t GetFreeUserAttribute(bool isOutput, std::int32_t skipCount) const noexcept;

private:
    IGpuAccessor* gpuAccessor_;
    Common::InsertionOrderedSet<std::int32_t> usedInputPerPatch_;
    Common::InsertionOrderedSet<std::int32_t> usedOutputPerPatch_;
    std::optional<std::unordered_map<std::int32_t, std::int32_t>> perPatchAttributeLocations_;
    std::uint32_t usedInputAttributes_ = 0;
    std::uint32_t usedOutputAttributes_ = 0;
    std::uint32_t nextUsedInputAttributes_ = 0;
    bool nextInputAttributesKnown_ = false;
    std::uint32_t thisUsedInputAttributes_ = 0;
    std::bitset<128> usedInputComponents_;
    std::uint32_t passthroughAttributes_ = 0;
};

} // namespace Shader::Translation
