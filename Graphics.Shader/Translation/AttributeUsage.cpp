#include "Graphics.Shader/Translation/AttributeUsage.h"

#include "Common/Exception.h"
#include "Graphics.Shader/Decoders/AttributeOffsets.h"

#include <bit>

namespace Shader::Translation {

using Decoders::AttributeOffsets;

namespace {

void CheckRange(std::int32_t value, std::int32_t limit, const char* parameter) {
    if (value < 0 || value >= limit) {
        throw Common::ArgumentOutOfRangeException(
            std::string("Specified argument was out of the range of valid values. (Parameter '") + parameter + "')");
    }
}

} // namespace

void AttributeUsage::SetInputUserAttribute(std::int32_t index, std::int32_t component) {
    CheckRange(index, 32, "index");
    CheckRange(component, 4, "component");
    std::uint32_t bit = 1u << index;
    usedInputAttributes_ |= bit;
    thisUsedInputAttributes_ |= bit;
    usedInputComponents_.set(static_cast<std::size_t>(index * 4 + component));
}

void AttributeUsage::SetOutputUserAttribute(std::int32_t index) {
    CheckRange(index, 32, "index");
    usedOutputAttributes_ |= 1u << index;
}

void AttributeUsage::SetAllInputUserAttributes() noexcept {
    usedInputAttributes_ |= 0xFFFFu;
    for (std::size_t i = 0; i < 64; i++) {
        usedInputComponents_.set(i);
    }
}

void AttributeUsage::SetAllOutputUserAttributes() noexcept {
    usedOutputAttributes_ |= 0xFFFFu;
}

std::int32_t AttributeUsage::GetPerPatchAttributeLocation(std::int32_t location) const {
    if (perPatchAttributeLocations_.has_value()) {
        auto it = perPatchAttributeLocations_->find(location);
        if (it != perPatchAttributeLocations_->end()) {
            return it->second;
        }
    }
    // Per-patch and per-vertex user attributes share one location space, so a patch value at
    // the location of a per-vertex one makes the interface invalid. Without a map, both
    // tessellation stages (and both code generators) place per-patch attributes from the top of
    // the per-patch range down: a fixed rule they agree on without knowing each other, which
    // keeps the usual low per-vertex locations free. Locations above the last user attribute
    // would never meet a per-vertex one, but devices hold per-patch values at the first 30
    // locations only (drivers drop the others), so a program whose per-vertex attributes reach
    // the per-patch ones fails translation instead (see FindPerPatchCollision).
    return MaxPerPatchLocation - location;
}

std::int32_t
AttributeUsage::FindPerPatchCollision(std::uint32_t perVertexLocations,
                                      const Common::InsertionOrderedSet<std::int32_t>& perPatchIndices) const {
    for (std::int32_t index : perPatchIndices) {
        std::int32_t location = GetPerPatchAttributeLocation(index);
        if (location < 0 || (location < 32 && ((perVertexLocations >> location) & 1u) != 0)) {
            return index;
        }
    }
    return -1;
}

bool AttributeUsage::IsUsedOutputAttribute(std::int32_t attribute) const noexcept {
    if (!nextInputAttributesKnown_ || attribute < AttributeOffsets::UserBase ||
        attribute >= AttributeOffsets::UserEnd) {
        return true;
    }
    std::int32_t index = (attribute - AttributeOffsets::UserBase) / 16;
    return ((nextUsedInputAttributes_ >> index) & 1u) != 0;
}

std::int32_t AttributeUsage::GetFreeUserAttribute(bool isOutput, std::int32_t skipCount) const noexcept {
    std::uint32_t mask = isOutput ? nextUsedInputAttributes_ : thisUsedInputAttributes_;
    if (mask == 0xFFFFFFFFu) {
        return -1;
    }
    std::int32_t index = std::countr_zero(~mask);
    while (skipCount-- > 0) {
        std::uint32_t taken = mask | (1u << index);
        if (taken == 0xFFFFFFFFu) {
            break;
        }
        mask = taken;
        index = std::countr_zero(~mask);
    }
    return index;
}

} // namespace Shader::Translation
