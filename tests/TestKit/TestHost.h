#pragma once

#include "Graphics.Shader/Translation/HostCapabilities.h"

namespace TestKit {

// A host that offers every optional feature the code generators can use, so that a test which
// validates a generated module exercises every declaration path.
inline Shader::Translation::HostCapabilities CapableHost() {
    return {
        .UseReducedPrecision = false,
        .HasFragmentInterlock = true,
        .HasFragmentOrderingIntel = false,
        .HasGeometryPassthrough = true,
        .HasBallot = true,
        .HasBarrierDivergence = true,
        .HasFloat64 = true,
        .HasDescriptorIndexing = false,
        .HasShadowTextureLod = true,
        .HasViewportMask = true,
    };
}

} // namespace TestKit
