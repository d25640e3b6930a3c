/*
 * Turns the resource definitions of a shader program into SPIR-V types, variables, decorations and
 * capabilities, and records every variable in the maps of the context so that later code finds it
 * by its key. Each resource takes the same path: build its type, wrap it in a pointer type of the
 * matching storage class, create the variable, add it to the module and store it. DeclareAll
 * handles what belongs to the whole module and runs before any function; parameters and locals are
 * declared function by function. A key declared twice throws, as does a texture kind or image
 * format without a SPIR-V counterpart.
 */
#include "Graphics.Shader/CodeGen/Spirv/Declarations.h"

#include "Common/EnumFlags.h"
#include "Common/Exception.h"
#include "Graphics.Shader/CodeGen/Spirv/CodeGenContext.h"
#include "Graphics.Shader/IntermediateRepresentation/Instruction.h"
#include "Graphics.Shader/StructuredIr/AstAssignment.h"
#include "Graphics.Shader/StructuredIr/AstBlock.h"
#include "Graphics.Shader/StructuredIr/AstOperand.h"
#include "Graphics.Shader/StructuredIr/AstTextureOperation.h"
#include "Graphics.Shader/StructuredIr/StructuredFunction.h"
#include "Graphics.Shader/StructuredIr/StructuredProgramInfo.h"
#include "Graphics.Shader/TextureFormatExtensions.h"
#include "Graphics.Shader/TextureUsageFlags.h"
#include "Graphics.Shader/Translation/AggregateTypeExtensions.h"

#include <limits>
#include <unordered_set>

namespace Shader::CodeGen::Spirv {

using Spv::Instruction;
using Spv::LiteralInteger;
using StructuredIr::IAstNode;
using Translation::AggregateType;
namespace E = Spv::Enums;

namespace {

// Decorations, member indices and the flags of image types are literal operands written into the
// instruction itself. A value that SPIR-V takes by id, such as an array length, needs a constant
// instruction instead.
LiteralInteger Int(std::int32_t value) {
    return LiteralInteger::FromInt32(value);
}

// The descriptor set written into the module; the maps keep the definition's own set.
std::int32_t WrittenSet(const CodeGenContext& context, std::int32_t set) {
    // On Vulkan set 2 is written as 2; on another target it becomes 0, and only the keys of the
    // maps still tell the sets apart.
    return context.TargetApi() == Translation::TargetGraphicsApi::Vulkan ? set : 0;
}

// Shared by buffers, textures and images. Set and binding are what ties the variable to a
// descriptor; the name is debug information and has no effect on execution.
void DecorateResource(CodeGenContext& context, Instruction* variable, const std::string& name, std::int32_t set,
                      std::int32_t binding) {
    context.Name(variable, name);
    context.Decorate(variable, E::Decoration::DescriptorSet, Int(WrittenSet(context, set)));
    context.Decorate(variable, E::Decoration::Binding, Int(binding));
}

// The pointer type of a texture or image variable: one element, a fixed array or, for length
// 0, a runtime array.
Instruction* ResourcePointerType(CodeGenContext& context, Instruction* elementType, Instruction* elementPointerType,
                                 std::int32_t arrayLength) {
    // Length 1 means a plain variable, so the element pointer serves as it is and no array type is
    // made.
    if (arrayLength == 1) {
        return elementPointerType;
    }
    // The length of a fixed array must be the id of a constant, hence ConstantU32 rather than a
    // literal. Length 8 gives an array of 8 elements; length 0 gives a runtime array, which has no
    // length operand.
    Instruction* arrayType =
        arrayLength < 1 ? context.TypeRuntimeArray(elementType)
                        : context.TypeArray(elementType, context.ConstantU32(static_cast<std::uint32_t>(arrayLength)));
    return context.TypePointer(E::StorageClass::UniformConstant, arrayType);
}

// Formats beyond the few that the Shader capability covers for storage images.
bool IsExtendedStorageFormat(E::ImageFormat format) {
    // Unknown is listed here because a formatless image is covered by separate read and write
    // capabilities, not by the one for extended formats.
    switch (format) {
    case E::ImageFormat::Unknown:
    case E::ImageFormat::Rgba32f:
    case E::ImageFormat::Rgba16f:
    case E::ImageFormat::R32f:
    case E::ImageFormat::Rgba8:
    case E::ImageFormat::Rgba8Snorm:
    case E::ImageFormat::Rgba32i:
    case E::ImageFormat::Rgba16i:
    case E::ImageFormat::Rgba8i:
    case E::ImageFormat::R32i:
    case E::ImageFormat::Rgba32ui:
    case E::ImageFormat::Rgba16ui:
    case E::ImageFormat::Rgba8ui:
    case E::ImageFormat::R32ui:
        return false;
    // A format that GetImageFormat gains later counts as extended unless it is added to the list
    // above. Wrongly leaving it out costs a needless capability; wrongly listing it would make the
    // module invalid.
    default:
        return true;
    }
}

// Closes the sentence as well: the full stop after the quote is part of the result, so callers put
// this last in their message.
std::string QuotedName(const std::string& text) {
    return "\"" + text + "\".";
}

// The (set, binding) of every image the program reads; a formatless image needs a capability
// of its own to be read.
std::unordered_set<SetBindingPair> CollectReadImages(const StructuredIr::StructuredProgramInfo& info) {
    // Walks the tree with an explicit stack, so deep nesting of blocks or expressions does not use
    // up the call stack. The visiting order does not matter, since the result is a set.
    std::unordered_set<SetBindingPair> readImages;
    std::unordered_set<const IAstNode*> visited;
    std::vector<IAstNode*> pending;
    // Starts from the body of every function and not just the main one, because an image may be
    // read only in a helper.
    for (StructuredIr::StructuredFunction* function : info.Functions) {
        if (function != nullptr && function->MainBlock() != nullptr) {
            pending.push_back(function->MainBlock());
        }
    }
    while (!pending.empty()) {
        IAstNode* node = pending.back();
        pending.pop_back();
        // Null entries may be pushed freely, for instance the condition of a block that has none.
        // The visited set makes sure that a node reachable by several paths is expanded once.
        if (node == nullptr || !visited.insert(node).second) {
            continue;
        }
        if (StructuredIr::AstBlock* block = node->AsBlock()) {
            pending.push_back(block->Condition());
            for (IAstNode* child : *block) {
                pending.push_back(child);
            }
        } else if (StructuredIr::AstAssignment* assignment = node->AsAssignment()) {
            // Only the source side is followed; the destination is not searched for loads.
            pending.push_back(assignment->Source());
        } else if (StructuredIr::AstOperation* operation = node->AsOperation()) {
            // Mask removes the modifier bits, so a load is recognised whatever flags are combined
            // with its instruction.
            if (StructuredIr::AstTextureOperation* texOp = node->AsTextureOperation();
                texOp != nullptr && (texOp->Inst() & IR::Instruction::Mask) == IR::Instruction::ImageLoad) {
                readImages.insert(texOp->GetTextureSetAndBinding());
            }
            // The sources of a load are searched too: its coordinates may come from another image
            // load.
            for (IAstNode* source : operation->GetSources()) {
                pending.push_back(source);
            }
        }
    }
    return readImages;
}

} // namespace

// The 64-bit views must follow the storage buffers, because each view looks up the variable
// already declared for its binding. The definitions come from the properties of the context, while
// info supplies what depends on the program itself.
void Declarations::DeclareAll(CodeGenContext& context, StructuredIr::StructuredProgramInfo& info) {
    const StructuredIr::ShaderProperties& properties = context.Properties();
    DeclareBuffers(context, properties.ConstantBuffers(), false);
    DeclareBuffers(context, properties.StorageBuffers(), true);
    DeclareStorageBuffers64(context, info);
    DeclareMemories(context, properties.LocalMemories(), false);
    DeclareMemories(context, properties.SharedMemories(), true);
    DeclareSamplers(context, properties.Textures());
    DeclareImages(context, properties.Images(), info);
    DeclareInputsAndOutputs(context, info);
}

// Output arguments are numbered after the inputs: with 2 inputs and 3 outputs, the inputs get 0
// and 1 and the outputs 2 to 4. The Arguments map must be empty at this point, since an index
// already present throws.
void Declarations::DeclareParameters(CodeGenContext& context, const StructuredIr::StructuredFunction& function) {
    DeclareParameters(context, function.InArguments(), 0);
    DeclareParameters(context, function.OutArguments(), static_cast<std::int32_t>(function.InArguments().size()));
}

// SPIR-V matches parameters by position, so they must be emitted in the order of the function
// type, before the first label of the function.
void Declarations::DeclareParameters(CodeGenContext& context, const std::vector<AggregateType>& argTypes,
                                     std::int32_t argIndex) {
    for (AggregateType argType : argTypes) {
        // Inputs and outputs alike are passed as pointers to Function storage, so a caller has to
        // hand over variables and not plain values.
        Instruction* pointerType = context.TypePointer(E::StorageClass::Function, context.GetType(argType));
        Instruction* parameter = context.FunctionParameter(pointerType);
        CodeGenContext::AddUnique(context.Arguments, argIndex++, parameter);
    }
}

// SPIR-V wants all Function variables at the start of the first block of a function, so this has
// to run before any other code of the body is emitted. The variables have no initializer: their
// content is undefined until the first store.
void Declarations::DeclareLocals(CodeGenContext& context, const StructuredIr::StructuredFunction& function) {
    for (const StructuredIr::AstOperand* local : function.Locals()) {
        Instruction* pointerType = context.TypePointer(E::StorageClass::Function, context.GetType(local->VarType()));
        Instruction* variable = context.Variable(pointerType, E::StorageClass::Function);
        context.AddLocalVariable(variable);
        // The key is the address of the operand, so two operands of equal type remain separate
        // variables.
        CodeGenContext::AddUnique(context.Locals, local, variable);
    }
}

// Builds one struct per buffer, with explicit offsets and strides computed here from the packing.
// The flag isBuffer chooses storage buffers over constant buffers, which changes the block
// decoration and the map that receives the variable.
void Declarations::DeclareBuffers(CodeGenContext& context, const StructuredIr::ShaderProperties::BufferMap& buffers,
                                  bool isBuffer) {
    // Equal types share one id, so they are decorated once per call (by id).
    std::unordered_set<std::uint32_t> decoratedTypes;

    for (const auto& [key, buffer] : buffers) {
        // Both the member offsets and the array strides are multiples of this value.
        std::int64_t alignment = buffer.Layout == StructuredIr::BufferPacking::Std140 ? 16 : 4;

        const auto& fields = buffer.Type.Fields();
        std::vector<Instruction*> structFieldTypes;
        std::vector<std::int32_t> structFieldOffsets;
        structFieldTypes.reserve(fields.size());
        structFieldOffsets.reserve(fields.size());

        // Kept in 64 bits so that the size of a huge array can be added up and then rejected,
        // instead of overflowing first.
        std::int64_t offset = 0;
        for (const StructuredIr::StructureField& field : fields) {
            std::int64_t size = Translation::AggregateTypeExtensions::GetSizeInBytes(field.Type);
            // Rounds up to the alignment. A 12-byte vector takes 16 bytes under Std140 ((12 + 15)
            // / 16 * 16) and stays at 12 otherwise; a 4-byte scalar takes 16 or 4. For an array
            // this is the size of one element and so its stride.
            size = (size + alignment - 1) / alignment * alignment;

            Instruction* fieldType = context.GetType(field.Type, field.ArrayLength);
            structFieldTypes.push_back(fieldType);
            // The cast loses nothing: the check at the end of the previous round has already
            // limited the offset to the 32-bit range.
            structFieldOffsets.push_back(static_cast<std::int32_t>(offset));

            if (Common::HasFlag(field.Type, AggregateType::Array)) {
                // Two fields may share one array type, and decorating the same id with ArrayStride
                // twice is not valid SPIR-V.
                if (decoratedTypes.insert(fieldType->ResultId()).second) {
                    context.Decorate(fieldType, E::Decoration::ArrayStride, Int(static_cast<std::int32_t>(size)));
                }
                // Under Std140, four 16-byte elements at offset 0 put the next field at 64. A
                // runtime array has no known size and adds nothing; SPIR-V allows one only as the
                // last member.
                offset += size * (field.ArrayLength > 0 ? field.ArrayLength : 0);
            } else {
                offset += size;
            }
            if (offset > std::numeric_limits<std::int32_t>::max()) {
                throw Common::ArgumentOutOfRangeException("The buffer \"" + buffer.Name + "\" is too large.");
            }
        }

        Instruction* structType = context.TypeStruct(false, structFieldTypes);
        // Buffers with the same field types share the struct id, so the block decoration and the
        // member offsets are written for the first of them only.
        if (decoratedTypes.insert(structType->ResultId()).second) {
            // Storage buffers use the older SPIR-V form, Uniform storage class with BufferBlock,
            // in place of the StorageBuffer class. Both kinds of buffer therefore use the same
            // pointer storage class below.
            context.Decorate(structType, isBuffer ? E::Decoration::BufferBlock : E::Decoration::Block);
            for (std::size_t i = 0; i < structFieldOffsets.size(); i++) {
                context.MemberDecorate(structType, Int(static_cast<std::int32_t>(i)), E::Decoration::Offset,
                                       Int(structFieldOffsets[i]));
            }
        }

        Instruction* pointerType = context.TypePointer(E::StorageClass::Uniform, structType);
        Instruction* variable = context.Variable(pointerType, E::StorageClass::Uniform);
        DecorateResource(context, variable, buffer.Name, buffer.Set, buffer.Binding);
        context.AddGlobalVariable(variable);

        // Buffers are stored by binding alone, without the set, so a binding must be unique within
        // each of the two maps.
        CodeGenContext::AddUnique(isBuffer ? context.StorageBuffers : context.ConstantBuffers, buffer.Binding,
                                  variable);
    }
}

// Declares a second variable over the same descriptor for each storage buffer that the program
// accesses in 64-bit units. The first view stays in StorageBuffers and the new one goes into
// StorageBuffers64 under the same binding.
void Declarations::DeclareStorageBuffers64(CodeGenContext& context, const StructuredIr::StructuredProgramInfo& info) {
    // Leaving early keeps the 64-bit capabilities out of modules that do not need them, as a
    // device may lack support for them.
    if (info.StorageBuffers64.size() == 0) {
        return;
    }
    context.AddCapabilityOnce(E::Capability::Int64);
    context.AddCapabilityOnce(E::Capability::Int64Atomics);

    // Width 64 and signedness 0. The types are built once and shared by all views, so their
    // decorations are written once too.
    Instruction* u64 = context.TypeInt(Int(64), Int(0));
    Instruction* arrayType = context.TypeRuntimeArray(u64);
    context.Decorate(arrayType, E::Decoration::ArrayStride, Int(8));
    Instruction* structType = context.TypeStruct(false, {arrayType});
    context.Decorate(structType, E::Decoration::BufferBlock);
    context.MemberDecorate(structType, Int(0), E::Decoration::Offset, Int(0));
    Instruction* pointerType = context.TypePointer(E::StorageClass::Uniform, structType);

    for (std::int32_t binding : info.StorageBuffers64) {
        // Throws when the program asks for a view of a binding that has no storage buffer
        // definition.
        const StructuredIr::BufferDefinition& buffer =
            CodeGenContext::Lookup(context.Properties().StorageBuffers(), binding);
        const auto& fields = buffer.Type.Fields();
        // The view reads the same bytes as 64-bit words only where the buffer is one array of words.
        if (fields.size() != 1 || (fields[0].Type & AggregateType::ElementTypeMask) != AggregateType::U32 ||
            !Common::HasFlag(fields[0].Type, AggregateType::Array)) {
            throw Common::InvalidOperationException("The storage buffer \"" + buffer.Name + "\" has no 64-bit view.");
        }
        // Same set and binding as the 32-bit variable; only the debug name differs, by its suffix.
        Instruction* variable = context.Variable(pointerType, E::StorageClass::Uniform);
        DecorateResource(context, variable, buffer.Name + "_64", buffer.Set, buffer.Binding);
        // Both views reach the same memory: neither may be assumed private by the compiler.
        Instruction* words = CodeGenContext::Lookup(context.StorageBuffers, binding);
        context.Decorate(words, E::Decoration::Aliased);
        context.Decorate(variable, E::Decoration::Aliased);
        context.AddGlobalVariable(variable);
        CodeGenContext::AddUnique(context.StorageBuffers64, binding, variable);
    }
}

// These variables are not bound to descriptors, so they get no set, binding or layout decorations.
// They are stored by the id from the definitions.
void Declarations::DeclareMemories(CodeGenContext& context, const StructuredIr::ShaderProperties::MemoryMap& memories,
                                   bool isShared) {
    // Workgroup storage is one copy shared by the invocations of a workgroup; Private storage
    // gives each invocation its own copy.
    E::StorageClass storageClass = isShared ? E::StorageClass::Workgroup : E::StorageClass::Private;
    for (const auto& [id, memory] : memories) {
        Instruction* pointerType = context.TypePointer(storageClass, context.GetType(memory.Type, memory.ArrayLength));
        Instruction* variable = context.Variable(pointerType, storageClass);
        context.AddGlobalVariable(variable);
        CodeGenContext::AddUnique(isShared ? context.SharedMemories : context.LocalMemories, id, variable);
    }
}

// Declares the textures that are sampled or fetched, and the standalone samplers, which come
// through the same map with type None. Capabilities are noted during the loop and added once after
// it, however many textures need them.
void Declarations::DeclareSamplers(CodeGenContext& context,
                                   const StructuredIr::ShaderProperties::TextureMap& samplers) {
    bool hasSampled1D = false;
    bool hasSampledCubeArray = false;

    for (const auto& [key, sampler] : samplers) {
        Instruction* imageType;
        Instruction* sampledImageType;

        // Type None marks a sampler without an image. Its one type fills both variables, so the
        // choice by Separate further down gives the same result either way.
        if (sampler.Type != SamplerType::None) {
            E::Dim dim;
            switch (sampler.Type & SamplerType::Mask) {
            case SamplerType::Texture1D:
                dim = E::Dim::Dim1D;
                hasSampled1D = true;
                break;
            case SamplerType::TextureBuffer:
                dim = E::Dim::Buffer;
                break;
            case SamplerType::Texture2D:
                dim = E::Dim::Dim2D;
                break;
            case SamplerType::Texture3D:
                dim = E::Dim::Dim3D;
                break;
            case SamplerType::TextureCube:
                dim = E::Dim::Cube;
                // Only the arrayed cube needs a capability; a plain cube does not set the flag.
                hasSampledCubeArray |= Common::HasFlag(sampler.Type, SamplerType::Array);
                break;
            default:
                throw Common::InvalidOperationException("Invalid sampler type " +
                                                        QuotedName(ToString(sampler.Type & SamplerType::Mask)));
            }

            // The literals are depth, arrayed, multisampled and sampled, where 1 means the image
            // is used with a sampler. The component type is always 32-bit float here and the
            // format Unknown, as the format of a sampled texture is left to the bound view.
            imageType = context.TypeImage(
                context.TypeFP32(), dim, Int(Common::HasFlag(sampler.Type, SamplerType::Shadow) ? 1 : 0),
                Int(Common::HasFlag(sampler.Type, SamplerType::Array) ? 1 : 0),
                Int(Common::HasFlag(sampler.Type, SamplerType::Multisample) ? 1 : 0), Int(1), E::ImageFormat::Unknown);
            sampledImageType = context.TypeSampledImage(imageType);
        } else {
            imageType = sampledImageType = context.TypeSampler();
        }

        // A texture used with a separate sampler is declared as a bare image and combined where
        // it is sampled.
        Instruction* elementType = sampler.Separate ? imageType : sampledImageType;
        // Kept in the declaration next to the variable: for an array the variable points to the
        // whole array, while access to a single element needs a pointer to the element type.
        Instruction* elementPointerType = context.TypePointer(E::StorageClass::UniformConstant, elementType);
        Instruction* pointerType = ResourcePointerType(context, elementType, elementPointerType, sampler.ArrayLength);
        Instruction* variable = context.Variable(pointerType, E::StorageClass::UniformConstant);

        // The last value tells whether the variable must be indexed first. It is true for a fixed
        // array and for a runtime array of length 0, and false only for length 1.
        SamplerDeclaration declaration{imageType, sampledImageType, elementPointerType, variable,
                                       sampler.ArrayLength != 1};
        declaration.Length = sampler.ArrayLength;
        CodeGenContext::AddUnique(context.Samplers, key, declaration);
        // The full type with its array, shadow and multisample flags is kept under the same key,
        // so code that emits a sample can look up both.
        CodeGenContext::AddUnique(context.SamplersTypes, key, sampler.Type);

        DecorateResource(context, variable, sampler.Name, sampler.Set, sampler.Binding);
        context.AddGlobalVariable(variable);
    }

    // Vulkan requires these for the image dimensions that the core Shader capability leaves out.
    if (hasSampled1D) {
        context.AddCapability(E::Capability::Sampled1D);
    }
    if (hasSampledCubeArray) {
        context.AddCapability(E::Capability::SampledCubeArray);
    }
}

// Declares the storage images. Which capabilities are needed depends partly on the definitions
// (dimension, format, write usage) and partly on the code itself, since reads are found by
// searching the program.
void Declarations::DeclareImages(CodeGenContext& context, const StructuredIr::ShaderProperties::TextureMap& images,
                                 const StructuredIr::StructuredProgramInfo& info) {
    bool hasWriteWithoutFormat = false;
    bool hasReadWithoutFormat = false;
    bool hasImage1D = false;
    bool hasImageCubeArray = false;
    bool hasImageMultisample = false;
    bool hasImageMultisampleArray = false;
    bool hasExtendedFormats = false;

    std::unordered_set<SetBindingPair> readImages;
    // The search visits every function, so it is skipped when there are no images to look up.
    if (!images.empty()) {
        readImages = CollectReadImages(info);
    }

    for (const auto& [key, image] : images) {
        E::Dim dim = GetDim(image.Type);
        bool isArray = Common::HasFlag(image.Type, SamplerType::Array);
        bool isMultisample = Common::HasFlag(image.Type, SamplerType::Multisample);

        // Two formats are in play: the declared one, possibly Unknown, goes into the image type,
        // while the component type comes from the definition's Format. A formatless image
        // therefore still has the right component type, float or integer.
        const TextureFormat declaredFormat = image.DeclaredFormat();
        E::ImageFormat imageFormat = GetImageFormat(declaredFormat);
        Instruction* componentType = context.GetType(TextureFormatExtensions::GetComponentType(image.Format));
        // The literal 2 before the format marks an image that is accessed without a sampler, where
        // DeclareSamplers passes 1.
        Instruction* imageType =
            context.TypeImage(componentType, dim, Int(Common::HasFlag(image.Type, SamplerType::Shadow) ? 1 : 0),
                              Int(isArray ? 1 : 0), Int(isMultisample ? 1 : 0), Int(2), imageFormat);

        // Reading and writing without a format are separate capabilities, so an image that is only
        // written does not demand the read one.
        if (declaredFormat == TextureFormat::Unknown) {
            hasWriteWithoutFormat |= Common::HasFlag(image.Flags, TextureUsageFlags::ImageStore);
            hasReadWithoutFormat |= readImages.contains(key);
        }
        hasExtendedFormats |= IsExtendedStorageFormat(imageFormat);
        hasImage1D |= dim == E::Dim::Dim1D;
        hasImageCubeArray |= dim == E::Dim::Cube && isArray;
        // A multisampled array sets both flags, because SPIR-V asks for ImageMSArray in addition
        // to the capability for multisampled storage images.
        hasImageMultisample |= isMultisample;
        hasImageMultisampleArray |= isMultisample && isArray;

        Instruction* elementPointerType = context.TypePointer(E::StorageClass::UniformConstant, imageType);
        Instruction* pointerType = ResourcePointerType(context, imageType, elementPointerType, image.ArrayLength);
        Instruction* variable = context.Variable(pointerType, E::StorageClass::UniformConstant);

        ImageDeclaration declaration{imageType, elementPointerType, variable, image.ArrayLength != 1};
        declaration.Length = image.ArrayLength;
        CodeGenContext::AddUnique(context.Images, key, declaration);

        DecorateResource(context, variable, image.Name, image.Set, image.Binding);
        // Coherent makes writes visible to other invocations that access the same image, in
        // combination with the barriers of the program.
        if (Common::HasFlag(image.Flags, TextureUsageFlags::ImageCoherent)) {
            context.Decorate(variable, E::Decoration::Coherent);
        }
        context.AddGlobalVariable(variable);
    }

    if (hasWriteWithoutFormat) {
        context.AddCapability(E::Capability::StorageImageWriteWithoutFormat);
    }
    // Vulkan rejects modules that use these image kinds without declaring them.
    if (hasReadWithoutFormat) {
        context.AddCapability(E::Capability::StorageImageReadWithoutFormat);
    }
    if (hasExtendedFormats) {
        context.AddCapability(E::Capability::StorageImageExtendedFormats);
    }
    if (hasImage1D) {
        context.AddCapability(E::Capability::Image1D);
    }
    if (hasImageCubeArray) {
        context.AddCapability(E::Capability::ImageCubeArray);
    }
    if (hasImageMultisample) {
        context.AddCapability(E::Capability::StorageImageMultisample);
    }
    if (hasImageMultisampleArray) {
        context.AddCapability(E::Capability::ImageMSArray);
    }
}

// The mask drops the array, shadow and multisample flags, which DeclareImages passes to the image
// type separately. Unlike DeclareSamplers, this gives type None no special treatment, since a
// storage image must have a dimension.
E::Dim Declarations::GetDim(SamplerType type) {
    switch (type & SamplerType::Mask) {
    case SamplerType::Texture1D:
        return E::Dim::Dim1D;
    case SamplerType::TextureBuffer:
        return E::Dim::Buffer;
    case SamplerType::Texture2D:
        return E::Dim::Dim2D;
    case SamplerType::Texture3D:
        return E::Dim::Dim3D;
    case SamplerType::TextureCube:
        return E::Dim::Cube;
    default:
        throw Common::ArgumentException("Invalid sampler type " + QuotedName(ToString(type & SamplerType::Mask)));
    }
}

// The SPIR-V format has to agree with the component type that DeclareImages derives: the ui
// formats go with unsigned integers, the i formats with signed ones and the others with float.
E::ImageFormat Declarations::GetImageFormat(TextureFormat format) {
    switch (format) {
    // Unknown is a valid input and means a formatless image; DeclareImages then asks for the
    // formatless capabilities according to use.
    case TextureFormat::Unknown:
        return E::ImageFormat::Unknown;
    case TextureFormat::R8Unorm:
        return E::ImageFormat::R8;
    case TextureFormat::R8Snorm:
        return E::ImageFormat::R8Snorm;
    case TextureFormat::R8Uint:
        return E::ImageFormat::R8ui;
    case TextureFormat::R8Sint:
        return E::ImageFormat::R8i;
    case TextureFormat::R16Float:
        return E::ImageFormat::R16f;
    case TextureFormat::R16Unorm:
        return E::ImageFormat::R16;
    case TextureFormat::R16Snorm:
        return E::ImageFormat::R16Snorm;
    case TextureFormat::R16Uint:
        return E::ImageFormat::R16ui;
    case TextureFormat::R16Sint:
        return E::ImageFormat::R16i;
    case TextureFormat::R32Float:
        return E::ImageFormat::R32f;
    case TextureFormat::R32Uint:
        return E::ImageFormat::R32ui;
    case TextureFormat::R32Sint:
        return E::ImageFormat::R32i;
    case TextureFormat::R8G8Unorm:
        return E::ImageFormat::Rg8;
    case TextureFormat::R8G8Snorm:
        return E::ImageFormat::Rg8Snorm;
    case TextureFormat::R8G8Uint:
        return E::ImageFormat::Rg8ui;
    case TextureFormat::R8G8Sint:
        return E::ImageFormat::Rg8i;
    case TextureFormat::R16G16Float:
        return E::ImageFormat::Rg16f;
    case TextureFormat::R16G16Unorm:
        return E::ImageFormat::Rg16;
    case TextureFormat::R16G16Snorm:
        return E::ImageFormat::Rg16Snorm;
    case TextureFormat::R16G16Uint:
        return E::ImageFormat::Rg16ui;
    case TextureFormat::R16G16Sint:
        return E::ImageFormat::Rg16i;
    case TextureFormat::R32G32Float:
        return E::ImageFormat::Rg32f;
    case TextureFormat::R32G32Uint:
        return E::ImageFormat::Rg32ui;
    case TextureFormat::R32G32Sint:
        return E::ImageFormat::Rg32i;
    case TextureFormat::R8G8B8A8Unorm:
        return E::ImageFormat::Rgba8;
    case TextureFormat::R8G8B8A8Snorm:
        return E::ImageFormat::Rgba8Snorm;
    case TextureFormat::R8G8B8A8Uint:
        return E::ImageFormat::Rgba8ui;
    case TextureFormat::R8G8B8A8Sint:
        return E::ImageFormat::Rgba8i;
    case TextureFormat::R16G16B16A16Float:
        return E::ImageFormat::Rgba16f;
    case TextureFormat::R16G16B16A16Unorm:
        return E::ImageFormat::Rgba16;
    case TextureFormat::R16G16B16A16Snorm:
        return E::ImageFormat::Rgba16Snorm;
    case TextureFormat::R16G16B16A16Uint:
        return E::ImageFormat::Rgba16ui;
    case TextureFormat::R16G16B16A16Sint:
        return E::ImageFormat::Rgba16i;
    case TextureFormat::R32G32B32A32Float:
        return E::ImageFormat::Rgba32f;
    case TextureFormat::R32G32B32A32Uint:
        return E::ImageFormat::Rgba32ui;
    case TextureFormat::R32G32B32A32Sint:
        return E::ImageFormat::Rgba32i;
    case TextureFormat::R10G10B10A2Unorm:
        return E::ImageFormat::Rgb10A2;
    case TextureFormat::R10G10B10A2Uint:
        return E::ImageFormat::Rgb10a2ui;
    case TextureFormat::R11G11B10Float:
        return E::ImageFormat::R11fG11fB10f;
    // Throws instead of falling back to Unknown, which would turn the image into a formatless one
    // without DeclareImages noticing: it tests the declared format, not this result, when it
    // chooses the capabilities.
    default:
        throw Common::ArgumentException("Invalid texture format " + QuotedName(ToString(format)));
    }
}

} // namespace Shader::CodeGen::Spirv
