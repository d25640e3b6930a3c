/*
 * Turns the shader's inputs and outputs into module-level SPIR-V variables.
 * DeclareInputsAndOutputs walks the definitions, works out direction and interpolation for each,
 * and passes it to DeclareInputOrOutput, which builds the type, decorates the variable and records
 * it in one of four context maps. Outside the fragment stage, Position, PointSize and ClipDistance
 * skip that walk and are members of gl_PerVertex blocks, which are declared last. The maps are
 * keyed by IoDefinition, so a later lookup needs the same key that was used here.
 */
#include "Graphics.Shader/CodeGen/Spirv/CodeGenContext.h"
#include "Graphics.Shader/CodeGen/Spirv/Declarations.h"
#include "Graphics.Shader/CodeGen/Spirv/IoMap.h"

#include "Common/EnumFlags.h"
#include "Common/Exception.h"
#include "Graphics.Shader/StructuredIr/StructuredProgramInfo.h"
#include "Graphics.Shader/Translation/AttributeUsage.h"
#include "Graphics.Shader/Translation/HostCapabilities.h"
#include "Graphics.Shader/Translation/ShaderDefinitions.h"

#include <algorithm>
#include <limits>

namespace Shader::CodeGen::Spirv {

using IR::IoVariable;
using IR::StorageKind;
using Spv::Instruction;
using Spv::LiteralInteger;
using StructuredIr::IoDefinition;
using Translation::AggregateType;
using Translation::PixelImap;
namespace E = Spv::Enums;

namespace {

// Decorations and member indices take literals like this one, while array lengths must be ids of
// constants and go through ConstantU32.
LiteralInteger Int(std::int32_t value) {
    return LiteralInteger::FromInt32(value);
}

// These are the stages that get a gl_PerVertex output block; fragment and compute shaders get
// none.
bool IsVertexPipelineStage(ShaderStage stage) {
    return stage == ShaderStage::Vertex || stage == ShaderStage::TessellationControl ||
           stage == ShaderStage::TessellationEvaluation || stage == ShaderStage::Geometry;
}

// The values are passed on unscaled, so stride and offset must already be in bytes, the unit
// SPIR-V uses for both.
void DecorateTransformFeedback(CodeGenContext& context, Instruction* variable,
                               const Translation::TransformFeedbackOutput& output) {
    context.Decorate(variable, E::Decoration::XfbBuffer, Int(output.Buffer));
    context.Decorate(variable, E::Decoration::XfbStride, Int(output.Stride));
    context.Decorate(variable, E::Decoration::Offset, Int(output.Offset));
}

// Built-ins inside a block are captured through decorations on the structure's member, not on the
// variable. The lookup key has no location or component, since a built-in has neither. The member
// number must match the order in CreatePerVertexStructType.
void DecorateTransformFeedbackMember(CodeGenContext& context, Instruction* structType, IoVariable ioVariable,
                                     std::int32_t member) {
    const Translation::ShaderDefinitions& definitions = context.Definitions();
    if (!definitions.HasTransformFeedbackOutputs()) {
        return;
    }
    const Translation::TransformFeedbackOutput* output =
        definitions.TransformFeedbackOutputsMap().find(Translation::TransformFeedbackVariable(ioVariable));
    if (output == nullptr) {
        return;
    }
    context.MemberDecorate(structType, Int(member), E::Decoration::XfbBuffer, Int(output->Buffer));
    context.MemberDecorate(structType, Int(member), E::Decoration::XfbStride, Int(output->Stride));
    context.MemberDecorate(structType, Int(member), E::Decoration::Offset, Int(output->Offset));
}

} // namespace

void Declarations::DeclareInputsAndOutputs(CodeGenContext& context, const StructuredIr::StructuredProgramInfo& info) {
    const Translation::ShaderDefinitions& definitions = context.Definitions();
    ShaderStage stage = definitions.Stage();

    // With dual-source blending the two lowest colour outputs share one location.
    std::int32_t firstLocation = std::numeric_limits<std::int32_t>::max();
    // The minimum has to be known before the first output is declared, so this takes a pass of its
    // own. Otherwise firstLocation keeps the largest int32 value, which DeclareInputOrOutput can
    // tell from a real base.
    if (stage == ShaderStage::Fragment && definitions.GraphicsState().DualSourceBlendEnable) {
        for (const IoDefinition& ioDefinition : info.IoDefinitions) {
            if (ioDefinition.IoVariable == IoVariable::FragmentOutputColor) {
                firstLocation = std::min(firstLocation, ioDefinition.Location);
            }
        }
    }

    for (const IoDefinition& ioDefinition : info.IoDefinitions) {
        PixelImap iq = PixelImap::None;
        if (stage != ShaderStage::Fragment) {
            // These live in the per-vertex blocks.
            if (ioDefinition.IoVariable == IoVariable::ClipDistance ||
                ioDefinition.IoVariable == IoVariable::PointSize || ioDefinition.IoVariable == IoVariable::Position) {
                // A separate variable would declare the same built-in a second time, beside the
                // block member.
                continue;
            }
        } else if (ioDefinition.IoVariable == IoVariable::UserDefined) {
            // The location indexes the imap table directly, so a fragment input without an entry
            // there is an error and not a default.
            if (ioDefinition.Location < 0 ||
                static_cast<std::size_t>(ioDefinition.Location) >= definitions.ImapTypes().size()) {
                throw Common::IndexOutOfRangeException();
            }
            // An interpolation decoration covers the whole variable, so all components of a
            // location share one mode.
            iq = definitions.ImapTypes()[static_cast<std::size_t>(ioDefinition.Location)].GetFirstUsedType();
        } else {
            // Integer built-ins are never interpolated.
            AggregateType elementType =
                IoMap::GetSpirvBuiltIn(ioDefinition.IoVariable).Type & AggregateType::ElementTypeMask;
            // Vulkan requires Flat on integer fragment inputs. An output may get the value as
            // well, but DeclareInputOrOutput reads it for inputs only.
            if (elementType == AggregateType::S32 || elementType == AggregateType::U32) {
                iq = PixelImap::Flat;
            }
        }

        bool isOutput =
            ioDefinition.StorageKind == StorageKind::Output || ioDefinition.StorageKind == StorageKind::OutputPerPatch;
        bool isPerPatch = ioDefinition.StorageKind == StorageKind::InputPerPatch ||
                          ioDefinition.StorageKind == StorageKind::OutputPerPatch;

        DeclareInputOrOutput(context, ioDefinition, isOutput, isPerPatch, iq, firstLocation);
    }

    // This doesn't depend on the definitions: a vertex pipeline stage gets its output block even
    // if none of them names Position.
    DeclarePerVertexBlock(context);
}

// Builds the type from the inside out: element or vector, then a built-in's own array, then the
// per-vertex array, and the pointer last. The decorations follow once the variable exists, and the
// map entry comes at the end.
void Declarations::DeclareInputOrOutput(CodeGenContext& context, const IoDefinition& ioDefinition, bool isOutput,
                                        bool isPerPatch, PixelImap iq, std::int32_t firstLocation) {
    const Translation::ShaderDefinitions& definitions = context.Definitions();
    ShaderStage stage = definitions.Stage();
    IoVariable ioVariable = ioDefinition.IoVariable;
    std::int32_t location = ioDefinition.Location;
    std::int32_t component = ioDefinition.Component;

    bool isBuiltIn = false;
    // A placeholder that is read only when isBuiltIn is set, and the built-in branch replaces it
    // first.
    E::BuiltIn builtIn = static_cast<E::BuiltIn>(0);
    AggregateType varType;
    if (ioVariable == IoVariable::UserDefined) {
        varType = definitions.GetUserDefinedType(location, isOutput, isPerPatch);
    } else if (ioVariable == IoVariable::FragmentOutputColor) {
        varType = definitions.GetFragmentOutputColorType(location);
    } else {
        IoMap::BuiltInInfo info = IoMap::GetSpirvBuiltIn(ioVariable);
        // The check comes before anything is emitted, so an unmapped variable leaves no
        // half-declared instruction behind.
        if (info.Type == AggregateType::Invalid) {
            throw Common::InvalidOperationException("Unknown variable " + IR::ToString(ioVariable) + ".");
        }
        isBuiltIn = true;
        builtIn = info.BuiltIn;
        varType = info.Type;
    }

    // A transform-feedback output captured component by component gets a variable per component.
    bool hasComponent = false;
    // The captured component count replaces the declared width but keeps the element type. For a
    // four-component float location, a count of 1 gives a plain float that also needs a Component
    // decoration, because other variables may share the location. A count of 3 gives a
    // three-component vector with no such decoration.
    if (ioVariable == IoVariable::UserDefined && definitions.HasTransformFeedbackOutputs(isOutput)) {
        std::int32_t components = definitions.GetTransformFeedbackOutputComponents(location, component);
        AggregateType elementType = varType & AggregateType::ElementTypeMask;
        if (components == 1) {
            varType = elementType;
            hasComponent = true;
        } else {
            switch (components) {
            case 2:
                varType = elementType | AggregateType::Vector2;
                break;
            case 3:
                varType = elementType | AggregateType::Vector3;
                break;
            case 4:
                varType = elementType | AggregateType::Vector4;
                break;
            default:
                varType = elementType;
                break;
            }
        }
    }

    Instruction* spvType = context.GetType(varType, IoMap::GetSpirvBuiltInArrayLength(ioVariable));

    bool builtInPassthrough = false;
    // Per-vertex data gets an outer array with one element per input vertex: a four-component
    // vector with 3 input vertices becomes an array of 3 vectors. Per-patch data exists once for
    // the patch and stays without it.
    if (!isPerPatch && IoMap::IsPerVertex(ioVariable, stage, isOutput)) {
        std::int32_t arraySize = definitions.InputVertexCount();
        spvType = context.TypeArray(spvType, context.ConstantU32(static_cast<std::uint32_t>(arraySize)));
        if (definitions.GpPassthrough() && context.HostCapabilities().HasGeometryPassthrough) {
            builtInPassthrough = true;
        }
    }

    // Each tessellation control invocation writes its own output vertex, so the array has one
    // element per invocation. Per-patch outputs are shared by all invocations and are left out.
    if (stage == ShaderStage::TessellationControl && isOutput && !isPerPatch) {
        spvType = context.TypeArray(
            spvType, context.ConstantU32(static_cast<std::uint32_t>(definitions.ThreadsPerInputPrimitive())));
    }

    // SPIR-V requires the variable's storage class to equal that of its pointer type, so both come
    // from this one value.
    E::StorageClass storageClass = isOutput ? E::StorageClass::Output : E::StorageClass::Input;
    Instruction* pointerType = context.TypePointer(storageClass, spvType);
    Instruction* variable = context.Variable(pointerType, storageClass);

    if (builtInPassthrough) {
        context.Decorate(variable, E::Decoration::PassthroughNV);
    }

    if (isBuiltIn) {
        if (isPerPatch) {
            context.Decorate(variable, E::Decoration::Patch);
        }
        if (ioVariable == IoVariable::Position) {
            context.Decorate(variable, E::Decoration::Invariant);
        }
        context.Decorate(variable, E::Decoration::BuiltIn, LiteralInteger::FromEnum(builtIn));
    } else if (isPerPatch) {
        context.Decorate(variable, E::Decoration::Patch);
        if (ioVariable == IoVariable::UserDefined) {
            // The patch location is looked up in the attribute usage, unlike the per-vertex case
            // below, which uses the definition's location as it is. The type above and the map key
            // below still use the original location.
            std::int32_t patchLocation = context.AttributeUsage().GetPerPatchAttributeLocation(location);
            context.Decorate(variable, E::Decoration::Location, Int(patchLocation));
        }
    } else if (ioVariable == IoVariable::UserDefined) {
        context.Decorate(variable, E::Decoration::Location, Int(location));
        if (hasComponent) {
            context.Decorate(variable, E::Decoration::Component, Int(component));
        }
        // The range check keeps the shift within the 32-bit mask, as a shift by 32 or more would
        // be undefined. Location 5, for example, tests bit 0x20.
        if (!isOutput && location >= 0 && location < 32 &&
            (context.AttributeUsage().PassthroughAttributes() & (1u << static_cast<std::uint32_t>(location))) != 0 &&
            context.HostCapabilities().HasGeometryPassthrough) {
            context.Decorate(variable, E::Decoration::PassthroughNV);
        }
    } else if (ioVariable == IoVariable::FragmentOutputColor) {
        // With dual-source outputs at locations 0 and 1, firstLocation is 0, so location 1 becomes
        // Location 0 with Index 1. Without dual-source blending firstLocation is 2147483647 and
        // the index is negative. The subtraction is done in 64 bits so that no pair of int32
        // values can overflow.
        std::int64_t index = static_cast<std::int64_t>(location) - firstLocation;
        if (stage == ShaderStage::Fragment && definitions.GraphicsState().DualSourceBlendEnable && index >= 0 &&
            index <= 1) {
            context.Decorate(variable, E::Decoration::Location, Int(firstLocation));
            context.Decorate(variable, E::Decoration::Index, Int(static_cast<std::int32_t>(index)));
        } else {
            // With dual-source blending, an output two or more above the first also ends here and
            // keeps its own location.
            context.Decorate(variable, E::Decoration::Location, Int(location));
        }
    }

    if (isOutput) {
        if (definitions.HasTransformFeedbackOutputs()) {
            // The key includes location and component, so variables that share a location are each
            // captured at their own place in the buffer.
            const Translation::TransformFeedbackOutput* output = definitions.TransformFeedbackOutputsMap().find(
                Translation::TransformFeedbackVariable(ioVariable, location, component));
            if (output != nullptr) {
                DecorateTransformFeedback(context, variable, *output);
            }
        }
    } else if (iq == PixelImap::Flat) {
        // An input with neither decoration gets SPIR-V's default, perspective-correct
        // interpolation.
        context.Decorate(variable, E::Decoration::Flat);
    } else if (iq == PixelImap::NoPerspective) {
        context.Decorate(variable, E::Decoration::NoPerspective);
    }

    context.AddGlobalVariable(variable);

    // Direction and per-patch storage together select the map, so a per-patch variable can't be
    // found among the ordinary inputs or outputs.
    CodeGenContext::IoMapType& map = isPerPatch ? (isOutput ? context.OutputsPerPatch : context.InputsPerPatch)
                                                : (isOutput ? context.Outputs : context.Inputs);
    CodeGenContext::AddUnique(map, ioDefinition, variable);
}

// Handles the position, point size and clip distances that DeclareInputsAndOutputs skipped. The
// blocks bypass DeclareInputOrOutput, so arrays, passthrough and transform feedback are dealt with
// again here, partly member by member.
void Declarations::DeclarePerVertexBlock(CodeGenContext& context) {
    const Translation::ShaderDefinitions& definitions = context.Definitions();
    ShaderStage stage = definitions.Stage();
    if (!IsVertexPipelineStage(stage)) {
        return;
    }

    // A vertex shader reads attributes and has no earlier stage whose vertices it could take in.
    if (stage != ShaderStage::Vertex) {
        Instruction* perVertexInputStructType = CreatePerVertexStructType(context);
        std::int32_t arraySize = definitions.InputVertexCount();
        Instruction* perVertexInputArrayType =
            context.TypeArray(perVertexInputStructType, context.ConstantU32(static_cast<std::uint32_t>(arraySize)));
        Instruction* perVertexInputPointerType = context.TypePointer(E::StorageClass::Input, perVertexInputArrayType);
        Instruction* perVertexInputVariable = context.Variable(perVertexInputPointerType, E::StorageClass::Input);

        context.Name(perVertexInputVariable, "gl_in");

        if (stage == ShaderStage::Geometry && definitions.GpPassthrough() &&
            context.HostCapabilities().HasGeometryPassthrough) {
            // The bound is the number of members in CreatePerVertexStructType and must change
            // along with it.
            for (std::int32_t member = 0; member < 4; member++) {
                context.MemberDecorate(perVertexInputStructType, Int(member), E::Decoration::PassthroughNV);
            }
        }

        context.AddGlobalVariable(perVertexInputVariable);
        // Position stands for the whole block. No entries are made here for PointSize or
        // ClipDistance, so they are reached through this variable.
        CodeGenContext::AddUnique(context.Inputs, IoDefinition(StorageKind::Input, IoVariable::Position),
                                  perVertexInputVariable);
    }

    Instruction* perVertexOutputStructType = CreatePerVertexStructType(context);
    // These decorations belong to the output structure alone, which is why it can't reuse the
    // input's type. The numbers 0, 1 and 2 are positions in the structure, and cull distance,
    // member 3, is not captured.
    DecorateTransformFeedbackMember(context, perVertexOutputStructType, IoVariable::Position, 0);
    DecorateTransformFeedbackMember(context, perVertexOutputStructType, IoVariable::PointSize, 1);
    DecorateTransformFeedbackMember(context, perVertexOutputStructType, IoVariable::ClipDistance, 2);

    Instruction* perVertexOutputType = perVertexOutputStructType;
    // Only tessellation control writes several output vertices that are visible side by side; the
    // other stages write one vertex at a time, so their block has no array.
    if (stage == ShaderStage::TessellationControl) {
        perVertexOutputType =
            context.TypeArray(perVertexOutputStructType,
                              context.ConstantU32(static_cast<std::uint32_t>(definitions.ThreadsPerInputPrimitive())));
    }

    Instruction* perVertexOutputPointerType = context.TypePointer(E::StorageClass::Output, perVertexOutputType);
    Instruction* perVertexOutputVariable = context.Variable(perVertexOutputPointerType, E::StorageClass::Output);
    context.AddGlobalVariable(perVertexOutputVariable);
    CodeGenContext::AddUnique(context.Outputs, IoDefinition(StorageKind::Output, IoVariable::Position),
                              perVertexOutputVariable);
}

// Fixes the member order that the names, the built-in decorations, the passthrough loop and the
// transform-feedback calls rely on. Moving a member means changing its number in all of them.
Instruction* Declarations::CreatePerVertexStructType(CodeGenContext& context) {
    Instruction* floatType = context.TypeFP32();
    Instruction* vec4FloatType = context.TypeVector(floatType, Int(4));
    // Both distance arrays have fixed lengths, so every block made here has the same shape
    // whatever the shader uses, and the input and output blocks of neighbouring stages agree.
    Instruction* clipDistanceArrayType = context.TypeArray(floatType, context.ConstantU32(8));
    Instruction* cullDistanceArrayType = context.TypeArray(floatType, context.ConstantU32(1));

    // Always a new id: the input and output blocks must not share decorations.
    Instruction* structType =
        context.TypeStruct(true, {vec4FloatType, floatType, clipDistanceArrayType, cullDistanceArrayType});

    context.Name(structType, "gl_PerVertex");
    context.MemberName(structType, Int(0), "gl_Position");
    context.MemberName(structType, Int(1), "gl_PointSize");
    context.MemberName(structType, Int(2), "gl_ClipDistance");
    context.MemberName(structType, Int(3), "gl_CullDistance");

    // SPIR-V requires Block on a structure whose members are built-ins of the shader interface.
    context.Decorate(structType, E::Decoration::Block);

    // Invariant makes shaders that compute the position in the same way get the same result, which
    // passes that draw the same geometry again with an equal-depth test depend on.
    context.MemberDecorate(structType, Int(0), E::Decoration::Invariant);
    context.MemberDecorate(structType, Int(0), E::Decoration::BuiltIn, LiteralInteger::FromEnum(E::BuiltIn::Position));
    context.MemberDecorate(structType, Int(1), E::Decoration::BuiltIn, LiteralInteger::FromEnum(E::BuiltIn::PointSize));
    context.MemberDecorate(structType, Int(2), E::Decoration::BuiltIn,
                           LiteralInteger::FromEnum(E::BuiltIn::ClipDistance));
    context.MemberDecorate(structType, Int(3), E::Decoration::BuiltIn,
                           LiteralInteger::FromEnum(E::BuiltIn::CullDistance));

    return structType;
}

} // namespace Shader::CodeGen::Spirv
