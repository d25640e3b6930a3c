#pragma once

namespace Shader::Translation {

// What the host supports, as the code generators consult it. Two flags come from the accessor;
// the others are fixed for this system's host. Built with designated initializers, so that each
// flag is named where it is set.
class HostCapabilities {
public:
    const bool UseReducedPrecision = false;
    const bool HasFragmentInterlock = false;
    const bool HasFragmentOrderingIntel = false;
    const bool HasGeometryPassthrough = false;
    const bool HasBallot = false;
    const bool HasBarrierDivergence = false;
    const bool HasFloat64 = false;
    const bool HasDescriptorIndexing = false;
    const bool HasShadowTextureLod = false;
    const bool HasViewportMask = false;
};

} // namespace Shader::Translation
