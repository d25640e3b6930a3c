#include "Graphics.Shader/CodeGen/Spirv/CodeGenContext.h"
#include "Graphics.Shader/CodeGen/Spirv/Instructions.h"

#include "Common/EnumFlags.h"
#include "Graphics.Shader/IntermediateRepresentation/TextureFlags.h"
#include "Graphics.Shader/SamplerType.h"
#include "Graphics.Shader/SamplerTypeExtensions.h"
#include "Graphics.Shader/StructuredIr/AstTextureOperation.h"
#include "Graphics.Shader/TextureFormatExtensions.h"

#include <array>
#include <cstdint>
#include <span>

namespace Shader::CodeGen::Spirv {

using IR::TextureFlags;
using Spv::Instruction;
using Spv::LiteralInteger;
using StructuredIr::AstOperation;
using StructuredIr::AstTextureOperation;
using Translation::AggregateType;
namespace E = Spv::Enums;

namespace {

constexpr std::uint32_t ScopeDevice = 1;
constexpr std::uint32_t SemanticsNone = 0;

AggregateType VectorOf(AggregateType element, std::int32_t count) {
    switch (count) {
    case 2:
        return element | AggregateType::Vector2;
    case 3:
        return element | AggregateType::Vector3;
    case 4:
        return element | AggregateType::Vector4;
    default:
        return element;
    }
}

// One running source index over a texture operation.
struct SourceReader {
    CodeGenContext& Context;
    AstTextureOperation& TexOp;
    std::int32_t Index = 0;

    Instruction* Src(AggregateType type) { return Context.Get(type, TexOp.GetSource(Index++)); }

    // count sources as one value of that element type: a scalar for one, else a vector.
    Instruction* Vector(AggregateType type, std::int32_t count) {
        if (count == 1) {
            return Src(type);
        }
        std::array<Instruction*, 4> elems{};
        for (std::int32_t i = 0; i < count; i++) {
            elems[i] = Src(type);
        }
        Instruction* vectorType = Context.GetType(VectorOf(type, count));
        return Context.CompositeConstruct(vectorType, std::span<Instruction* const>(elems.data(), count));
    }
};

std::int32_t ImageCoordinateCount(SamplerType type) {
    return SamplerTypeExtensions::get_Dimensions(type) + (Common::HasFlag(type, SamplerType::Array) ? 1 : 0);
}

// The image variable, or its element when the declaration is an array (the first source).
Instruction* GetImagePointer(CodeGenContext& context, SourceReader& reader, const ImageDeclaration& declaration) {
    Instruction* image = declaration.Image;
    if (declaration.IsIndexed) {
        Instruction* index = reader.Src(AggregateType::S32);
        image = context.AccessChain(declaration.ImagePointerType, image, index);
        Instructions::MarkNonUniform(context, image);
    }
    return image;
}

Instruction* LoadImage(CodeGenContext& context, SourceReader& reader, const ImageDeclaration& declaration) {
    Instruction* pointer = GetImagePointer(context, reader, declaration);
    Instruction* image = context.Load(declaration.ImageType, pointer);
    if (declaration.IsIndexed) {
        Instructions::MarkNonUniform(context, image);
    }
    return image;
}

Instruction* ZeroOf(CodeGenContext& context, AggregateType type) {
    switch (type) {
    case AggregateType::S32:
        return context.ConstantS32(0);
    case AggregateType::U32:
        return context.ConstantU32(0);
    default:
        return context.ConstantFP32(0.0f);
    }
}

// The texture of a query, loaded as a sampled image, and the image inside it.
struct QueriedTexture {
    Instruction* SampledImage;
    const SamplerDeclaration* Declaration;
};

QueriedTexture LoadQueriedTexture(CodeGenContext& context, AstTextureOperation& texOp, std::int32_t& srcIndex) {
    const SamplerDeclaration& declaration = CodeGenContext::Lookup(context.Samplers, texOp.GetTextureSetAndBinding());
    Instruction* sampledImage = Instructions::GenerateSampledImageLoad(context, texOp, declaration, srcIndex);
    return QueriedTexture{sampledImage, &declaration};
}

} // namespace

OperationResult Instructions::GenerateImageLoad(CodeGenContext& context, AstOperation& operation) {
    AstTextureOperation& texOp = static_cast<AstTextureOperation&>(operation);
    AggregateType componentType = TextureFormatExtensions::GetComponentType(texOp.Format());
    const ImageDeclaration& declaration = CodeGenContext::Lookup(context.Images, texOp.GetTextureSetAndBinding());

    SourceReader reader{context, texOp};
    Instruction* image = LoadImage(context, reader, declaration);
    Instruction* coordinates = reader.Vector(AggregateType::S32, ImageCoordinateCount(texOp.Type()));

    Instruction* texelType = context.GetType(componentType | AggregateType::Vector4);
    Instruction* texel = context.ImageRead(texelType, image, coordinates, E::ImageOperandsMask::MaskNone);

    AggregateType swizzledResultType = texOp.GetVectorType(componentType);
    return OperationResult(swizzledResultType, GetSwizzledResult(context, texel, swizzledResultType, texOp.Index()));
}

OperationResult Instructions::GenerateImageStore(CodeGenContext& context, AstOperation& operation) {
    AstTextureOperation& texOp = static_cast<AstTextureOperation&>(operation);
    AggregateType componentType = TextureFormatExtensions::GetComponentType(texOp.Format());
    const ImageDeclaration& declaration = CodeGenContext::Lookup(context.Images, texOp.GetTextureSetAndBinding());

    SourceReader reader{context, texOp};
    Instruction* image = LoadImage(context, reader, declaration);
    Instruction* coordinates = reader.Vector(AggregateType::S32, ImageCoordinateCount(texOp.Type()));

    std::array<Instruction*, 4> components{};
    for (Instruction*& component : components) {
        component = reader.Index < texOp.SourcesCount() ? reader.Src(componentType) : ZeroOf(context, componentType);
    }
    Instruction* texelType = context.GetType(componentType | AggregateType::Vector4);
    Instruction* texel = context.CompositeConstruct(texelType, components);
    context.ImageWrite(image, coordinates, texel, E::ImageOperandsMask::MaskNone);
    return OperationResult::Invalid();
}

OperationResult Instructions::GenerateImageAtomic(CodeGenContext& context, AstOperation& operation) {
    AstTextureOperation& texOp = static_cast<AstTextureOperation&>(operation);
    AggregateType componentType = TextureFormatExtensions::GetComponentType(texOp.Format());
    const ImageDeclaration& declaration = CodeGenContext::Lookup(context.Images, texOp.GetTextureSetAndBinding());

    Instruction* resultType = context.GetType(componentType);
    Instruction* pointerType = context.TypePointer(E::StorageClass::Image, resultType);

    SourceReader reader{context, texOp};
    Instruction* image = GetImagePointer(context, reader, declaration);
    Instruction* coordinates = reader.Vector(AggregateType::S32, ImageCoordinateCount(texOp.Type()));
    Instruction* value = reader.Src(componentType);

    Instruction* sampleIndex = context.ConstantU32(0);
    Instruction* pointer = context.ImageTexelPointer(pointerType, image, coordinates, sampleIndex);
    Instruction* scope = context.ConstantU32(ScopeDevice);
    Instruction* semantics = context.ConstantU32(SemanticsNone);
    bool isSigned = componentType == AggregateType::S32;

    Instruction* result;
    switch (texOp.Flags() & TextureFlags::AtomicMask) {
    case TextureFlags::Minimum:
        result = isSigned ? context.AtomicSMin(resultType, pointer, scope, semantics, value)
                          : context.AtomicUMin(resultType, pointer, scope, semantics, value);
        break;
    case TextureFlags::Maximum:
        result = isSigned ? context.AtomicSMax(resultType, pointer, scope, semantics, value)
                          : context.AtomicUMax(resultType, pointer, scope, semantics, value);
        break;
    case TextureFlags::Increment:
        result = context.AtomicIIncrement(resultType, pointer, scope, semantics);
        break;
    case TextureFlags::Decrement:
        result = context.AtomicIDecrement(resultType, pointer, scope, semantics);
        break;
    case TextureFlags::BitwiseAnd:
        result = context.AtomicAnd(resultType, pointer, scope, semantics, value);
        break;
    case TextureFlags::BitwiseOr:
        result = context.AtomicOr(resultType, pointer, scope, semantics, value);
        break;
    case TextureFlags::BitwiseXor:
        result = context.AtomicXor(resultType, pointer, scope, semantics, value);
        break;
    case TextureFlags::Swap:
        result = context.AtomicExchange(resultType, pointer, scope, semantics, value);
        break;
    case TextureFlags::CAS: {
        Instruction* newValue = reader.Src(componentType);
        result = context.AtomicCompareExchange(resultType, pointer, scope, semantics, semantics, newValue, value);
        break;
    }
    default:
        result = context.AtomicIAdd(resultType, pointer, scope, semantics, value);
        break;
    }
    return OperationResult(componentType, result);
}

OperationResult Instructions::GenerateLod(CodeGenContext& context, AstOperation& operation) {
    AstTextureOperation& texOp = static_cast<AstTextureOperation&>(operation);
    std::int32_t srcIndex = 0;
    QueriedTexture texture = LoadQueriedTexture(context, texOp, srcIndex);

    SourceReader reader{context, texOp, srcIndex};
    Instruction* coordinates = reader.Vector(AggregateType::FP32, SamplerTypeExtensions::get_Dimensions(texOp.Type()));

    Instruction* lodType = context.GetType(AggregateType::FP32 | AggregateType::Vector2);
    Instruction* lod = context.ImageQueryLod(lodType, texture.SampledImage, coordinates);
    // The query has two components; a component beyond them is read as zero rather than
    // extracted out of range, which would make the module invalid.
    std::int32_t component = texOp.Index();
    if (component < 0 || component > 1) {
        return OperationResult(AggregateType::FP32, context.ConstantFP32(0.0f));
    }
    Instruction* floatType = context.TypeFP32();
    return OperationResult(AggregateType::FP32,
                           context.CompositeExtract(floatType, lod, {LiteralInteger::FromInt32(component)}));
}

OperationResult Instructions::GenerateTextureQuerySamples(CodeGenContext& context, AstOperation& operation) {
    AstTextureOperation& texOp = static_cast<AstTextureOperation&>(operation);
    std::int32_t srcIndex = 0;
    QueriedTexture texture = LoadQueriedTexture(context, texOp, srcIndex);
    Instruction* image = context.Image(texture.Declaration->ImageType, texture.SampledImage);

    // Only multisampled images can be asked; any other texture holds one sample.
    SamplerType declaredType = CodeGenContext::Lookup(context.SamplersTypes, texOp.GetTextureSetAndBinding());
    if (!Common::HasFlag(declaredType, SamplerType::Multisample)) {
        return OperationResult(AggregateType::S32, context.ConstantS32(1));
    }
    Instruction* intType = context.TypeS32();
    return OperationResult(AggregateType::S32, context.ImageQuerySamples(intType, image));
}

OperationResult Instructions::GenerateTextureQuerySize(CodeGenContext& context, AstOperation& operation) {
    AstTextureOperation& texOp = static_cast<AstTextureOperation&>(operation);
    std::int32_t srcIndex = 0;
    QueriedTexture texture = LoadQueriedTexture(context, texOp, srcIndex);
    Instruction* image = context.Image(texture.Declaration->ImageType, texture.SampledImage);
    Instruction* intType = context.TypeS32();

    SamplerType declaredType = CodeGenContext::Lookup(context.SamplersTypes, texOp.GetTextureSetAndBinding());
    SamplerType kind = declaredType & SamplerType::Mask;
    bool hasLod = !Common::HasFlag(declaredType, SamplerType::Multisample) && kind != SamplerType::TextureBuffer;

    if (texOp.Index() == 3) {
        // Buffers and multisampled textures have no mip chain to count.
        if (!hasLod) {
            return OperationResult(AggregateType::S32, context.ConstantS32(1));
        }
        return OperationResult(AggregateType::S32, context.ImageQueryLevels(intType, image));
    }

    std::int32_t components =
        (kind == SamplerType::TextureCube ? 2 : SamplerTypeExtensions::get_Dimensions(declaredType)) +
        (Common::HasFlag(declaredType, SamplerType::Array) ? 1 : 0);
    Instruction* sizeType = context.GetType(VectorOf(AggregateType::S32, components));

    Instruction* size;
    if (hasLod) {
        SourceReader reader{context, texOp, srcIndex};
        Instruction* lod = reader.Src(AggregateType::S32);
        size = context.ImageQuerySizeLod(sizeType, image, lod);
    } else {
        size = context.ImageQuerySize(sizeType, image);
    }

    // A program may ask for the height or depth of a texture that has none; such an extent is 1,
    // and extracting it out of range would make the module invalid.
    std::int32_t component = texOp.Index();
    if (component < 0 || component >= components) {
        return OperationResult(AggregateType::S32, context.ConstantS32(1));
    }
    if (components > 1) {
        size = context.CompositeExtract(intType, size, {LiteralInteger::FromInt32(component)});
    }
    return OperationResult(AggregateType::S32, size);
}

} // namespace Shader::CodeGen::Spirv
