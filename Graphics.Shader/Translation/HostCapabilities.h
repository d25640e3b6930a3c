#pragma once

namespace Shader::Translation {

// What the host supports, as the code generators consult it. Two flags come from the accessor;
// the others are fixed for this system's host.
class HostCapabilities {
public:
    HostCapabilities(bool useReducedPrecision, bool hasFragmentInterlock, bool hasFragmentOrderingIntel,
                     bool hasGeometryPassthrough, bool hasBallot, bool hasBarrierDivergence, bool hasFloat64,
                     bool hasDescriptorIndexing, bool hasShadowTextureLod, bool hasViewportMask) noexcept
        : UseReducedPrecision(useReducedPrecision), HasFragmentInterlock(hasFragmentInterlock),
          HasFragmentOrderingIntel(hasFragmentOrderingIntel), HasGeometryPassthrough(hasGeometryPassthrough),
          HasBallot(hasBallot), HasBarrierDivergence(hasBarrierDivergence), HasFloat64(hasFloat64),
          HasDescriptorIndexing(hasDescriptorIndexing), HasShadowTextureLod(hasShadowTextureLod),
          HasViewportMask(hasViewportMask) {}

    const bool UseReducedPrecision;
    const bool HasFragmentInterlock;
    const bool HasFragmentOrderingIntel;
    const bool HasGeometryPassthrough;
    const bool HasBallot;
    const bool HasBarrierDivergence;
    const bool HasFloat64;
    const bool HasDescriptorIndexing;
    const bool HasShadowTextureLod;
    const bool HasViewportMask;
};

} // namespace Shader::Translation
