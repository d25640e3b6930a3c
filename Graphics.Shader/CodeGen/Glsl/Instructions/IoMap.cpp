/*
 * Maps an IO variable of the intermediate representation to the GLSL name it is written with and
 * the type that name has. Most variables map to a fixed built-in; the rest go to helpers that look
 * at the stage, the direction, the host's ballot support or the types kept in the shader
 * definitions. A separate query tells whether a built-in is accessed per vertex in a given stage.
 * Nothing is stored between calls.
 */
#include "Graphics.Shader/CodeGen/Glsl/Instructions/IoMap.h"

#include "Graphics.Shader/Translation/HostCapabilities.h"
#include "Graphics.Shader/Translation/ShaderDefinitions.h"

namespace Shader::CodeGen::Glsl::Instructions {

using IR::IoVariable;
using Translation::AggregateType;

namespace {

// An unchecked cast from raw type bits, which keeps the table below short; a wrong number compiles
// and shows up only as a wrong type.
AggregateType T(std::int32_t value) {
    return static_cast<AggregateType>(value);
}

} // namespace

// Location matters only to fragment colours and user-defined variables, component and isPerPatch
// only to the latter. The type must agree with how GLSL declares the name, since callers get no
// other description of it.
IoMap::Variable IoMap::GetGlslVariable(const Translation::ShaderDefinitions& definitions,
                                       const Translation::HostCapabilities& hostCapabilities, IoVariable ioVariable,
                                       std::int32_t location, std::int32_t component, bool isOutput, bool isPerPatch) {
    bool ballot = hostCapabilities.HasBallot;
    switch (ioVariable) {
    case IoVariable::BackColorDiffuse:
        return {"gl_BackColor", T(0x303)};
    case IoVariable::BackColorSpecular:
        return {"gl_BackSecondaryColor", T(0x303)};
    case IoVariable::BaseInstance:
        return {"gl_BaseInstanceARB", T(0x5)};
    case IoVariable::BaseVertex:
        return {"gl_BaseVertexARB", T(0x5)};
    case IoVariable::ClipDistance:
        return {"gl_ClipDistance", T(0x403)};
    case IoVariable::CtaId:
        return {"gl_WorkGroupID", T(0x206)};
    case IoVariable::DrawIndex:
        return {"gl_DrawIDARB", T(0x5)};
    case IoVariable::FogCoord:
        return {"gl_FogFragCoord", T(0x3)};
    case IoVariable::FragmentCoord:
        return {"gl_FragCoord", T(0x303)};
    case IoVariable::FragmentOutputColor:
        return GetFragmentOutputColorVariableName(definitions, location);
    case IoVariable::FragmentOutputDepth:
        return {"gl_FragDepth", T(0x3)};
    case IoVariable::FrontColorDiffuse:
        return {"gl_FrontColor", T(0x303)};
    case IoVariable::FrontColorSpecular:
        return {"gl_FrontSecondaryColor", T(0x303)};
    case IoVariable::FrontFacing:
        return {"gl_FrontFacing", T(0x2)};
    case IoVariable::GlobalId:
        return {"gl_GlobalInvocationID", T(0x206)};
    // gl_InstanceID is the OpenGL built-in and gl_InstanceIndex the Vulkan one. The Vulkan index
    // includes the base instance and the OpenGL one does not, so the two are not interchangeable.
    case IoVariable::InstanceId:
        return {"gl_InstanceID", T(0x5)};
    case IoVariable::InstanceIndex:
        return {"gl_InstanceIndex", T(0x5)};
    case IoVariable::InvocationId:
        return {"gl_InvocationID", T(0x5)};
    case IoVariable::Layer:
        return {"gl_Layer", T(0x5)};
    case IoVariable::PatchVertices:
        return {"gl_PatchVerticesIn", T(0x5)};
    case IoVariable::PointCoord:
        return {"gl_PointCoord", T(0x103)};
    case IoVariable::PointSize:
        return {"gl_PointSize", T(0x3)};
    case IoVariable::Position:
        return {"gl_Position", T(0x303)};
    case IoVariable::PrimitiveId:
        return GetPrimitiveIdVariableName(definitions.Stage(), isOutput);
    case IoVariable::SubgroupEqMask:
        return GetSubgroupMaskVariableName(ballot, "Eq");
    case IoVariable::SubgroupGeMask:
        return GetSubgroupMaskVariableName(ballot, "Ge");
    case IoVariable::SubgroupGtMask:
        return GetSubgroupMaskVariableName(ballot, "Gt");
    case IoVariable::SubgroupLaneId:
        return GetSubgroupInvocationIdVariableName(ballot);
    case IoVariable::SubgroupLeMask:
        return GetSubgroupMaskVariableName(ballot, "Le");
    case IoVariable::SubgroupLtMask:
        return GetSubgroupMaskVariableName(ballot, "Lt");
    case IoVariable::TessellationCoord:
        return {"gl_TessCoord", T(0x203)};
    case IoVariable::TessellationLevelInner:
        return {"gl_TessLevelInner", T(0x403)};
    case IoVariable::TessellationLevelOuter:
        return {"gl_TessLevelOuter", T(0x403)};
    case IoVariable::TextureCoord:
        return {"gl_TexCoord", T(0x703)};
    case IoVariable::ThreadId:
        return {"gl_LocalInvocationID", T(0x206)};
    case IoVariable::ThreadKill:
        return {"gl_HelperInvocation", T(0x2)};
    case IoVariable::UserDefined:
        return GetUserDefinedVariableName(definitions, location, component, isOutput, isPerPatch);
    case IoVariable::VertexId:
        return {"gl_VertexID", T(0x5)};
    case IoVariable::VertexIndex:
        return {"gl_VertexIndex", T(0x5)};
    case IoVariable::ViewportIndex:
        return {"gl_ViewportIndex", T(0x5)};
    case IoVariable::ViewportMask:
        return {"gl_ViewportMask", T(0x405)};
    case IoVariable::SampleId:
        return {"gl_SampleID", T(0x5)};
    case IoVariable::SampleMask:
        // GLSL has separate names for the coverage mask a fragment receives and the one it writes.
        return {isOutput ? "gl_SampleMask" : "gl_SampleMaskIn", T(0x405)};
    case IoVariable::SamplePosition:
        return {"gl_SamplePosition", T(0x103)};
    // An unmapped variable does not throw: it gives an empty name with the Invalid type.
    default:
        return {std::string(), AggregateType::Invalid};
    }
}

// Tells whether the built-in is reached through an array of vertices. Inputs are arrayed in both
// tessellation stages and in geometry, outputs only in tessellation control, which writes a whole
// patch. Position in a geometry shader is thus per vertex when read but not when written.
bool IoMap::IsPerVertexBuiltIn(ShaderStage stage, IoVariable ioVariable, bool isOutput) {
    if (!IR::IsPerVertexBuiltIn(ioVariable)) {
        return false;
    }
    if (isOutput) {
        return stage == ShaderStage::TessellationControl;
    }
    return stage == ShaderStage::TessellationControl || stage == ShaderStage::TessellationEvaluation ||
           stage == ShaderStage::Geometry;
}

IoMap::Variable IoMap::GetFragmentOutputColorVariableName(const Translation::ShaderDefinitions& definitions,
                                                          std::int32_t location) {
    // A negative location names the outputs without a number, and location 0 supplies the type.
    // Location 2 gives "out_attr2".
    if (location < 0) {
        return {"out_attr", definitions.GetFragmentOutputColorType(0)};
    }
    return {"out_attr" + std::to_string(location), definitions.GetFragmentOutputColorType(location)};
}

// Only geometry shaders have two names: gl_PrimitiveIDIn is the incoming value and gl_PrimitiveID
// the one passed on.
IoMap::Variable IoMap::GetPrimitiveIdVariableName(ShaderStage stage, bool isOutput) {
    return {stage == ShaderStage::Geometry && !isOutput ? "gl_PrimitiveIDIn" : "gl_PrimitiveID", AggregateType::S32};
}

// The ARB masks are single 64-bit integers, so they are unpacked into two 32-bit words; the core
// subgroup masks are already vectors of four words. The type differs between the branches for that
// reason. With cc "Eq" the names are gl_SubGroupEqMaskARB and gl_SubgroupEqMask, which also differ
// in the capital G.
IoMap::Variable IoMap::GetSubgroupMaskVariableName(bool supportsShaderBallot, const std::string& cc) {
    if (supportsShaderBallot) {
        return {"unpackUint2x32(gl_SubGroup" + cc + "MaskARB)", T(0x106)};
    }
    return {"gl_Subgroup" + cc + "Mask", T(0x306)};
}

IoMap::Variable IoMap::GetSubgroupInvocationIdVariableName(bool supportsShaderBallot) {
    return {supportsShaderBallot ? "gl_SubGroupInvocationARB" : "gl_SubgroupInvocationID", AggregateType::U32};
}

// Per patch wins over direction, so a patch variable has the same prefix when written and when
// read. That lets the tessellation control output and the evaluation input share a name, such as
// "patch_attr_3".
IoMap::Variable IoMap::GetUserDefinedVariableName(const Translation::ShaderDefinitions& definitions,
                                                  std::int32_t location, std::int32_t component, bool isOutput,
                                                  bool isPerPatch) {
    std::string prefix = isPerPatch ? "patch_attr_" : isOutput ? "out_attr" : "in_attr";
    if (location < 0) {
        return {prefix, definitions.GetUserDefinedType(0, isOutput, isPerPatch)};
    }
    std::string name = prefix + std::to_string(location);
    // An output captured by transform feedback as a single component has a variable of its own,
    // marked by a letter: location 3, component 1 gives "out_attr3_y". With any other component
    // count the plain name stays.
    if (definitions.HasTransformFeedbackOutputs(isOutput) &&
        definitions.GetTransformFeedbackOutputComponents(location, component) == 1) {
        name += "_";
        // The mask keeps the lookup inside the four letters for any component value; 5 wraps to 1,
        // the letter y.
        name += "xyzw"[component & 3];
    }
    return {name, definitions.GetUserDefinedType(location, isOutput, isPerPatch)};
}

} // namespace Shader::CodeGen::Glsl::Instructions
