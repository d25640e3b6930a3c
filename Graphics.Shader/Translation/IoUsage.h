/*
 * Records feature flags, clip distances and user attributes as three bit masks that merge by
 * bitwise OR, so usages can be combined in any order, or repeatedly, with the same result.
 */
#pragma once

#include "Graphics.Shader/Translation/FeatureFlags.h"

#include <cstdint>

namespace Shader::Translation {

// The built-in outputs a shader uses.
struct IoUsage {
    FeatureFlags UsedFeatures = FeatureFlags::None;
    // A bit mask, not a count: combining 0x03 with 0x05 gives 0x07.
    std::uint8_t ClipDistancesWritten = 0;
    // Bit n: user output attribute n is written.
    std::uint32_t UserDefinedMap = 0;

    constexpr IoUsage() = default;
    constexpr IoUsage(FeatureFlags usedFeatures, std::uint8_t clipDistancesWritten, std::uint32_t userDefinedMap)
        : UsedFeatures(usedFeatures), ClipDistancesWritten(clipDistancesWritten), UserDefinedMap(userDefinedMap) {}

    constexpr bool get_UsesRtLayer() const noexcept { return Has(FeatureFlags::RtLayer); }
    constexpr bool get_UsesViewportIndex() const noexcept { return Has(FeatureFlags::ViewportIndex); }
    constexpr bool get_UsesViewportMask() const noexcept { return Has(FeatureFlags::ViewportMask); }

    // Field-by-field union of two usages.
    constexpr IoUsage Combine(const IoUsage& other) const noexcept {
        // OR on two uint8_t values yields an int; the cast back loses nothing, since neither
        // operand has bits above the eighth.
        return IoUsage(UsedFeatures | other.UsedFeatures,
                       static_cast<std::uint8_t>(ClipDistancesWritten | other.ClipDistancesWritten),
                       UserDefinedMap | other.UserDefinedMap);
    }

    friend constexpr bool operator==(const IoUsage&, const IoUsage&) = default;

private:
    // One shared bit is enough, so a flag of several bits would count as used when only part of it
    // is set.
    constexpr bool Has(FeatureFlags flag) const noexcept { return (UsedFeatures & flag) != FeatureFlags::None; }
};

} // namespace Shader::Translation
