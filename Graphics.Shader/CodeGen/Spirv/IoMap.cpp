/*
 * Translates the compiler's input and output variables into what a SPIR-V declaration needs: the
 * built-in, its value type, its array length and its per-vertex shape. GetSpirvBuiltIn gives the
 * type, and where that type carries the array flag, GetSpirvBuiltInArrayLength supplies the
 * element count. The two per-vertex queries tell whether an access needs an additional vertex
 * index, and GetPerVertexStructFieldIndex picks the member inside the block. The functions keep no
 * state and depend only on their arguments, so they can be called in any order. The tables have to
 * agree with each other: a variable added to one often needs an entry in another.
 */
#include "Graphics.Shader/CodeGen/Spirv/IoMap.h"

#include "Common/Exception.h"
#include "Graphics.Shader/Translation/ShaderDefinitions.h"

namespace Shader::CodeGen::Spirv {

using IR::IoVariable;
using Spv::Enums::BuiltIn;
using Translation::AggregateType;

// A plain table lookup. The signedness and width given here become the declared type of the
// variable, so code that loads it must expect exactly this type and convert afterwards if the
// program wants another one.
IoMap::BuiltInInfo IoMap::GetSpirvBuiltIn(IoVariable ioVariable) {
    constexpr AggregateType UVec3 = AggregateType::U32 | AggregateType::Vector3;
    constexpr AggregateType UVec4 = AggregateType::U32 | AggregateType::Vector4;
    // Holds only the element type and the array flag. The length is kept apart in
    // GetSpirvBuiltInArrayLength, so ClipDistance becomes float[8] only when both answers are
    // combined.
    constexpr AggregateType FloatArray = AggregateType::FP32 | AggregateType::Array;

    switch (ioVariable) {
    case IoVariable::BaseInstance:
        return {BuiltIn::BaseInstance, AggregateType::S32};
    case IoVariable::BaseVertex:
        return {BuiltIn::BaseVertex, AggregateType::S32};
    case IoVariable::ClipDistance:
        return {BuiltIn::ClipDistance, FloatArray};
    case IoVariable::CtaId:
        return {BuiltIn::WorkgroupId, UVec3};
    case IoVariable::DrawIndex:
        return {BuiltIn::DrawIndex, AggregateType::S32};
    case IoVariable::FragmentCoord:
        return {BuiltIn::FragCoord, AggregateType::FP32 | AggregateType::Vector4};
    case IoVariable::FragmentOutputDepth:
        return {BuiltIn::FragDepth, AggregateType::FP32};
    case IoVariable::FrontFacing:
        return {BuiltIn::FrontFacing, AggregateType::Bool};
    case IoVariable::GlobalId:
        return {BuiltIn::GlobalInvocationId, UVec3};
    case IoVariable::InstanceId:
        return {BuiltIn::InstanceId, AggregateType::S32};
    case IoVariable::InstanceIndex:
        return {BuiltIn::InstanceIndex, AggregateType::S32};
    case IoVariable::InvocationId:
        return {BuiltIn::InvocationId, AggregateType::S32};
    case IoVariable::Layer:
        return {BuiltIn::Layer, AggregateType::S32};
    case IoVariable::PatchVertices:
        return {BuiltIn::PatchVertices, AggregateType::S32};
    case IoVariable::PointCoord:
        return {BuiltIn::PointCoord, AggregateType::FP32 | AggregateType::Vector2};
    case IoVariable::PointSize:
        return {BuiltIn::PointSize, AggregateType::FP32};
    case IoVariable::Position:
        return {BuiltIn::Position, AggregateType::FP32 | AggregateType::Vector4};
    case IoVariable::PrimitiveId:
        return {BuiltIn::PrimitiveId, AggregateType::S32};
    case IoVariable::SubgroupEqMask:
        return {BuiltIn::SubgroupEqMask, UVec4};
    case IoVariable::SubgroupGeMask:
        return {BuiltIn::SubgroupGeMask, UVec4};
    case IoVariable::SubgroupGtMask:
        return {BuiltIn::SubgroupGtMask, UVec4};
    case IoVariable::SubgroupLaneId:
        return {BuiltIn::SubgroupLocalInvocationId, AggregateType::U32};
    case IoVariable::SubgroupLeMask:
        return {BuiltIn::SubgroupLeMask, UVec4};
    case IoVariable::SubgroupLtMask:
        return {BuiltIn::SubgroupLtMask, UVec4};
    case IoVariable::TessellationCoord:
        return {BuiltIn::TessCoord, AggregateType::FP32 | AggregateType::Vector3};
    case IoVariable::TessellationLevelInner:
        return {BuiltIn::TessLevelInner, FloatArray};
    case IoVariable::TessellationLevelOuter:
        return {BuiltIn::TessLevelOuter, FloatArray};
    case IoVariable::ThreadId:
        return {BuiltIn::LocalInvocationId, UVec3};
    // HelperInvocation is true for fragment invocations that run only to supply derivatives, which
    // is why the type is a boolean.
    case IoVariable::ThreadKill:
        return {BuiltIn::HelperInvocation, AggregateType::Bool};
    case IoVariable::VertexId:
        return {BuiltIn::VertexId, AggregateType::S32};
    case IoVariable::VertexIndex:
        return {BuiltIn::VertexIndex, AggregateType::S32};
    case IoVariable::ViewportIndex:
        return {BuiltIn::ViewportIndex, AggregateType::S32};
    case IoVariable::ViewportMask:
        return {BuiltIn::ViewportMaskNV, AggregateType::S32 | AggregateType::Array};
    case IoVariable::SampleId:
        return {BuiltIn::SampleId, AggregateType::S32};
    // SPIR-V defines the sample mask as an array of 32-bit words, so the array flag is required
    // even though a single word is used. The length of 1 comes from the default case of
    // GetSpirvBuiltInArrayLength.
    case IoVariable::SampleMask:
        return {BuiltIn::SampleMask, AggregateType::S32 | AggregateType::Array};
    case IoVariable::SamplePosition:
        return {BuiltIn::SamplePosition, AggregateType::FP32 | AggregateType::Vector2};
    default:
        // Zero is also the number of the Position built-in in SPIR-V, so the BuiltIn field alone
        // cannot show that nothing was found. Test Type against Invalid before using it.
        return {static_cast<BuiltIn>(0), AggregateType::Invalid};
    }
}

// Meaningful only together with the array flag of the type. A result of 1 does not tell a scalar
// from an array of one element: ViewportMask and SampleMask are arrays and still fall to the
// default.
std::int32_t IoMap::GetSpirvBuiltInArrayLength(IoVariable ioVariable) {
    switch (ioVariable) {
    case IoVariable::ClipDistance:
        return 8;
    case IoVariable::TessellationLevelInner:
        return 2;
    case IoVariable::TessellationLevelOuter:
        return 4;
    case IoVariable::UserDefined:
        return Translation::ShaderDefinitions::IndexedAttributeCount;
    default:
        return 1;
    }
}

// Outputs answer false in every stage, including tessellation control, whose output block
// IsPerVertexArrayBuiltIn does report as an array. Code that handles outputs therefore has to ask
// that function instead.
bool IoMap::IsPerVertex(IoVariable ioVariable, ShaderStage stage, bool isOutput) {
    if (isOutput || (stage != ShaderStage::TessellationControl && stage != ShaderStage::TessellationEvaluation &&
                     stage != ShaderStage::Geometry)) {
        return false;
    }
    return ioVariable == IoVariable::UserDefined || IR::IsPerVertexBuiltIn(ioVariable);
}

// The stage sets differ by direction. Tessellation control writes one element per output vertex,
// while evaluation and geometry write a single current vertex; on the input side these three
// stages see a whole primitive or patch. Any storage kind other than Output is treated as input.
bool IoMap::IsPerVertexArrayBuiltIn(IR::StorageKind storageKind, ShaderStage stage) {
    if (storageKind == IR::StorageKind::Output) {
        return stage == ShaderStage::TessellationControl;
    }
    return stage == ShaderStage::TessellationControl || stage == ShaderStage::TessellationEvaluation ||
           stage == ShaderStage::Geometry;
}

// The numbers are member positions, so they must match the order in which the per-vertex block is
// declared. Changing one side alone would make, for example, a point size access reach a different
// member.
std::int32_t IoMap::GetPerVertexStructFieldIndex(IoVariable ioVariable) {
    switch (ioVariable) {
    case IoVariable::Position:
        return 0;
    case IoVariable::PointSize:
        return 1;
    case IoVariable::ClipDistance:
        return 2;
    default:
        throw Common::ArgumentException("Invalid built-in variable " + IR::ToString(ioVariable) + ".");
    }
}

} // namespace Shader::CodeGen::Spirv
