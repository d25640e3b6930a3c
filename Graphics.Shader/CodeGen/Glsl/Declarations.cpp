/*
 * Writes the part of a GLSL shader that stands ahead of its functions, as lines appended to the
 * CodeGenContext. Declare is the entry point: it emits the version and extensions, then the
 * resources, the stage layout with its inputs and outputs, and last the helper functions the
 * program asks for. GLSL needs a name declared before its use, so Declare has to run before
 * function bodies are appended. DeclareLocals is a separate step that writes the variables of one
 * function. Host capabilities and the target API choose between variants of the text along the
 * way.
 */
#include "Graphics.Shader/CodeGen/Glsl/Declarations.h"

#include "Common/EmbeddedResources.h"
#include "Common/Exception.h"
#include "Graphics.Shader/CodeGen/Glsl/CodeGenContext.h"
#include "Graphics.Shader/CodeGen/Glsl/NumberFormatter.h"
#include "Graphics.Shader/InputTopologyExtensions.h"
#include "Graphics.Shader/OutputTopologyExtensions.h"
#include "Graphics.Shader/SamplerTypeExtensions.h"
#include "Graphics.Shader/StructuredIr/AstOperand.h"
#include "Graphics.Shader/StructuredIr/StructuredFunction.h"
#include "Graphics.Shader/StructuredIr/StructuredProgramInfo.h"
#include "Graphics.Shader/TessPatchTypeExtensions.h"
#include "Graphics.Shader/TessSpacingExtensions.h"
#include "Graphics.Shader/TextureFormatExtensions.h"
#include "Graphics.Shader/TextureUsageFlags.h"
#include "Graphics.Shader/Translation/AttributeUsage.h"
#include "Graphics.Shader/Translation/HostCapabilities.h"
#include "Graphics.Shader/Translation/ShaderDefinitions.h"
#include "Graphics.Shader/Translation/TransformFeedbackVariable.h"

#include <algorithm>

namespace Shader::CodeGen::Glsl {

using IR::IoVariable;
using IR::StorageKind;
using StructuredIr::HelperFunctionUsage;
using StructuredIr::IoDefinition;
using Translation::AggregateType;
using Translation::TargetGraphicsApi;

namespace {

std::string Dec(std::int32_t value) {
    return std::to_string(value);
}

// Continues the search behind the inserted text, so a replacement that contains the searched text
// is not replaced again. The searched text must not be empty: an empty one matches at each
// position and the loop would not end.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    std::size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::string::npos) {
        text.replace(pos, from.size(), to);
        pos += to.size();
    }
}

// Length 1 means a single resource and gets no brackets, 0 gives the unsized "[]", and larger
// lengths are written out.
std::string ArraySuffix(std::int32_t length) {
    if (length > 1) {
        return "[" + NumberFormatter::FormatInt(length) + "]";
    }
    if (length == 0) {
        return "[]";
    }
    return "";
}

// Component 0 gives "x" and 3 gives "w"; the check keeps the index inside the four letters.
std::string ComponentLetter(std::int32_t component) {
    if (component < 0 || component > 3) {
        throw Common::IndexOutOfRangeException();
    }
    return std::string(1, "xyzw"[component]);
}

// A count of 1, or one outside 2 to 4, gives a scalar float.
std::string VectorOfCount(std::int32_t count) {
    switch (count) {
    case 2:
        return "vec2";
    case 3:
        return "vec3";
    case 4:
        return "vec4";
    default:
        return "float";
    }
}

// Looks up where one component is captured. A component without an entry yields a
// default-constructed output, so callers go by its Valid field.
Translation::TransformFeedbackOutput FindTransformFeedback(const Translation::ShaderDefinitions& definitions,
                                                           IoVariable variable, std::int32_t location,
                                                           std::int32_t component) {
    const auto* output = definitions.TransformFeedbackOutputsMap().find(
        Translation::TransformFeedbackVariable(variable, location, component));
    return output != nullptr ? *output : Translation::TransformFeedbackOutput{};
}

// Starts with a comma because it is appended to a layout list that already has an entry. Buffer 0,
// offset 16 and stride 32 give ", xfb_buffer = 0, xfb_offset = 16, xfb_stride = 32"; an output
// that is not captured adds nothing.
std::string TransformFeedbackPart(const Translation::TransformFeedbackOutput& output) {
    if (!output.Valid) {
        return "";
    }
    return ", xfb_buffer = " + Dec(output.Buffer) + ", xfb_offset = " + Dec(output.Offset) +
           ", xfb_stride = " + Dec(output.Stride);
}

// Works on a copy and leaves the caller's list alone. The stable sort keeps definitions that share
// a location, such as separate components, in their incoming order.
Declarations::IoDefinitions SortedByLocation(const Declarations::IoDefinitions& definitions) {
    Declarations::IoDefinitions sorted = definitions;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const IoDefinition& a, const IoDefinition& b) { return a.Location < b.Location; });
    return sorted;
}

} // namespace

void Declarations::Declare(CodeGenContext& context, const StructuredIr::StructuredProgramInfo& info) {
    const auto& definitions = context.Definitions();
    const auto& host = context.HostCapabilities();
    ShaderStage stage = definitions.Stage();
    bool vulkan = context.TargetApi() == TargetGraphicsApi::Vulkan;

    // GLSL wants the version directive first and the extension directives ahead of any
    // declaration, so these blocks must stay at the top.
    context.AppendLine(vulkan ? "#version 460 core" : "#version 450 core");
    context.AppendLine("#extension GL_ARB_gpu_shader_int64 : enable");
    // The same capability selects the built-in names in AppendHelperFunction. The two choices must
    // agree, or a helper would use names whose extension was not enabled.
    if (host.HasBallot) {
        context.AppendLine("#extension GL_ARB_shader_ballot : enable");
    } else {
        context.AppendLine("#extension GL_KHR_shader_subgroup_basic : enable");
        context.AppendLine("#extension GL_KHR_shader_subgroup_ballot : enable");
        context.AppendLine("#extension GL_KHR_shader_subgroup_shuffle : enable");
    }
    context.AppendLine("#extension GL_ARB_shader_group_vote : enable");
    context.AppendLine("#extension GL_EXT_shader_image_load_formatted : enable");
    context.AppendLine("#extension GL_EXT_texture_shadow_lod : enable");

    switch (stage) {
    case ShaderStage::Compute:
        context.AppendLine("#extension GL_ARB_compute_shader : enable");
        break;
    case ShaderStage::Fragment:
        // The ARB interlock is preferred; the Intel ordering extension is the fallback, and a host
        // with neither gets no directive.
        if (host.HasFragmentInterlock) {
            context.AppendLine("#extension GL_ARB_fragment_shader_interlock : enable");
        } else if (host.HasFragmentOrderingIntel) {
            context.AppendLine("#extension GL_INTEL_fragment_shader_ordering : enable");
        }
        break;
    case ShaderStage::Vertex:
        context.AppendLine("#extension GL_ARB_shader_draw_parameters : enable");
        context.AppendLine("#extension GL_ARB_shader_viewport_layer_array : enable");
        break;
    case ShaderStage::TessellationControl:
    case ShaderStage::TessellationEvaluation:
    case ShaderStage::Geometry:
        context.AppendLine("#extension GL_ARB_shader_viewport_layer_array : enable");
        break;
    default:
        break;
    }

    // Needs both a shader that passes its geometry through and a host with the extension.
    // Otherwise the stage is declared as an ordinary geometry shader further down.
    bool passthrough = definitions.GpPassthrough() && host.HasGeometryPassthrough;
    if (passthrough) {
        context.AppendLine("#extension GL_NV_geometry_shader_passthrough : enable");
    }
    if (host.HasViewportMask) {
        context.AppendLine("#extension GL_NV_viewport_array2 : enable");
    }
    if (!info.StorageBuffers64.empty()) {
        context.AppendLine("#extension GL_EXT_shader_atomic_int64 : enable");
    }

    context.AppendLine("#pragma optionNV(fastmath off)");
    context.AppendLine();
    context.AppendLine("const int undef = 0;");
    context.AppendLine();

    const auto& properties = context.Properties();
    // The two calls share one routine and differ in the storage keyword. The 64-bit views that
    // follow look up their entries among the same storage buffers.
    DeclareBuffers(context, properties.ConstantBuffers(), "uniform");
    DeclareBuffers(context, properties.StorageBuffers(), "buffer");
    DeclareStorageBuffers64(context, info);
    DeclareMemories(context, properties.LocalMemories(), false);
    DeclareMemories(context, properties.SharedMemories(), true);
    DeclareSamplers(context, properties.Textures());
    DeclareImages(context, properties.Images());

    const auto& state = definitions.GraphicsState();
    // A compute shader has no stage inputs or outputs to declare, so it gets its work group size
    // and skips the whole attribute part.
    if (stage == ShaderStage::Compute) {
        context.AppendLine("layout (local_size_x = " + NumberFormatter::FormatInt(definitions.ComputeLocalSizeX()) +
                           ", local_size_y = " + NumberFormatter::FormatInt(definitions.ComputeLocalSizeY()) +
                           ", local_size_z = " + NumberFormatter::FormatInt(definitions.ComputeLocalSizeZ()) + ") in;");
        context.AppendLine();
    } else {
        if (stage == ShaderStage::TessellationControl) {
            context.AppendLine("layout (vertices = " + Dec(definitions.ThreadsPerInputPrimitive()) + ") out;");
            context.AppendLine();
        } else if (stage == ShaderStage::TessellationEvaluation) {
            // The winding is reversed for Vulkan: with TessCw set, Vulkan gets "ccw" and OpenGL
            // gets "cw".
            bool cw = state.TessCw;
            if (vulkan) {
                cw = !cw;
            }
            context.AppendLine("layout (" + TessPatchTypeExtensions::get_Glsl(state.PatchType) + ", " +
                               TessSpacingExtensions::get_Glsl(state.Spacing) + ", " + (cw ? "cw" : "ccw") + ") in;");
            context.AppendLine();
        } else if (stage == ShaderStage::Geometry) {
            context.AppendLine("layout (invocations = " + Dec(definitions.ThreadsPerInputPrimitive()) + ", " +
                               InputTopologyExtensions::get_GlslString(definitions.get_InputTopology()) + ") in;");
            // A passthrough shader redeclares the built-in input block with the passthrough
            // qualifier. It gets no output topology or max_vertices line, since the extension
            // takes the output primitive from the input.
            if (passthrough) {
                context.AppendLine("layout (passthrough) in gl_PerVertex");
                context.EnterScope();
                context.AppendLine("vec4 gl_Position;");
                context.AppendLine("float gl_PointSize;");
                context.AppendLine("float gl_ClipDistance[];");
                context.LeaveScope(";");
            } else {
                context.AppendLine("layout (" + OutputTopologyExtensions::get_GlslString(definitions.OutputTopology()) +
                                   ", max_vertices = " + Dec(definitions.MaxOutputVertices()) + ") out;");
            }
            context.AppendLine();
        }

        // Sorts the program's definitions into the four groups that are declared differently.
        // Built-in variables match none of the tests and drop out here, as GLSL already provides
        // them. Per-patch entries are kept apart because they need the patch qualifier and their
        // own location lookup.
        IoDefinitions inputs;
        IoDefinitions outputs;
        IoDefinitions inputsPerPatch;
        IoDefinitions outputsPerPatch;
        for (const IoDefinition& definition : info.IoDefinitions) {
            bool userDefined = definition.IoVariable == IoVariable::UserDefined;
            if (definition.StorageKind == StorageKind::Input && userDefined) {
                inputs.push_back(definition);
            }
            if (IsUserDefinedOutput(stage, definition)) {
                outputs.push_back(definition);
            }
            if (definition.StorageKind == StorageKind::InputPerPatch && userDefined) {
                inputsPerPatch.push_back(definition);
            }
            if (definition.StorageKind == StorageKind::OutputPerPatch && userDefined) {
                outputsPerPatch.push_back(definition);
            }
        }
        DeclareInputAttributes(context, inputs);
        DeclareOutputAttributes(context, outputs);
        DeclareInputAttributesPerPatch(context, inputsPerPatch);
        DeclareOutputAttributesPerPatch(context, outputsPerPatch);

        // Capturing the position needs the xfb layout on the built-in output block itself, so
        // gl_PerVertex is redeclared. The lookup at component 0 stands for the whole vector.
        if (definitions.TransformFeedbackEnabled() && definitions.StageBeforeFragment()) {
            auto position = FindTransformFeedback(definitions, IoVariable::Position, 0, 0);
            if (position.Valid) {
                context.AppendLine("layout (xfb_buffer = " + Dec(position.Buffer) +
                                   ", xfb_offset = " + Dec(position.Offset) + ", xfb_stride = " + Dec(position.Stride) +
                                   ") out gl_PerVertex");
                context.EnterScope();
                context.AppendLine("vec4 gl_Position;");
                // Tessellation control outputs are arrays with one element per vertex, so there
                // the block must carry the instance name gl_out[]; the other stages use it without
                // a name.
                context.LeaveScope(stage == ShaderStage::TessellationControl ? " gl_out[];" : ";");
            }
        }
    }

    if (stage == ShaderStage::Fragment) {
        if (state.EarlyFragmentTests) {
            context.AppendLine("layout (early_fragment_tests) in;");
            context.AppendLine();
        }
        // GLSL requires gl_FragCoord to be redeclared before its first use, so this comes ahead of
        // the helper functions and the shader's own code.
        if (state.OriginUpperLeft) {
            context.AppendLine("layout (origin_upper_left) in vec4 gl_FragCoord;");
            context.AppendLine();
        }
    }

    // The mask is a set of flags and each is tested by itself, so several helpers can be added to
    // one shader. A helper that is not flagged is not emitted, and a call to it would not compile.
    HelperFunctionUsage mask = info.HelperFunctionsMask;
    const std::string folder = "Velmora.Graphics.Shader/CodeGen/Glsl/HelperFunctions/";
    if ((mask & HelperFunctionUsage::MultiplyHighS32) != HelperFunctionUsage::None) {
        AppendHelperFunction(context, folder + "MultiplyHighS32.glsl");
    }
    if ((mask & HelperFunctionUsage::MultiplyHighU32) != HelperFunctionUsage::None) {
        AppendHelperFunction(context, folder + "MultiplyHighU32.glsl");
    }
    if ((mask & HelperFunctionUsage::SwizzleAdd) != HelperFunctionUsage::None) {
        AppendHelperFunction(context, folder + "SwizzleAdd.glsl");
    }
    if ((mask & HelperFunctionUsage::FloatMinMax) != HelperFunctionUsage::None) {
        AppendHelperFunction(context, folder + "FloatMinMax.glsl");
    }
    if ((mask & HelperFunctionUsage::DoubleMinMax) != HelperFunctionUsage::None) {
        AppendHelperFunction(context, folder + "DoubleMinMax.glsl");
    }
}

// The operand manager assigns each local its name, and the declaration is written with that name.
// Locals ask for the precise qualifier.
void Declarations::DeclareLocals(CodeGenContext& context, const StructuredIr::StructuredFunction& function) {
    for (StructuredIr::AstOperand* local : function.Locals()) {
        std::string name = context.Operands().DeclareLocal(local);
        context.AppendLine(GetVarTypeName(context, local->VarType(), true) + " " + name + ";");
    }
}

// Joins an element type and a component count: FP32 with Vector3 gives "vec3", or "precise vec3"
// when precision is asked for and the host does not use reduced precision. Only FP32 takes the
// qualifier; the integer, boolean and double names come out the same either way.
std::string Declarations::GetVarTypeName(const CodeGenContext& context, AggregateType type, bool precise) {
    std::string prefix = precise && !context.HostCapabilities().UseReducedPrecision ? "precise " : "";
    AggregateType element = type & AggregateType::ElementTypeMask;
    AggregateType count = type & AggregateType::ElementCountMask;
    // Bits other than element type and count, such as the Array flag, make the type invalid and
    // lead to the exception at the end. Callers with array types therefore strip that flag first
    // and write the brackets themselves.
    bool valid =
        (type & ~(AggregateType::ElementTypeMask | AggregateType::ElementCountMask)) == static_cast<AggregateType>(0);
    std::string size;
    if (count == AggregateType::Vector2) {
        size = "2";
    } else if (count == AggregateType::Vector3) {
        size = "3";
    } else if (count == AggregateType::Vector4) {
        size = "4";
    }
    if (valid) {
        switch (element) {
        case AggregateType::Void:
            // Void has no vector form, so void with a component count falls through to the
            // exception.
            if (size.empty()) {
                return "void";
            }
            break;
        case AggregateType::Bool:
            return size.empty() ? "bool" : "bvec" + size;
        case AggregateType::FP32:
            return prefix + (size.empty() ? "float" : "vec" + size);
        case AggregateType::FP64:
            return size.empty() ? "double" : "dvec" + size;
        case AggregateType::S32:
            return size.empty() ? "int" : "ivec" + size;
        case AggregateType::U32:
            return size.empty() ? "uint" : "uvec" + size;
        default:
            break;
        }
    }
    throw Common::ArgumentException("Invalid variable type \"" + ToString(type) + "\".");
}

// Declares a second view of a storage buffer, made of 64-bit words, at the same set and binding as
// the ordinary one. A buffer named "s" gets the block "_s_64" with instance "s_64", so the two
// names do not clash. An entry with no matching storage buffer throws, because there would be no
// binding to share.
void Declarations::DeclareStorageBuffers64(CodeGenContext& context, const StructuredIr::StructuredProgramInfo& info) {
    bool vulkan = context.TargetApi() == TargetGraphicsApi::Vulkan;
    for (std::int32_t binding : info.StorageBuffers64) {
        const auto* buffer = context.Properties().StorageBuffers().find(binding);
        if (buffer == nullptr) {
            throw Common::KeyNotFoundException();
        }
        std::string set = vulkan ? "set = " + Dec(buffer->Set) + ", " : "";
        context.AppendLine("layout (" + set + "binding = " + Dec(buffer->Binding) + ", std430) buffer _" +
                           buffer->Name + "_64");
        context.EnterScope();
        context.AppendLine("uint64_t data[];");
        context.LeaveScope(" " + buffer->Name + "_64;");
        context.AppendLine();
    }
}

// Writes one block per buffer. The block name has a leading underscore and the instance name has
// none, so a field is reached as instance name, dot, field name. The set is written for Vulkan
// alone, as OpenGL has no descriptor sets. The binding printed is the buffer's own, not the map
// key.
void Declarations::DeclareBuffers(CodeGenContext& context, const StructuredIr::ShaderProperties::BufferMap& buffers,
                                  const std::string& storage) {
    bool vulkan = context.TargetApi() == TargetGraphicsApi::Vulkan;
    for (const auto& [binding, buffer] : buffers) {
        std::string packing = buffer.Layout == StructuredIr::BufferPacking::Std430 ? "std430" : "std140";
        std::string set = vulkan ? "set = " + Dec(buffer.Set) + ", " : "";
        context.AppendLine("layout (" + set + "binding = " + Dec(buffer.Binding) + ", " + packing + ") " + storage +
                           " _" + buffer.Name);
        context.EnterScope();
        for (const auto& field : buffer.Type.Fields()) {
            if ((field.Type & AggregateType::Array) != static_cast<AggregateType>(0)) {
                std::string typeName = GetVarTypeName(context, field.Type & ~AggregateType::Array, true);
                // A length of zero or less gives an unsized array. GLSL allows one of run-time
                // size only as the last member of a storage block, so the field order matters
                // here.
                std::string length = field.ArrayLength > 0 ? "[" + Dec(field.ArrayLength) + "];" : "[];";
                context.AppendLine(typeName + " " + field.Name + length);
            } else {
                context.AppendLine(GetVarTypeName(context, field.Type, true) + " " + field.Name + ";");
            }
        }
        context.LeaveScope(" " + buffer.Name + ";");
        context.AppendLine();
        (void)binding;
    }
}

// Local and shared memories are plain global variables; shared ones differ by the keyword that
// makes them visible to the whole work group. The Array flag is removed before the type name is
// asked for, since GetVarTypeName rejects it.
void Declarations::DeclareMemories(CodeGenContext& context, const StructuredIr::ShaderProperties::MemoryMap& memories,
                                   bool isShared) {
    std::string prefix = isShared ? "shared " : "";
    for (const auto& [id, memory] : memories) {
        std::string typeName = GetVarTypeName(context, memory.Type & ~AggregateType::Array, true);
        if ((memory.Type & AggregateType::Array) != static_cast<AggregateType>(0)) {
            std::string length = memory.ArrayLength > 0 ? "[" + Dec(memory.ArrayLength) + "];" : "[];";
            context.AppendLine(prefix + typeName + " " + memory.Name + length);
        } else {
            context.AppendLine(prefix + typeName + " " + memory.Name + ";");
        }
        (void)id;
    }
}

// A separate texture is declared with a texture type and holds no sampler state, while a combined
// one gets a sampler type. The set follows the binding for Vulkan only.
void Declarations::DeclareSamplers(CodeGenContext& context,
                                   const StructuredIr::ShaderProperties::TextureMap& textures) {
    bool vulkan = context.TargetApi() == TargetGraphicsApi::Vulkan;
    for (const auto& [key, texture] : textures) {
        std::string typeName = texture.Separate ? SamplerTypeExtensions::get_GlslTextureTypeName(texture.Type)
                                                : SamplerTypeExtensions::get_GlslSamplerTypeName(texture.Type);
        std::string set = vulkan ? ", set = " + Dec(texture.Set) : "";
        context.AppendLine("layout (binding = " + Dec(texture.Binding) + set + ") uniform " + typeName + " " +
                           texture.Name + ArraySuffix(texture.ArrayLength) + ";");
        (void)key;
    }
}

// The image type name takes its component type from the image's format, while the layout qualifier
// comes from DeclaredFormat. The coherent qualifier goes in front of the type when the usage flags
// ask for it.
void Declarations::DeclareImages(CodeGenContext& context, const StructuredIr::ShaderProperties::TextureMap& images) {
    bool vulkan = context.TargetApi() == TargetGraphicsApi::Vulkan;
    for (const auto& [key, image] : images) {
        std::string typeName = SamplerTypeExtensions::GetGlslImageTypeName(
            image.Type, TextureFormatExtensions::GetComponentType(image.Format));
        if ((image.Flags & TextureUsageFlags::ImageCoherent) != TextureUsageFlags::None) {
            typeName = "coherent " + typeName;
        }
        std::string format = TextureFormatExtensions::ToGlslFormat(image.DeclaredFormat());
        // With no format name the qualifier is left out entirely. Loading from such an image
        // relies on GL_EXT_shader_image_load_formatted, which Declare enables.
        std::string formatPart = format.empty() ? "" : ", " + format;
        std::string tail = vulkan ? ", set = " + Dec(image.Set) + formatPart : formatPart;
        context.AppendLine("layout (binding = " + Dec(image.Binding) + tail + ") uniform " + typeName + " " +
                           image.Name + ArraySuffix(image.ArrayLength) + ";");
        (void)key;
    }
}

// Copies a GLSL snippet from the embedded resources into the output. A missing resource throws at
// once instead of leaving a shader that calls an undefined function.
void Declarations::AppendHelperFunction(CodeGenContext& context, const std::string& path) {
    std::optional<std::string> text = Common::EmbeddedResources::ReadAllText(path);
    if (!text.has_value()) {
        throw Common::InvalidOperationException("The helper function resource \"" + path + "\" is missing.");
    }
    std::string code = *text;
    // Tabs become four blanks to match the generated lines, and the two subgroup placeholders
    // become the ARB or KHR names for which Declare enabled the extension.
    ReplaceAll(code, "\t", CodeGenContext::Tab);
    bool ballot = context.HostCapabilities().HasBallot;
    ReplaceAll(code, "$SUBGROUP_INVOCATION$", ballot ? "gl_SubGroupInvocationARB" : "gl_SubgroupInvocationID");
    ReplaceAll(code, "$SUBGROUP_BROADCAST$", ballot ? "readInvocationARB" : "subgroupBroadcast");
    context.AppendLine(code);
    context.AppendLine();
}

// Tells whether GLSL gives a per-vertex attribute of the stage an extra vertex dimension.
// Tessellation and geometry stages see the inputs of several vertices at once; among outputs this
// holds for tessellation control, which writes through its per-vertex output array.
bool Declarations::IsArrayAttributeGlsl(ShaderStage stage, bool isOutput) {
    if (isOutput) {
        return stage == ShaderStage::TessellationControl;
    }
    return stage == ShaderStage::TessellationControl || stage == ShaderStage::TessellationEvaluation ||
           stage == ShaderStage::Geometry;
}

// Fragment shaders write colours instead of user-defined attributes, so the variable to look for
// depends on the stage.
bool Declarations::IsUserDefinedOutput(ShaderStage stage, const IoDefinition& definition) {
    IoVariable wanted = stage == ShaderStage::Fragment ? IoVariable::FragmentOutputColor : IoVariable::UserDefined;
    return definition.StorageKind == StorageKind::Output && definition.IoVariable == wanted;
}

void Declarations::DeclareInputAttributes(CodeGenContext& context, const IoDefinitions& inputs) {
    const auto& definitions = context.Definitions();
    // With indexed access the location is known only at run time, so one array covers all
    // attributes and the single definitions are not declared.
    if (definitions.InputsIndexed()) {
        // Per-vertex inputs keep their vertex dimension ahead of the attribute index.
        std::string suffix = IsArrayAttributeGlsl(definitions.Stage(), false) ? "[]" : "";
        context.AppendLine("layout (location = 0) in vec4 in_attr" + suffix + "[" +
                           Dec(Translation::ShaderDefinitions::IndexedAttributeCount) + "];");
        context.AppendLine();
        return;
    }
    IoDefinitions sorted = SortedByLocation(inputs);
    for (const IoDefinition& definition : sorted) {
        DeclareInputAttribute(context, definition.Location, definition.Component);
    }
    if (!sorted.empty()) {
        context.AppendLine();
    }
}

// Chooses between three forms: a single component, a vector sized by transform feedback, or the
// attribute's own user-defined type. The first two serve fragment shaders while transform feedback
// is on.
void Declarations::DeclareInputAttribute(CodeGenContext& context, std::int32_t location, std::int32_t component) {
    const auto& definitions = context.Definitions();
    ShaderStage stage = definitions.Stage();
    std::string suffix = IsArrayAttributeGlsl(stage, false) ? "[]" : "";
    std::string qualifier;
    if (stage == ShaderStage::Fragment) {
        // The interpolation table is read by location, so a location outside it throws. Modes
        // other than Flat and NoPerspective add no qualifier, which leaves GLSL's default smooth
        // interpolation.
        if (location < 0 || static_cast<std::size_t>(location) >= definitions.ImapTypes().size()) {
            throw Common::IndexOutOfRangeException();
        }
        Translation::PixelImap imap = definitions.ImapTypes()[static_cast<std::size_t>(location)].GetFirstUsedType();
        if (imap == Translation::PixelImap::Flat) {
            qualifier = "flat ";
        } else if (imap == Translation::PixelImap::NoPerspective) {
            qualifier = "noperspective ";
        }
    }
    std::string name = "in_attr" + Dec(location);
    std::string loc = Dec(location);
    // Transform feedback splits the outputs of the stage before, and the fragment inputs must be
    // split alike for the interfaces to match. Location 2, component 1 captured alone, without a
    // qualifier, becomes "layout (location = 2, component = 1) in float in_attr2_y;". A count of 3
    // from component 0 becomes a vec3 named in_attr2.
    if (definitions.TransformFeedbackEnabled() && stage == ShaderStage::Fragment) {
        if (definitions.HasTransformFeedbackOutputs(false) &&
            definitions.GetTransformFeedbackOutputComponents(location, component) == 1) {
            std::string letter = ComponentLetter(component);
            context.AppendLine("layout (location = " + loc + ", component = " + Dec(component) + ") " + qualifier +
                               "in float " + name + "_" + letter + suffix + ";");
        } else {
            std::int32_t count = definitions.GetTransformFeedbackOutputComponents(location, 0);
            context.AppendLine("layout (location = " + loc + ") in " + VectorOfCount(count) + " " + name + ";");
        }
        return;
    }
    // The attribute mask has one bit per location, so location 3 tests the value 8. The range
    // check comes first because shifting a 32-bit value by 32 or more, or by a negative count, is
    // undefined.
    bool passthrough = location >= 0 && location < 32 &&
                       (context.AttributeUsage().PassthroughAttributes() & (1u << location)) != 0 &&
                       context.HostCapabilities().HasGeometryPassthrough;
    std::string typeName = GetVarTypeName(context, definitions.GetUserDefinedType(location, false), false);
    context.AppendLine(std::string("layout (") + (passthrough ? "passthrough, " : "") + "location = " + loc + ") " +
                       qualifier + "in " + typeName + " " + name + suffix + ";");
}

void Declarations::DeclareOutputAttributes(CodeGenContext& context, const IoDefinitions& outputs) {
    const auto& definitions = context.Definitions();
    // Returns before the dual-source case below, so the indexed array is the only output
    // declaration then.
    if (definitions.OutputsIndexed()) {
        std::string suffix = IsArrayAttributeGlsl(definitions.Stage(), true) ? "[]" : "";
        context.AppendLine("layout (location = 0) out vec4 out_attr" + suffix + "[" +
                           Dec(Translation::ShaderDefinitions::IndexedAttributeCount) + "];");
        context.AppendLine();
        return;
    }
    IoDefinitions sorted = SortedByLocation(outputs);
    std::size_t first = 0;
    // The blend pair takes the place of the first two sorted outputs. With locations 0, 1 and 2,
    // the pair covers the first two and the loop declares location 2. With no outputs at all the
    // pair is still declared, at location 0.
    if (definitions.Stage() == ShaderStage::Fragment && definitions.GraphicsState().DualSourceBlendEnable) {
        DeclareOutputDualSourceBlendAttribute(context, sorted.empty() ? 0 : sorted[0].Location);
        // Limited to the list size, so a list of one or none leaves the loop nothing to do.
        first = std::min<std::size_t>(2, sorted.size());
    }
    for (std::size_t i = first; i < sorted.size(); i++) {
        DeclareOutputAttribute(context, sorted[i].Location, sorted[i].Component);
    }
    if (first < sorted.size()) {
        context.AppendLine();
    }
}

// Both colours share one location and differ in their blend index. For location 0 the names are
// out_attr0 and out_attr1, so code that writes two separate outputs needs no change.
void Declarations::DeclareOutputDualSourceBlendAttribute(CodeGenContext& context, std::int32_t location) {
    std::string loc = Dec(location);
    context.AppendLine("layout (location = " + loc + ", index = 0) out vec4 out_attr" + loc + ";");
    context.AppendLine("layout (location = " + loc + ", index = 1) out vec4 out_attr" + Dec(location + 1) + ";");
}

// Follows the same split as the inputs: single components or sized vectors under transform
// feedback, whole attributes otherwise. Stages that write to the fragment stage and the fragment
// stage itself have to agree on this.
void Declarations::DeclareOutputAttribute(CodeGenContext& context, std::int32_t location, std::int32_t component) {
    const auto& definitions = context.Definitions();
    ShaderStage stage = definitions.Stage();
    std::string suffix = IsArrayAttributeGlsl(stage, true) ? "[]" : "";
    std::string name = "out_attr" + Dec(location);
    std::string loc = Dec(location);
    if (definitions.TransformFeedbackEnabled() && definitions.StageBeforeFragment()) {
        // A component captured alone becomes its own float with its own buffer and offset.
        // Otherwise the components are declared together as one vector, and the offset found for
        // component 0 places all of them.
        if (definitions.HasTransformFeedbackOutputs(true) &&
            definitions.GetTransformFeedbackOutputComponents(location, component) == 1) {
            std::string letter = ComponentLetter(component);
            std::string xfb =
                TransformFeedbackPart(FindTransformFeedback(definitions, IoVariable::UserDefined, location, component));
            context.AppendLine("layout (location = " + loc + ", component = " + Dec(component) + xfb + ") out float " +
                               name + "_" + letter + suffix + ";");
        } else {
            std::int32_t count = definitions.GetTransformFeedbackOutputComponents(location, 0);
            std::string xfb =
                TransformFeedbackPart(FindTransformFeedback(definitions, IoVariable::UserDefined, location, 0));
            context.AppendLine("layout (location = " + loc + xfb + ") out " + VectorOfCount(count) + " " + name +
                               suffix + ";");
        }
        return;
    }
    // A colour output must match the component type of its render target, float or integer, so its
    // type is looked up; the other stages write full vec4 attributes.
    std::string typeName = stage == ShaderStage::Fragment
                               ? GetVarTypeName(context, definitions.GetFragmentOutputColorType(location), false)
                               : "vec4";
    // With reduced precision GetVarTypeName drops the precise qualifier. For vertex output 0
    // invariant is added instead, which asks for equal results when different shaders compute the
    // value with the same expressions.
    bool invariant = context.HostCapabilities().UseReducedPrecision && stage == ShaderStage::Vertex && location == 0;
    context.AppendLine("layout (location = " + loc + ") " + (invariant ? "invariant " : "") + "out " + typeName + " " +
                       name + suffix + ";");
}

// The Location of a per-patch definition serves as the attribute index here, not as the GLSL
// location.
void Declarations::DeclareInputAttributesPerPatch(CodeGenContext& context, const IoDefinitions& inputs) {
    IoDefinitions sorted = SortedByLocation(inputs);
    for (const IoDefinition& definition : sorted) {
        DeclareInputAttributePerPatch(context, definition.Location);
    }
    if (!sorted.empty()) {
        context.AppendLine();
    }
}

void Declarations::DeclareOutputAttributesPerPatch(CodeGenContext& context, const IoDefinitions& outputs) {
    for (const IoDefinition& definition : outputs) {
        DeclareOutputAttributePerPatch(context, definition.Location);
    }
    if (!outputs.empty()) {
        context.AppendLine();
    }
}

// The index names the variable, while the location comes from the attribute usage, so the two may
// differ: index 5 mapped to location 0 gives "layout (location = 0) patch in vec4 patch_attr_5;".
void Declarations::DeclareInputAttributePerPatch(CodeGenContext& context, std::int32_t index) {
    std::int32_t location = context.AttributeUsage().GetPerPatchAttributeLocation(index);
    context.AppendLine("layout (location = " + Dec(location) + ") patch in vec4 patch_attr_" + Dec(index) + ";");
}

// Uses the same lookup and naming as the input side. Both tessellation stages must arrive at the
// same location for an index, or the evaluation stage would read a different attribute.
void Declarations::DeclareOutputAttributePerPatch(CodeGenContext& context, std::int32_t index) {
    std::int32_t location = context.AttributeUsage().GetPerPatchAttributeLocation(index);
    context.AppendLine("layout (location = " + Dec(location) + ") patch out vec4 patch_attr_" + Dec(index) + ";");
}

} // namespace Shader::CodeGen::Glsl
