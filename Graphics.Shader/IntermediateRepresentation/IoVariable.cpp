// Written once beside the enumeration in IoVariable.h and kept by hand: a new member needs its case here.
#include "Graphics.Shader/IntermediateRepresentation/IoVariable.h"

#include "Common/StringFormat.h"

namespace Shader::IR {

// Gives the enumerator's own spelling. The switch has no default on purpose of coverage: compilers
// that warn about unhandled enumerators can then point at a member added without a case, where a
// default would silence them. The cases follow the numeric order of the enumeration, which is why
// the three Sample members stand last, after ViewportMask, and not in alphabetical place.
std::string ToString(IoVariable value) {
    switch (value) {
    case IoVariable::Invalid:
        return "Invalid";
    case IoVariable::BackColorDiffuse:
        return "BackColorDiffuse";
    case IoVariable::BackColorSpecular:
        return "BackColorSpecular";
    case IoVariable::BaseInstance:
        return "BaseInstance";
    case IoVariable::BaseVertex:
        return "BaseVertex";
    case IoVariable::ClipDistance:
        return "ClipDistance";
    case IoVariable::CtaId:
        return "CtaId";
    case IoVariable::DrawIndex:
        return "DrawIndex";
    case IoVariable::FogCoord:
        return "FogCoord";
    case IoVariable::FragmentCoord:
        return "FragmentCoord";
    case IoVariable::FragmentOutputColor:
        return "FragmentOutputColor";
    case IoVariable::FragmentOutputDepth:
        return "FragmentOutputDepth";
    case IoVariable::FrontColorDiffuse:
        return "FrontColorDiffuse";
    case IoVariable::FrontColorSpecular:
        return "FrontColorSpecular";
    case IoVariable::FrontFacing:
        return "FrontFacing";
    case IoVariable::GlobalId:
        return "GlobalId";
    case IoVariable::InstanceId:
        return "InstanceId";
    case IoVariable::InstanceIndex:
        return "InstanceIndex";
    case IoVariable::InvocationId:
        return "InvocationId";
    case IoVariable::Layer:
        return "Layer";
    case IoVariable::PatchVertices:
        return "PatchVertices";
    case IoVariable::PointCoord:
        return "PointCoord";
    case IoVariable::PointSize:
        return "PointSize";
    case IoVariable::Position:
        return "Position";
    case IoVariable::PrimitiveId:
        return "PrimitiveId";
    case IoVariable::SubgroupEqMask:
        return "SubgroupEqMask";
    case IoVariable::SubgroupGeMask:
        return "SubgroupGeMask";
    case IoVariable::SubgroupGtMask:
        return "SubgroupGtMask";
    case IoVariable::SubgroupLaneId:
        return "SubgroupLaneId";
    case IoVariable::SubgroupLeMask:
        return "SubgroupLeMask";
    case IoVariable::SubgroupLtMask:
        return "SubgroupLtMask";
    case IoVariable::TessellationCoord:
        return "TessellationCoord";
    case IoVariable::TessellationLevelInner:
        return "TessellationLevelInner";
    case IoVariable::TessellationLevelOuter:
        return "TessellationLevelOuter";
    case IoVariable::TextureCoord:
        return "TextureCoord";
    case IoVariable::ThreadId:
        return "ThreadId";
    case IoVariable::ThreadKill:
        return "ThreadKill";
    case IoVariable::UserDefined:
        return "UserDefined";
    case IoVariable::VertexId:
        return "VertexId";
    case IoVariable::VertexIndex:
        return "VertexIndex";
    case IoVariable::ViewportIndex:
        return "ViewportIndex";
    case IoVariable::ViewportMask:
        return "ViewportMask";
    case IoVariable::SampleId:
        return "SampleId";
    case IoVariable::SampleMask:
        return "SampleMask";
    case IoVariable::SamplePosition:
        return "SamplePosition";
    }
    // Reached only by a value that matches no enumerator, for example a raw number cast to the
    // type. It is printed in decimal, so 45, one past SamplePosition, gives "45", and the text
    // still tells which value it was.
    return Common::StringFormat::Dec(static_cast<std::int64_t>(value));
}

// Picks the per-vertex built-ins by an explicit list: Position (23) gives true, while PrimitiveId
// (24), which belongs to the whole primitive, gives false.
bool IsPerVertexBuiltIn(IoVariable value) noexcept {
    switch (value) {
    case IoVariable::ClipDistance:
    case IoVariable::Layer:
    case IoVariable::PointCoord:
    case IoVariable::PointSize:
    case IoVariable::Position:
    case IoVariable::ViewportIndex:
    case IoVariable::ViewportMask:
        return true;
    // Everything not listed, including UserDefined, Invalid and values outside the enumeration, is
    // answered with false. Because of this default the compiler cannot warn about a new member, so
    // one that holds a value per vertex has to be added above by hand.
    default:
        return false;
    }
}

} // namespace Shader::IR
