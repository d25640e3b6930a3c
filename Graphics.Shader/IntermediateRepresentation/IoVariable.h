#pragma once

#include <cstdint>
#include <string>

namespace Shader::IR {

// Built-in and user inputs and outputs named by input and output loads and stores.
enum class IoVariable : std::int32_t {
    Invalid = 0,
    BackColorDiffuse = 1,
    BackColorSpecular = 2,
    BaseInstance = 3,
    BaseVertex = 4,
    ClipDistance = 5,
    CtaId = 6,
    DrawIndex = 7,
    FogCoord = 8,
    FragmentCoord = 9,
    FragmentOutputColor = 10,
    FragmentOutputDepth = 11,
    FrontColorDiffuse = 12,
    FrontColorSpecular = 13,
    FrontFacing = 14,
    GlobalId = 15,
    InstanceId = 16,
    InstanceIndex = 17,
    InvocationId = 18,
    Layer = 19,
    PatchVertices = 20,
    PointCoord = 21,
    PointSize = 22,
    Position = 23,
    PrimitiveId = 24,
    SubgroupEqMask = 25,
    SubgroupGeMask = 26,
    SubgroupGtMask = 27,
    SubgroupLaneId = 28,
    SubgroupLeMask = 29,
    SubgroupLtMask = 30,
    TessellationCoord = 31,
    TessellationLevelInner = 32,
    TessellationLevelOuter = 33,
    TextureCoord = 34,
    ThreadId = 35,
    ThreadKill = 36,
    UserDefined = 37,
    VertexId = 38,
    VertexIndex = 39,
    ViewportIndex = 40,
    ViewportMask = 41,
    SampleId = 42,
    SampleMask = 43,
    SamplePosition = 44,
};

std::string ToString(IoVariable value);

// The built-ins that hold one value per vertex: stages that read whole primitives (tessellation
// and geometry) see them as arrays over the input vertices.
bool IsPerVertexBuiltIn(IoVariable value) noexcept;

} // namespace Shader::IR
