#pragma once

#include "Graphics.Shader/AlphaTestOp.h"
#include "Graphics.Shader/AttributeType.h"
#include "Graphics.Shader/InputTopology.h"
#include "Graphics.Shader/TessPatchType.h"
#include "Graphics.Shader/TessSpacing.h"

#include <array>

namespace Shader {

// Fixed-function state that the host reports for a graphics shader. Copied by value into the
// shader definitions; nothing changes it afterwards.
struct GpuGraphicsState {
    bool EarlyFragmentTests = false;
    InputTopology Topology = InputTopology::Points;
    bool TessCw = false;
    TessPatchType PatchType = TessPatchType{};
    TessSpacing Spacing = TessSpacing{};
    bool AlphaToCoverageEnable = false;
    bool AlphaToCoverageDitherEnable = false;
    bool ViewportTransformDisable = false;
    // Gates one further host query in the vertex return path.
    bool DepthMode = false;
    // Carried for the host; the library does not read it.
    bool ProgramPointSizeEnable = false;
    // Carried for the host; the library does not read it.
    float PointSize = 0.0f;
    AlphaTestOp AlphaTestCompare = AlphaTestOp{};
    float AlphaTestReference = 0.0f;
    std::array<AttributeType, 32> AttributeTypes{};
    // Carried for the host; the library does not read it.
    bool HasConstantBufferDrawParameters = false;
    std::array<AttributeType, 8> FragmentOutputTypes{};
    bool DualSourceBlendEnable = false;
    // With a host other than OpenGL, interpolated position y reads as viewport height minus y.
    bool YNegateEnabled = false;
    bool OriginUpperLeft = false;
    // Reading attribute offset 0x060 shifts the value right by one.
    bool HalvePrimitiveId = false;

    GpuGraphicsState() = default;
    GpuGraphicsState(bool earlyFragmentTests, InputTopology topology, bool tessCw, TessPatchType patchType,
                     TessSpacing spacing, bool alphaToCoverageEnable, bool alphaToCoverageDitherEnable,
                     bool viewportTransformDisable, bool depthMode, bool programPointSizeEnable, float pointSize,
                     AlphaTestOp alphaTestCompare, float alphaTestReference,
                     const std::array<AttributeType, 32>& attributeTypes, bool hasConstantBufferDrawParameters,
                     const std::array<AttributeType, 8>& fragmentOutputTypes, bool dualSourceBlendEnable,
                     bool yNegateEnabled, bool originUpperLeft, bool halvePrimitiveId)
        : EarlyFragmentTests(earlyFragmentTests), Topology(topology), TessCw(tessCw), PatchType(patchType),
          Spacing(spacing), AlphaToCoverageEnable(alphaToCoverageEnable),
          AlphaToCoverageDitherEnable(alphaToCoverageDitherEnable), ViewportTransformDisable(viewportTransformDisable),
          DepthMode(depthMode), ProgramPointSizeEnable(programPointSizeEnable), PointSize(pointSize),
          AlphaTestCompare(alphaTestCompare), AlphaTestReference(alphaTestReference), AttributeTypes(attributeTypes),
          HasConstantBufferDrawParameters(hasConstantBufferDrawParameters), FragmentOutputTypes(fragmentOutputTypes),
          DualSourceBlendEnable(dualSourceBlendEnable), YNegateEnabled(yNegateEnabled),
          OriginUpperLeft(originUpperLeft), HalvePrimitiveId(halvePrimitiveId) {}
};

} // namespace Shader
