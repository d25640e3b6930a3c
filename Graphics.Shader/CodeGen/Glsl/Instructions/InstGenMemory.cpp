/*
 * Turns memory, image and texture operations into GLSL text. Resources are looked up by binding or
 * id in the shader properties, which supply their names and types. The image and texture printers
 * consume the indices of resource arrays first, and this moves the position of the sources that
 * follow. When an array element may differ between invocations, the access is built around a
 * marker, and ElementPick expands it into a chain of constant-index accesses as the last step.
 */
#include "Graphics.Shader/CodeGen/Glsl/Instructions/InstGenMemory.h"

#include "Common/Exception.h"
#include "Graphics.Shader/CodeGen/Glsl/CodeGenContext.h"
#include "Graphics.Shader/CodeGen/Glsl/Instructions/InstGenSource.h"
#include "Graphics.Shader/CodeGen/Glsl/Instructions/IoMap.h"
#include "Graphics.Shader/CodeGen/Glsl/NumberFormatter.h"
#include "Graphics.Shader/IntermediateRepresentation/InstructionExtensions.h"
#include "Graphics.Shader/IntermediateRepresentation/TextureFlags.h"
#include "Graphics.Shader/IntermediateRepresentation/TextureOperandLayout.h"
#include "Graphics.Shader/SamplerTypeExtensions.h"
#include "Graphics.Shader/StructuredIr/AstAssignment.h"
#include "Graphics.Shader/StructuredIr/AstOperand.h"
#include "Graphics.Shader/StructuredIr/AstTextureOperation.h"
#include "Graphics.Shader/StructuredIr/ShaderProperties.h"
#include "Graphics.Shader/TextureFormatExtensions.h"
#include "Graphics.Shader/Translation/HostCapabilities.h"
#include "Graphics.Shader/Translation/ShaderDefinitions.h"

#include <vector>

namespace Shader::CodeGen::Glsl::Instructions {

using IR::Instruction;
using IR::OperandType;
using IR::StorageKind;
using IR::TextureFlags;
using IR::TextureOperandLayout;
using StructuredIr::AstOperand;
using StructuredIr::AstOperation;
using StructuredIr::AstTextureOperation;
using StructuredIr::IAstNode;
using Translation::AggregateType;

namespace {

// Whether a vertex index is the invocation id: its load, or a local that only that load assigns.
bool IsInvocationId(IAstNode* node) {
    if (AstOperand* operand = node != nullptr ? node->AsOperand() : nullptr) {
        // Only a local with a single assignment can be traced to its value; with two, the one that
        // reaches this use is unknown. The search goes back one step, so a copy of a copy does not
        // qualify.
        if (operand->Type() != OperandType::LocalVariable || operand->Defs().Count() != 1) {
            return false;
        }
        StructuredIr::AstAssignment* assignment = (*operand->Defs().begin())->AsAssignment();
        node = assignment != nullptr ? assignment->Source() : nullptr;
    }
    AstOperation* operation = node != nullptr ? node->AsOperation() : nullptr;
    if (operation == nullptr || (operation->Inst() & Instruction::Mask) != Instruction::Load ||
        operation->StorageKind() != StorageKind::Input || operation->SourcesCount() != 1) {
        return false;
    }
    AstOperand* variable = operation->GetSource(0)->AsOperand();
    return variable != nullptr && variable->Type() == OperandType::Constant &&
           variable->Value() == static_cast<std::int32_t>(IR::IoVariable::InvocationId);
}

// Fetches a source that must be known while the text is generated, such as a binding or field
// index, since it selects a declaration instead of being printed. The ordinal serves only the
// exception's message.
const AstOperand* ConstantSource(const AstOperation& operation, std::int32_t index, const char* ordinal) {
    AstOperand* operand = operation.GetSource(index)->AsOperand();
    if (operand == nullptr || operand->Type() != OperandType::Constant) {
        throw Common::InvalidOperationException(std::string(ordinal) + " input of " + IR::ToString(operation.Inst()) +
                                                " with " + IR::ToString(operation.StorageKind()) +
                                                " storage must be a constant operand.");
    }
    return operand;
}

// find gives a null pointer for a missing key here, not an end iterator. The result refers into
// the map and must not outlive the entry.
template <typename Map, typename Key> const auto& Lookup(const Map& map, const Key& key) {
    auto* value = map.find(key);
    if (value == nullptr) {
        throw Common::KeyNotFoundException();
    }
    return *value;
}

AstTextureOperation& AsTexture(AstOperation& operation) {
    AstTextureOperation* texOp = operation.AsTextureOperation();
    if (texOp == nullptr) {
        throw Common::InvalidCastException();
    }
    return *texOp;
}

bool Has(TextureFlags flags, TextureFlags flag) {
    return (flags & flag) != TextureFlags::None;
}

std::string Join(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); i++) {
        if (i > 0) {
            text += ", ";
        }
        text += items[i];
    }
    return text;
}

// Prints a texture, sampler or image name, with an index when the declared length is not 1. That
// index consumes one source and moves srcIndex past it, so callers must read their remaining
// sources after this call. Given a pick and a non-uniform index into an array longer than 1, the
// real index goes to the pick and the marker takes its place in the name; the caller then has to
// run the finished access through Apply.
std::string ResourceName(CodeGenContext& context, const StructuredIr::ShaderProperties::TextureMap& map,
                         SetBindingPair key, AstTextureOperation& operation, std::int32_t& srcIndex,
                         InstGenMemory::ElementPick* pick) {
    const auto& definition = Lookup(map, key);
    std::string name = definition.Name;
    if (definition.ArrayLength != 1) {
        std::string index = SourceAt(context, operation.GetSource(srcIndex++), AggregateType::S32);
        if (pick != nullptr && definition.ArrayLength > 1 && Has(operation.Flags(), TextureFlags::NonUniformIndex)) {
            pick->Index = std::move(index);
            pick->Length = definition.ArrayLength;
            index = InstGenMemory::ElementPick::Marker;
        }
        name += "[" + index + "]";
    }
    return name;
}

} // namespace

// The buffer's 64-bit view (declared beside it) holds the word pair at an even word offset.
std::string InstGenMemory::AtomicCompareAndSwap64(CodeGenContext& context, AstOperation& operation) {
    // The seven sources are the binding, a field index that is not read here, the word offset,
    // then the low and high words of the compared value and of the new value.
    if (operation.StorageKind() != StorageKind::StorageBuffer || operation.SourcesCount() != 7) {
        throw Common::InvalidOperationException("A 64-bit compare-and-swap needs a storage buffer element.");
    }
    std::int32_t binding = ConstantSource(operation, 0, "First")->Value();
    const auto& buffer = Lookup(context.Properties().StorageBuffers(), binding);
    std::string offset = SourceAt(context, operation.GetSource(2), AggregateType::U32);
    auto wide = [&](std::int32_t first) {
        std::string low = SourceAt(context, operation.GetSource(first), AggregateType::U32);
        std::string high = SourceAt(context, operation.GetSource(first + 1), AggregateType::U32);
        return "packUint2x32(uvec2(" + low + ", " + high + "))";
    };
    std::string compare = wide(3);
    std::string value = wide(5);
    // Shifting right by one turns a 32-bit word index into a 64-bit element index, so word 6 is
    // element 3. The old value is split back into a uvec2 with its low word in x.
    return "unpackUint2x32(atomicCompSwap(" + buffer.Name + "_64.data[(" + offset + ") >> 1u], " + compare + ", " +
           value + "))";
}

std::string InstGenMemory::GenerateLoadOrStore(CodeGenContext& context, AstOperation& operation, bool isStore) {
    Instruction inst = operation.Inst();
    StorageKind kind = operation.StorageKind();
    std::int32_t count = operation.SourcesCount();
    // count must end where the address ends. A store or atomic carries its value last, and a
    // compare-and-swap has the compared value before that, so it drops two. A store with the
    // sources binding, field, index and value has count 3: the loop below prints source 2 and
    // stops at the value.
    if (inst == Instruction::Store || IR::InstructionExtensions::IsAtomic(inst)) {
        count--;
    }
    if ((inst & Instruction::Mask) == Instruction::AtomicCompareAndSwap) {
        count--;
    }
    if ((inst & Instruction::Mask) == Instruction::InterpolateAtOffset) {
        // The offset's x and y follow the address.
        count -= 2;
    }

    std::string reference;
    AggregateType varType = AggregateType::Invalid;
    std::int32_t srcIndex = 0;
    bool vertexIndexed = false;
    switch (kind) {
    case StorageKind::ConstantBuffer:
    case StorageKind::StorageBuffer: {
        std::int32_t binding = ConstantSource(operation, 0, "First")->Value();
        std::int32_t fieldIndex = ConstantSource(operation, 1, "Second")->Value();
        const auto& buffers = kind == StorageKind::ConstantBuffer ? context.Properties().ConstantBuffers()
                                                                  : context.Properties().StorageBuffers();
        const auto& buffer = Lookup(buffers, binding);
        const auto& fields = buffer.Type.Fields();
        if (fieldIndex < 0 || static_cast<std::size_t>(fieldIndex) >= fields.size()) {
            throw Common::ArgumentOutOfRangeException();
        }
        const auto& field = fields[static_cast<std::size_t>(fieldIndex)];
        reference = buffer.Name + "." + field.Name;
        varType = field.Type;
        srcIndex = 2;
        break;
    }
    case StorageKind::LocalMemory:
    case StorageKind::SharedMemory: {
        std::int32_t id = ConstantSource(operation, 0, "First")->Value();
        const auto& memories = kind == StorageKind::LocalMemory ? context.Properties().LocalMemories()
                                                                : context.Properties().SharedMemories();
        const auto& memory = Lookup(memories, id);
        reference = memory.Name;
        varType = memory.Type;
        srcIndex = 1;
        break;
    }
    case StorageKind::Input:
    case StorageKind::InputPerPatch:
    case StorageKind::Output:
    case StorageKind::OutputPerPatch: {
        auto variable = static_cast<IR::IoVariable>(ConstantSource(operation, 0, "First")->Value());
        bool isOutput = kind == StorageKind::Output || kind == StorageKind::OutputPerPatch;
        bool isPerPatch = kind == StorageKind::InputPerPatch || kind == StorageKind::OutputPerPatch;
        std::int32_t location = -1;
        std::int32_t component = 0;
        srcIndex = 1;
        const auto& definitions = context.Definitions();
        // Only variables split by location carry one as their second source; for the others that
        // source is already an index.
        if (definitions.HasPerLocationInputOrOutput(variable, isOutput, isPerPatch)) {
            location = ConstantSource(operation, 1, "Second")->Value();
            srcIndex = 2;
            // When transform feedback gives this component a one-component variable of its own,
            // the component helps select the variable and is consumed here. Otherwise it stays
            // among the sources for the loop below to print.
            if (operation.SourcesCount() > 2) {
                AstOperand* third = operation.GetSource(2)->AsOperand();
                if (third != nullptr && third->Type() == OperandType::Constant &&
                    variable == IR::IoVariable::UserDefined && definitions.HasTransformFeedbackOutputs(isOutput) &&
                    definitions.GetTransformFeedbackOutputComponents(location, third->Value()) == 1) {
                    component = third->Value();
                    srcIndex = 3;
                }
            }
        }
        auto glslVariable = IoMap::GetGlslVariable(definitions, context.HostCapabilities(), variable, location,
                                                   component, isOutput, isPerPatch);
        reference = glslVariable.first;
        varType = glslVariable.second;
        // Members of the gl_in and gl_out blocks take the vertex index in front of the member
        // name, as in gl_in[0].gl_Position, so it cannot be left to the loop below, which appends.
        if (IoMap::IsPerVertexBuiltIn(definitions.Stage(), variable, isOutput)) {
            if (kind == StorageKind::Input) {
                reference = "gl_in[" + SourceAt(context, operation.GetSource(srcIndex++), AggregateType::S32) + "]." +
                            reference;
            } else if (kind == StorageKind::Output) {
                // A control invocation may only write its own vertex, and the index the program
                // gives a write always holds the invocation id; the compiler accepts only the
                // built-in there. A read may name another invocation's vertex.
                IAstNode* vertex = operation.GetSource(srcIndex++);
                const std::string index = isStore || IsInvocationId(vertex)
                                              ? std::string("gl_InvocationID")
                                              : SourceAt(context, vertex, AggregateType::S32);
                reference.insert(0, "gl_out[" + index + "].");
                vertexIndexed = true;
            }
        }
        break;
    }
    default:
        throw Common::InvalidOperationException("Invalid storage kind " + IR::ToString(kind) + ".");
    }

    // The vertex of a control program's output is its own; a block member's vertex went above.
    bool isTessControlOutput = context.Definitions().Stage() == ShaderStage::TessellationControl &&
                               kind == StorageKind::Output && !vertexIndexed;
    std::int32_t firstIndex = srcIndex;
    for (; srcIndex < count; srcIndex++) {
        IAstNode* source = operation.GetSource(srcIndex);
        AstOperand* operand = source->AsOperand();
        bool hasVectorSize = (varType & AggregateType::ElementCountMask) != static_cast<AggregateType>(0);
        // A constant last index into a vector becomes a swizzle letter: 2 gives .z. The mask keeps
        // it within xyzw, so 6 also gives .z. An index computed at run time is printed in brackets
        // instead.
        if (hasVectorSize && srcIndex == count - 1 && operand != nullptr && operand->Type() == OperandType::Constant) {
            reference += ".";
            reference += "xyzw"[operand->Value() & 3];
        } else if (srcIndex == firstIndex && isTessControlOutput && (isStore || IsInvocationId(source))) {
            reference += "[gl_InvocationID]";
        } else {
            reference += "[" + SourceAt(context, source, AggregateType::S32) + "]";
        }
    }

    if (isStore) {
        // The loop stopped at count, so srcIndex now points at the value. The element count is
        // masked off the type, so a store into one component of a vec4 prints its value as a
        // float.
        AggregateType elementType = varType & AggregateType::ElementTypeMask;
        return reference + " = " + SourceAt(context, operation.GetSource(srcIndex), elementType);
    }
    return reference;
}

// Repeats the access once per element with a constant index, since GLSL wants a dynamically
// uniform index into an array of samplers or images. With Length 3 and Index i the result is ((i)
// == 0 ? a[0] : (i) == 1 ? a[1] : a[2]). The conditional operator evaluates only the branch it
// takes, so a store or atomic inside happens once. A Length below 1 returns the access unchanged.
std::string InstGenMemory::ElementPick::Apply(const std::string& access) const {
    if (Length < 1) {
        return access;
    }
    auto element = [&](std::int32_t i) {
        std::string text = access;
        const std::string number = NumberFormatter::FormatInt(i);
        for (std::size_t at = text.find(Marker); at != std::string::npos; at = text.find(Marker, at)) {
            text.replace(at, 1, number);
            at += number.size();
        }
        return text;
    };
    // The last element takes every index past the others, as the passes cap the handle tables.
    std::string text = "(";
    for (std::int32_t i = 0; i + 1 < Length; i++) {
        text += "(" + Index + ") == " + NumberFormatter::FormatInt(i) + " ? " + element(i) + " : ";
    }
    return text + element(Length - 1) + ")";
}

// The texture's index is consumed before the sampler's, so with two arrays the sources begin in
// that order. A sampler binding of 0 or more means a separate sampler, joined to the texture in a
// constructor such as sampler2D(tex, samp); a negative one leaves the texture's name alone.
std::string InstGenMemory::GetSamplerName(CodeGenContext& context, AstTextureOperation& texOp, std::int32_t& srcIndex,
                                          ElementPick* pick) {
    const auto& textures = context.Properties().Textures();
    std::string name = ResourceName(context, textures, texOp.GetTextureSetAndBinding(), texOp, srcIndex, pick);
    if (texOp.SamplerBinding() >= 0) {
        // A sampler array picked per invocation keeps its index: only the texture is picked.
        std::string samplerName =
            ResourceName(context, textures, texOp.GetSamplerSetAndBinding(), texOp, srcIndex, nullptr);
        name = SamplerTypeExtensions::get_GlslSamplerTypeName(texOp.Type()) + "(" + name + ", " + samplerName + ")";
    }
    return name;
}

std::string InstGenMemory::GetImageName(CodeGenContext& context, AstTextureOperation& texOp, std::int32_t& srcIndex,
                                        ElementPick* pick) {
    return ResourceName(context, context.Properties().Images(), texOp.GetTextureSetAndBinding(), texOp, srcIndex, pick);
}

// Loads, stores and atomics share the order image, coordinates, values. One source index runs
// through all of them, so the src calls must stay in the order in which the arguments are printed.
std::string InstGenMemory::ImageLoadOrStore(CodeGenContext& context, AstOperation& operation) {
    AstTextureOperation& texOp = AsTexture(operation);
    Instruction inst = texOp.Inst() & Instruction::Mask;
    std::string function;
    TextureFlags atomic = texOp.Flags() & TextureFlags::AtomicMask;
    if (inst == Instruction::ImageLoad) {
        function = "imageLoad";
    } else if (inst == Instruction::ImageStore) {
        function = "imageStore";
    } else {
        switch (atomic) {
        case TextureFlags::Minimum:
            function = "imageAtomicMin";
            break;
        case TextureFlags::Maximum:
            function = "imageAtomicMax";
            break;
        case TextureFlags::BitwiseAnd:
            function = "imageAtomicAnd";
            break;
        case TextureFlags::BitwiseOr:
            function = "imageAtomicOr";
            break;
        case TextureFlags::BitwiseXor:
            function = "imageAtomicXor";
            break;
        case TextureFlags::Swap:
            function = "imageAtomicExchange";
            break;
        case TextureFlags::CAS:
            function = "imageAtomicCompSwap";
            break;
        // Increment and decrement also land here, as an add of 1 or -1 that is supplied below
        // without reading a source.
        default:
            function = "imageAtomicAdd";
            break;
        }
    }
    std::int32_t srcIndex = 0;
    auto src = [&](AggregateType type) { return SourceAt(context, texOp.GetSource(srcIndex++), type); };
    ElementPick pick;
    std::string text = function + "(" + GetImageName(context, texOp, srcIndex, &pick);
    auto append = [&text](const std::string& value) { text += ", " + value; };

    // An array's layer is one more integer coordinate: a 2D array has p = 2 + 1 and gets ivec3(x,
    // y, layer), while p = 1 is passed as a bare integer.
    std::int32_t p = SamplerTypeExtensions::get_Dimensions(texOp.Type()) +
                     ((texOp.Type() & SamplerType::Array) != SamplerType::None ? 1 : 0);
    if (p > 1) {
        std::vector<std::string> elements;
        for (std::int32_t i = 0; i < p; i++) {
            elements.push_back(src(AggregateType::S32));
        }
        append("ivec" + std::to_string(p) + "(" + Join(elements) + ")");
    } else {
        append(src(AggregateType::S32));
    }

    AggregateType componentType = TextureFormatExtensions::GetComponentType(texOp.Format());
    if (inst == Instruction::ImageStore) {
        std::vector<std::string> values;
        for (std::int32_t i = 0; i < 4; i++) {
            // imageStore needs four components, so those the operation does not supply become
            // zeros of the format's type. Two sources on a float format give vec4(a, b, 0.0, 0.0).
            if (srcIndex < texOp.SourcesCount()) {
                values.push_back(src(componentType));
            } else {
                values.push_back(componentType == AggregateType::S32   ? "0"
                                 : componentType == AggregateType::U32 ? "0u"
                                                                       : "0.0");
            }
        }
        std::string prefix = componentType == AggregateType::S32   ? "ivec4("
                             : componentType == AggregateType::U32 ? "uvec4("
                                                                   : "vec4(";
        append(prefix + Join(values) + ")");
    }
    if (inst == Instruction::ImageAtomic) {
        // imageAtomicCompSwap takes the compared value before the new one, and the sources come in
        // the same order.
        if (atomic == TextureFlags::CAS) {
            append(src(componentType));
        }
        std::string value;
        if (atomic == TextureFlags::Increment) {
            value = NumberFormatter::FormatInt(1, componentType);
        } else if (atomic == TextureFlags::Decrement) {
            value = NumberFormatter::FormatInt(-1, componentType);
        } else {
            value = src(componentType);
        }
        append(value);
        text += ")";
        // The atomic returns the image's own component type; the conversion gives the surrounding
        // expression a signed integer whatever the format.
        if (componentType != AggregateType::S32) {
            text = "int(" + text + ")";
        }
        return pick.Apply(text);
    }
    text += ")";
    if (inst == Instruction::ImageLoad) {
        text += GetMaskMultiDest(texOp.Index());
    }
    return pick.Apply(text);
}

// Builds a sample, fetch or gather in three stages: the flags select the function name, the layout
// gives the position of each source, and the arguments are appended in the order GLSL expects.
// Index is a bit mask of wanted components here, unlike in Lod and TextureQuerySize, where it is a
// single number.
std::string InstGenMemory::TextureSample(CodeGenContext& context, AstOperation& operation) {
    AstTextureOperation& texOp = AsTexture(operation);
    TextureFlags flags = texOp.Flags();
    SamplerType type = texOp.Type();
    bool isGather = Has(flags, TextureFlags::Gather);
    bool hasDerivatives = Has(flags, TextureFlags::Derivatives);
    bool intCoords = Has(flags, TextureFlags::IntCoords);
    bool hasLodBias = Has(flags, TextureFlags::LodBias);
    bool hasLodLevel = Has(flags, TextureFlags::LodLevel);
    bool hasOffset = Has(flags, TextureFlags::Offset);
    bool hasOffsets = Has(flags, TextureFlags::Offsets);
    bool isArray = (type & SamplerType::Array) != SamplerType::None;
    bool isMultisample = (type & SamplerType::Multisample) != SamplerType::None;
    bool isShadow = (type & SamplerType::Shadow) != SamplerType::None;
    SamplerType baseType = type & SamplerType::Mask;

    // A host without shadow LOD support cannot take these arguments; their sources stay in the
    // operation unread.
    if (!context.HostCapabilities().HasShadowTextureLod && isShadow) {
        // 2D array and cube array shadows lose both bias and level, a plain cube shadow only the
        // level. Clearing the locals also changes the name, from textureLod to texture, while
        // flags stays whole so that the layout below still counts the unread sources.
        if (isArray && (baseType == SamplerType::Texture2D || baseType == SamplerType::TextureCube)) {
            hasLodBias = false;
            hasLodLevel = false;
        }
        if (baseType == SamplerType::TextureCube) {
            hasLodLevel = false;
        }
    }

    // Outside fragment programs there are no derivatives for an implicit level; a bias is then
    // the level itself, as in the SPIR-V module.
    bool biasAsLevel = hasLodBias && !isGather && !intCoords && !hasLodLevel && !isMultisample && !hasDerivatives &&
                       context.Definitions().Stage() != ShaderStage::Fragment;

    // A fetch takes its level as a plain argument, so Lod is added only to sampling. A level with
    // an offset gives textureLodOffset; a fetch with both gives texelFetchOffset.
    std::string name = intCoords ? "texelFetch" : "texture";
    if (isGather) {
        name += "Gather";
    } else if (hasDerivatives) {
        name += "Grad";
    } else if ((hasLodLevel || biasAsLevel) && !intCoords) {
        name += "Lod";
    }
    // GLSL has no offset form of a multisample fetch: the offset is added to the coordinates.
    bool offsetIntoCoordinates = intCoords && isMultisample && hasOffset;
    if (hasOffset && !offsetIntoCoordinates) {
        name += "Offset";
    } else if (hasOffsets) {
        name += "Offsets";
    }

    std::int32_t srcIndex = 0;
    ElementPick pick;
    std::string text = name + "(" + GetSamplerName(context, texOp, srcIndex, &pick);
    auto append = [&text](const std::string& value) { text += ", " + value; };
    // The name has to be printed before this: it consumes the array indices, and the layout counts
    // its positions from the srcIndex left behind.
    const TextureOperandLayout layout = TextureOperandLayout::Of(texOp.Inst(), type, flags, srcIndex);
    auto src = [&](std::int32_t position, AggregateType t) { return SourceAt(context, texOp.GetSource(position), t); };

    // p is the size of the coordinate vector: the n coordinates, then a layer, a filler and a
    // compared value where the type has them. A sampled 2D array shadow has 2 + 1 + 1 = 4 and
    // prints vec4(x, y, float(layer), ref).
    std::int32_t n = layout.CoordinateCount;
    std::int32_t p = n;
    std::int32_t arrayElement = -1;
    std::int32_t dummyElement = -1;
    if (isArray) {
        arrayElement = p++;
    }
    // The 1D shadow lookup takes a vec3 whose second component is unused, so a zero fills place 1:
    // vec3(x, 0.0, ref).
    if (type == (SamplerType::Texture1D | SamplerType::Shadow)) {
        dummyElement = 1;
        p++;
    }
    if (isShadow && !isGather) {
        p++;
    }
    // A gather takes the compared value as its own argument. A sampled cube array shadow needs 3 +
    // 1 + 1 = 5 components, one more than a vector holds, so its compared value moves out too.
    bool hasExtraCompareArg = isShadow && isGather;
    if (p == 5) {
        p = 4;
        hasExtraCompareArg = true;
    }
    AggregateType coordType = intCoords ? AggregateType::S32 : AggregateType::FP32;
    // append writes a comma and a space first; the 2 steps over them, so the range covers just the
    // coordinate expression.
    std::size_t coordinatesStart = text.size() + 2;
    if (p == 1) {
        append(src(layout.Coordinate(0), coordType));
    } else {
        // The compared value of a sample rides as the last component, after the coordinates.
        std::vector<std::string> elements;
        std::int32_t coordinate = 0;
        for (std::int32_t i = 0; i < p; i++) {
            if (i == arrayElement) {
                std::string layer = src(layout.ArrayIndex, AggregateType::S32);
                elements.push_back(intCoords ? layer : "float(" + layer + ")");
            } else if (i == dummyElement) {
                elements.push_back("0.0");
            } else if (coordinate < n) {
                elements.push_back(src(layout.Coordinate(coordinate++), coordType));
            } else {
                elements.push_back(src(layout.DepthReference, coordType));
            }
        }
        append((intCoords ? "ivec" : "vec") + std::to_string(p) + "(" + Join(elements) + ")");
    }
    std::size_t coordinatesEnd = text.size();
    if (hasExtraCompareArg) {
        append(src(layout.DepthReference, AggregateType::FP32));
    }
    // n sources from first on as one value.
    auto vector = [&](const char* prefix, AggregateType t, std::int32_t first) {
        // GLSL has no one-component vector type, so a single source is passed as a scalar.
        if (n == 1) {
            return src(first, t);
        }
        std::vector<std::string> elements;
        for (std::int32_t i = 0; i < n; i++) {
            elements.push_back(src(first + i, t));
        }
        return prefix + std::to_string(n) + "(" + Join(elements) + ")";
    };
    if (hasDerivatives) {
        append(vector("vec", AggregateType::FP32, layout.DerivativeX(0)));
        append(vector("vec", AggregateType::FP32, layout.DerivativeY(0)));
    }
    // Sample index and level share one source position. A multisample texture has no levels, so
    // the sample reading goes first.
    if (isMultisample) {
        append(src(layout.LevelOrSample, AggregateType::S32));
    } else if (hasLodLevel) {
        append(src(layout.LevelOrSample, coordType));
    }
    // The bias follows the offsets among the sources, but a level goes before them.
    std::size_t levelAt = text.size();
    if (offsetIntoCoordinates) {
        std::string offset = vector("ivec", AggregateType::S32, layout.Offset(0, 0));
        // The offset has no layer part, so an array gets a zero there and keeps its layer:
        // ivec3(x, y, layer) + ivec3(ivec2(dx, dy), 0).
        if (isArray) {
            offset = "ivec" + std::to_string(p) + "(" + offset + ", 0)";
        }
        std::string coordinates = text.substr(coordinatesStart, coordinatesEnd - coordinatesStart);
        text.replace(coordinatesStart, coordinatesEnd - coordinatesStart, coordinates + " + " + offset);
    } else if (hasOffset) {
        append(vector("ivec", AggregateType::S32, layout.Offset(0, 0)));
    } else if (hasOffsets) {
        // The four gathered texels have an offset each, passed together as one array such as
        // ivec2[4](a, b, c, d).
        std::vector<std::string> offsets;
        for (std::int32_t i = 0; i < 4; i++) {
            offsets.push_back(vector("ivec", AggregateType::S32, layout.Offset(i, 0)));
        }
        text += ", ivec" + std::to_string(n) + "[4](" + Join(offsets) + ")";
    }
    // levelAt was taken before the offset was appended, so the insertion yields
    // textureLodOffset(s, P, level, offset), whereas a true bias goes last, as in textureOffset(s,
    // P, offset, bias).
    if (biasAsLevel) {
        text.insert(levelAt, ", " + src(layout.LodBias, AggregateType::FP32));
    } else if (hasLodBias) {
        append(src(layout.LodBias, AggregateType::FP32));
    }
    if (isGather && !isShadow) {
        append(src(layout.GatherComponent, AggregateType::S32));
    }
    text += ")";
    // Sampling a shadow texture returns a single float, which gets no swizzle; a gather returns
    // four values even when it compares.
    if (isGather || !isShadow) {
        text += GetMaskMultiDest(texOp.Index());
    }
    return pick.Apply(text);
}

// textureQueryLod takes no layer, so only the spatial coordinates are read, even for an array.
// Index picks one half of the vec2 it returns: 0 gives .r, the mipmap level that would be
// accessed, and 1 gives .g, the computed level relative to the base.
std::string InstGenMemory::Lod(CodeGenContext& context, AstOperation& operation) {
    AstTextureOperation& texOp = AsTexture(operation);
    std::int32_t srcIndex = 0;
    ElementPick pick;
    std::string sampler = GetSamplerName(context, texOp, srcIndex, &pick);
    std::int32_t n = SamplerTypeExtensions::get_Dimensions(texOp.Type());
    std::string coords;
    if (n > 1) {
        std::vector<std::string> elements;
        for (std::int32_t i = 0; i < n; i++) {
            elements.push_back(SourceAt(context, texOp.GetSource(srcIndex++), AggregateType::FP32));
        }
        coords = "vec" + std::to_string(n) + "(" + Join(elements) + ")";
    } else {
        coords = SourceAt(context, texOp.GetSource(srcIndex++), AggregateType::FP32);
    }
    return pick.Apply("textureQueryLod(" + sampler + ", " + coords + ")" + GetMask(texOp.Index()));
}

std::string InstGenMemory::TextureQuerySamples(CodeGenContext& context, AstOperation& operation) {
    AstTextureOperation& texOp = AsTexture(operation);
    std::int32_t srcIndex = 0;
    ElementPick pick;
    std::string sampler = GetSamplerName(context, texOp, srcIndex, &pick);
    // Only multisample textures can be asked; any other holds one sample, as the module answers.
    const auto& definition = Lookup(context.Properties().Textures(), texOp.GetTextureSetAndBinding());
    if ((definition.Type & SamplerType::Multisample) == SamplerType::None) {
        return "1";
    }
    return pick.Apply("textureSamples(" + sampler + ")");
}

// Answers one number per operation: Index 0 to 2 selects an extent or the layer count, and 3 asks
// for the number of levels. The declared type of the texture decides the form, not the type on the
// operation.
std::string InstGenMemory::TextureQuerySize(CodeGenContext& context, AstOperation& operation) {
    AstTextureOperation& texOp = AsTexture(operation);
    std::int32_t srcIndex = 0;
    ElementPick pick;
    std::string sampler = GetSamplerName(context, texOp, srcIndex, &pick);
    const auto& definition = Lookup(context.Properties().Textures(), texOp.GetTextureSetAndBinding());
    const SamplerType kind = definition.Type & SamplerType::Mask;
    const bool hasLevels =
        (definition.Type & SamplerType::Multisample) == SamplerType::None && kind != SamplerType::TextureBuffer;
    if (texOp.Index() == 3) {
        // Buffers and multisample textures have one level, as the module answers; GLSL has no
        // level count for them.
        return hasLevels ? pick.Apply("textureQueryLevels(" + sampler + ")") : "1";
    }
    // A program may ask for the height or depth of a texture that has none: that extent is 1, and
    // selecting it out of the size would not compile.
    const std::int32_t components =
        (kind == SamplerType::TextureCube ? 2 : SamplerTypeExtensions::get_Dimensions(definition.Type)) +
        ((definition.Type & SamplerType::Array) != SamplerType::None ? 1 : 0);
    // The size of a cube is the width and height of a face, so it counts 2 although its
    // coordinates have 3; a cube array has 2 + 1 = 3, and Index 2 selects its layers. On a plain
    // 2D texture Index 2 is past the 2 components and gives 1.
    if (texOp.Index() >= components) {
        return "1";
    }
    // textureSize has no level parameter for buffer and multisample samplers.
    if (!hasLevels) {
        return pick.Apply("textureSize(" + sampler + ")" + GetMask(texOp.Index()));
    }
    // The level follows one index per array the name took (a texture array may bring a sampler
    // array of its own), so its place says nothing of its type: it is always an integer.
    std::string lod = SourceAt(context, texOp.GetSource(srcIndex), AggregateType::S32);
    return pick.Apply("textureSize(" + sampler + ", " + lod + ")" + GetMask(texOp.Index()));
}

// Takes a component number, while GetMaskMultiDest reads its argument as bits: 2 gives .b here but
// .y there.
std::string InstGenMemory::GetMask(std::int32_t index) {
    if (index < 0 || index > 3) {
        throw Common::ArgumentOutOfRangeException();
    }
    return std::string(".") + "rgba"[index];
}

// Bits 0 to 3 stand for x to w and higher bits are ignored. Mask 5 has bits 0 and 2 set and gives
// .xz, so the chosen components end up packed in ascending order.
std::string InstGenMemory::GetMaskMultiDest(std::int32_t mask) {
    std::string text = ".";
    for (std::int32_t i = 0; i < 4; i++) {
        if ((mask & (1 << i)) != 0) {
            text += "xyzw"[i];
        }
    }
    return text;
}

} // namespace Shader::CodeGen::Glsl::Instructions
