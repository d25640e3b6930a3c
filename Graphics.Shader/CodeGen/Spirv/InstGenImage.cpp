/*
 * Emits the SPIR-V for storage image loads, stores and atomics, and for texture queries of level
 * of detail, sample count, size and mip count. The generators look up the declaration by set and
 * binding, then take the operation's sources strictly in order. When PicksPerElement holds for an
 * array, an ElementSwitch emits one case per constant element and merges the results; otherwise a
 * single image or texture is loaded and used directly. Operands shared by the cases are read
 * before the switch opens, because a value defined inside one case does not dominate the others.
 */
#include "Graphics.Shader/CodeGen/Spirv/CodeGenContext.h"
#include "Graphics.Shader/CodeGen/Spirv/Instructions.h"

#include "Common/EnumFlags.h"
#include "Graphics.Shader/CodeGen/Spirv/ElementSwitch.h"
#include "Graphics.Shader/IntermediateRepresentation/TextureFlags.h"
#include "Graphics.Shader/SamplerType.h"
#include "Graphics.Shader/SamplerTypeExtensions.h"
#include "Graphics.Shader/StructuredIr/AstTextureOperation.h"
#include "Graphics.Shader/TextureFormatExtensions.h"
#include "Graphics.Shader/Translation/AggregateTypeExtensions.h"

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
using Translation::AggregateTypeExtensions;
namespace E = Spv::Enums;

namespace {

// One running source index over a texture operation.
struct SourceReader {
    CodeGenContext& Context;
    AstTextureOperation& TexOp;
    // Starts past whatever the caller has already consumed; the texture queries pass their
    // srcIndex here. It is a copy, so a reader must be built after the helpers that advance
    // srcIndex, and reading through it does not move the caller's index.
    std::int32_t Index = 0;

    // Each call consumes one source, so the order of calls is the operand layout. Two calls must
    // not sit in one argument list, where C++ leaves their evaluation order open.
    Instruction* Src(AggregateType type) { return Context.Get(type, TexOp.GetSource(Index++)); }

    // count sources as one value of that element type: a scalar for one, else a vector.
    Instruction* Vector(AggregateType type, std::int32_t count) {
        // SPIR-V vectors have at least two components, so a single coordinate has to be passed as
        // a plain scalar.
        if (count == 1) {
            return Src(type);
        }
        // Four is the widest vector SPIR-V allows without extra capabilities, so count has to lie
        // between 1 and 4.
        std::array<Instruction*, 4> elems{};
        for (std::int32_t i = 0; i < count; i++) {
            elems[i] = Src(type);
        }
        Instruction* vectorType = Context.GetType(AggregateTypeExtensions::VectorOf(type, count));
        return Context.CompositeConstruct(vectorType, std::span<Instruction* const>(elems.data(), count));
    }
};

// Number of integer coordinates a texel address takes: the dimensions, plus one for the layer of
// an arrayed image. A two-dimensional array gives 2 + 1 = 3, read as x, y and layer in one vector.
std::int32_t ImageCoordinateCount(SamplerType type) {
    return SamplerTypeExtensions::get_Dimensions(type) + (Common::HasFlag(type, SamplerType::Array) ? 1 : 0);
}

// The image variable, or its element when the declaration is an array (the first source).
Instruction* GetImagePointer(CodeGenContext& context, SourceReader& reader, const ImageDeclaration& declaration) {
    Instruction* image = declaration.Image;
    if (declaration.IsIndexed) {
        // The element index comes before the coordinates in the sources. It is consumed only for
        // an indexed declaration; for a single image the first source is already a coordinate, and
        // reading it here would shift every later operand.
        Instruction* index = reader.Src(AggregateType::S32);
        image = context.AccessChain(declaration.ImagePointerType, image, index);
        // The index may differ between invocations of one draw or dispatch, so the chosen pointer
        // is marked; without the mark a driver may assume that all of them use the same element.
        Instructions::MarkNonUniform(context, image);
    }
    return image;
}

// Reads and writes need the image value, while atomics need its pointer, hence the split from
// GetImagePointer. The loaded value is marked again for an indexed declaration, since the
// decoration on the pointer does not carry over to the result of the load.
Instruction* LoadImage(CodeGenContext& context, SourceReader& reader, const ImageDeclaration& declaration) {
    Instruction* pointer = GetImagePointer(context, reader, declaration);
    Instruction* image = context.Load(declaration.ImageType, pointer);
    if (declaration.IsIndexed) {
        Instructions::MarkNonUniform(context, image);
    }
    return image;
}

// Element `element` (a constant) of an indexed image, loaded.
Instruction* LoadImageElement(CodeGenContext& context, const ImageDeclaration& declaration, Instruction* element) {
    // The element is a constant here, so the access is uniform within its case and needs no
    // MarkNonUniform, unlike the path through LoadImage.
    Instruction* pointer = context.AccessChain(declaration.ImagePointerType, declaration.Image, element);
    return context.Load(declaration.ImageType, pointer);
}

// The atomic operation the flags name on the texel pointer; newValue is the value a
// compare-and-swap stores.
Instruction* ImageAtomic(CodeGenContext& context, const AstTextureOperation& texOp, Instruction* resultType,
                         Instruction* pointer, Instruction* scope, Instruction* semantics, bool isSigned,
                         Instruction* value, Instruction* newValue);

// Fills the texel components a store does not supply. The constant must have the same type as the
// other components, since a composite of mixed types is invalid; types other than S32 and U32 take
// the float zero.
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
    // The sampled image serves the level-of-detail query as it is. Size, level and sample queries
    // must first take the plain image out of it, for which they need the ImageType held by the
    // declaration.
    Instruction* SampledImage;
    const SamplerDeclaration* Declaration;
};

// The caller's srcIndex goes in by reference and afterwards marks the first source that belongs to
// the query itself, so this has to run before the coordinates or the level are read.
QueriedTexture LoadQueriedTexture(CodeGenContext& context, AstTextureOperation& texOp, std::int32_t& srcIndex) {
    const SamplerDeclaration& declaration = CodeGenContext::Lookup(context.Samplers, texOp.GetTextureSetAndBinding());
    Instruction* sampledImage = Instructions::GenerateSampledImageLoad(context, texOp, declaration, srcIndex);
    return QueriedTexture{sampledImage, &declaration};
}

// The size query of a texture picked per invocation: the same answers as the query of one texture,
// asked of the element in each case.
OperationResult GenerateTextureQuerySizePerElement(CodeGenContext& context, AstTextureOperation& texOp,
                                                   const SamplerDeclaration& declaration) {
    // Taken from the declaration rather than from texOp.Type(), because the queries below must
    // agree with the image type the variable was declared with.
    SamplerType declaredType = CodeGenContext::Lookup(context.SamplersTypes, texOp.GetTextureSetAndBinding());
    SamplerType kind = declaredType & SamplerType::Mask;
    // Decides between the two size instructions: the form with a level is valid only for images
    // that can have mips, and the plain form is used for multisampled and buffer textures.
    bool hasLod = !Common::HasFlag(declaredType, SamplerType::Multisample) && kind != SamplerType::TextureBuffer;
    // Number of values the size query returns. A cube reports only the width and height of a face,
    // so it counts 2 and not 3; an array adds its layer count. A cube array thus gives 2 + 1 = 3,
    // and a two-dimensional texture gives 2.
    std::int32_t components =
        (kind == SamplerType::TextureCube ? 2 : SamplerTypeExtensions::get_Dimensions(declaredType)) +
        (Common::HasFlag(declaredType, SamplerType::Array) ? 1 : 0);
    // Components 0 to 2 select an entry of the size vector, and 3 asks for the number of mip
    // levels.
    std::int32_t component = texOp.Index();
    bool levels = component == 3;
    // Questions with a fixed answer are settled before any source is read or any switch is opened.
    // For a plain two-dimensional texture, components is 2, so asking for component 2 returns the
    // constant 1.
    if ((levels && !hasLod) || (!levels && (component < 0 || component >= components))) {
        return OperationResult(AggregateType::S32, context.ConstantS32(1));
    }

    std::int32_t srcIndex = 0;
    Instruction* samplerIndex = nullptr;
    // Consumes the leading index sources and leaves srcIndex at the level, so the reader below
    // must be built after it. samplerIndex is filled in the same pass and handed to every case.
    Instruction* index = Instructions::ReadElementIndex(context, texOp, srcIndex, samplerIndex);
    SourceReader reader{context, texOp, srcIndex};
    // Read once ahead of the switch so that every case can use it. It stays null when the query
    // takes no level, and the loop tests for that to pick the instruction.
    Instruction* lod = !levels && hasLod ? reader.Src(AggregateType::S32) : nullptr;
    Instruction* intType = context.TypeS32();
    Instruction* sizeType = context.GetType(AggregateTypeExtensions::VectorOf(AggregateType::S32, components));

    ElementSwitch cases(context, index, declaration.Length);
    // The loop runs while the module is generated, not in the shader: each turn emits the body of
    // one case, and EndCase records the value that case contributes to the merge.
    while (cases.NextCase()) {
        Instruction* element =
            Instructions::LoadSampledImageElement(context, texOp, declaration, cases.Element(), samplerIndex);
        Instruction* image = context.Image(declaration.ImageType, element);
        Instruction* value;
        if (levels) {
            value = context.ImageQueryLevels(intType, image);
        } else {
            value = lod != nullptr ? context.ImageQuerySizeLod(sizeType, image, lod)
                                   : context.ImageQuerySize(sizeType, image);
            // With one component the query already returns a scalar, and extracting from a scalar
            // is invalid.
            if (components > 1) {
                value = context.CompositeExtract(intType, value, {LiteralInteger::FromInt32(component)});
            }
        }
        cases.EndCase(value);
    }
    return OperationResult(AggregateType::S32, cases.Merge(intType));
}

} // namespace

// Reads a whole texel and then narrows it to the components the operation wants. Both branches
// consume the sources in the same order, element index first if there is one and coordinates next;
// they differ in whether the index goes into an access chain or into a switch.
OperationResult Instructions::GenerateImageLoad(CodeGenContext& context, AstOperation& operation) {
    AstTextureOperation& texOp = static_cast<AstTextureOperation&>(operation);
    // The component type follows the format named by the operation, so an integer format is read
    // as S32 or U32 and is not converted to float.
    AggregateType componentType = TextureFormatExtensions::GetComponentType(texOp.Format());
    const ImageDeclaration& declaration = CodeGenContext::Lookup(context.Images, texOp.GetTextureSetAndBinding());

    SourceReader reader{context, texOp};
    Instruction* texel;
    if (Instructions::PicksPerElement(context, texOp, declaration.IsIndexed, declaration.Length)) {
        Instruction* index = reader.Src(AggregateType::S32);
        // Built before the switch so that the one vector serves all cases.
        Instruction* coordinates = reader.Vector(AggregateType::S32, ImageCoordinateCount(texOp.Type()));
        Instruction* texelType = context.GetType(componentType | AggregateType::Vector4);
        ElementSwitch cases(context, index, declaration.Length);
        while (cases.NextCase()) {
            Instruction* image = LoadImageElement(context, declaration, cases.Element());
            cases.EndCase(context.ImageRead(texelType, image, coordinates, E::ImageOperandsMask::MaskNone));
        }
        texel = cases.Merge(texelType);
    } else {
        // Takes the element index itself when the declaration is indexed, so it must run before
        // the coordinates are read.
        Instruction* image = LoadImage(context, reader, declaration);
        Instruction* coordinates = reader.Vector(AggregateType::S32, ImageCoordinateCount(texOp.Type()));
        Instruction* texelType = context.GetType(componentType | AggregateType::Vector4);
        texel = context.ImageRead(texelType, image, coordinates, E::ImageOperandsMask::MaskNone);
    }

    AggregateType swizzledResultType = texOp.GetVectorType(componentType);
    // The read gives four components whatever the format holds; Index() tells GetSwizzledResult
    // which of them end up in the result type.
    return OperationResult(swizzledResultType, GetSwizzledResult(context, texel, swizzledResultType, texOp.Index()));
}

// Writes one texel and produces no value. The sources are the optional element index, the
// coordinates and then up to four components, all consumed before the image is written so that
// both paths share the same operands.
OperationResult Instructions::GenerateImageStore(CodeGenContext& context, AstOperation& operation) {
    AstTextureOperation& texOp = static_cast<AstTextureOperation&>(operation);
    AggregateType componentType = TextureFormatExtensions::GetComponentType(texOp.Format());
    const ImageDeclaration& declaration = CodeGenContext::Lookup(context.Images, texOp.GetTextureSetAndBinding());

    SourceReader reader{context, texOp};
    const bool perElement = Instructions::PicksPerElement(context, texOp, declaration.IsIndexed, declaration.Length);
    // Exactly one of index and image is set: the switch needs the raw index, while the direct path
    // lets LoadImage consume it. Either way the reader then stands at the first coordinate.
    Instruction* index = perElement ? reader.Src(AggregateType::S32) : nullptr;
    Instruction* image = perElement ? nullptr : LoadImage(context, reader, declaration);
    Instruction* coordinates = reader.Vector(AggregateType::S32, ImageCoordinateCount(texOp.Type()));

    std::array<Instruction*, 4> components{};
    // The texel is always built with four components. If only two component sources remain, x and
    // y are read and the other two become zero, giving (x, y, 0, 0); the bound check keeps the
    // reader from running past the last source.
    for (Instruction*& component : components) {
        component = reader.Index < texOp.SourcesCount() ? reader.Src(componentType) : ZeroOf(context, componentType);
    }
    Instruction* texelType = context.GetType(componentType | AggregateType::Vector4);
    Instruction* texel = context.CompositeConstruct(texelType, components);
    if (perElement) {
        ElementSwitch cases(context, index, declaration.Length);
        while (cases.NextCase()) {
            Instruction* element = LoadImageElement(context, declaration, cases.Element());
            context.ImageWrite(element, coordinates, texel, E::ImageOperandsMask::MaskNone);
            // A write has no result, so the cases end with null and the merge is asked for no
            // value; the calls are still needed to close the blocks.
            cases.EndCase(nullptr);
        }
        cases.Merge(nullptr);
    } else {
        context.ImageWrite(image, coordinates, texel, E::ImageOperandsMask::MaskNone);
    }
    return OperationResult::Invalid();
}

// Works on a pointer to one texel instead of a loaded image, since SPIR-V atomics take a pointer.
// The sources are the optional element index, the coordinates, the value and, for
// compare-and-swap, the new value; the result is what the texel held before.
OperationResult Instructions::GenerateImageAtomic(CodeGenContext& context, AstOperation& operation) {
    AstTextureOperation& texOp = static_cast<AstTextureOperation&>(operation);
    AggregateType componentType = TextureFormatExtensions::GetComponentType(texOp.Format());
    const ImageDeclaration& declaration = CodeGenContext::Lookup(context.Images, texOp.GetTextureSetAndBinding());

    Instruction* resultType = context.GetType(componentType);
    // Texel pointers live in the Image storage class, whatever class the image variable itself
    // has.
    Instruction* pointerType = context.TypePointer(E::StorageClass::Image, resultType);

    SourceReader reader{context, texOp};
    const bool perElement = Instructions::PicksPerElement(context, texOp, declaration.IsIndexed, declaration.Length);
    Instruction* index = perElement ? reader.Src(AggregateType::S32) : nullptr;
    Instruction* image = perElement ? nullptr : GetImagePointer(context, reader, declaration);
    Instruction* coordinates = reader.Vector(AggregateType::S32, ImageCoordinateCount(texOp.Type()));
    // Read for every operation so that the layout stays fixed, although increment and decrement
    // take no operand. For compare-and-swap this is the value to compare with, and the replacement
    // follows it.
    Instruction* value = reader.Src(componentType);
    // Read here when the element is picked per invocation, so that no case reads it again.
    Instruction* newValue = nullptr;
    if (perElement && (texOp.Flags() & TextureFlags::AtomicMask) == TextureFlags::CAS) {
        newValue = reader.Src(componentType);
    }

    // The texel pointer instruction always wants a sample number, and it must be zero for an image
    // that is not multisampled.
    Instruction* sampleIndex = context.ConstantU32(0);
    // Matters only for minimum and maximum: the bits 0xFFFFFFFF are the smallest of the pair with
    // 0 when signed, and the largest when unsigned.
    bool isSigned = componentType == AggregateType::S32;

    if (perElement) {
        Instruction* scope = context.ConstantScope(E::Scope::Device);
        Instruction* semantics = context.ConstantSemantics(E::MemorySemanticsMask::MaskNone);
        ElementSwitch cases(context, index, declaration.Length);
        while (cases.NextCase()) {
            // The pointer to the element is passed on without a load, because the texel pointer is
            // formed from the image variable's address.
            Instruction* element =
                context.AccessChain(declaration.ImagePointerType, declaration.Image, cases.Element());
            Instruction* pointer = context.ImageTexelPointer(pointerType, element, coordinates, sampleIndex);
            cases.EndCase(
                ImageAtomic(context, texOp, resultType, pointer, scope, semantics, isSigned, value, newValue));
        }
        return OperationResult(componentType, cases.Merge(resultType));
    }
    Instruction* pointer = context.ImageTexelPointer(pointerType, image, coordinates, sampleIndex);
    Instruction* scope = context.ConstantScope(E::Scope::Device);
    Instruction* semantics = context.ConstantSemantics(E::MemorySemanticsMask::MaskNone);
    if ((texOp.Flags() & TextureFlags::AtomicMask) == TextureFlags::CAS) {
        // Must come after the read of value, as it is the next source. For other operations it
        // stays null and ImageAtomic does not touch it.
        newValue = reader.Src(componentType);
    }
    Instruction* result = ImageAtomic(context, texOp, resultType, pointer, scope, semantics, isSigned, value, newValue);
    return OperationResult(componentType, result);
}

namespace {

// Emits a single atomic, so the per-element path can call it once in each case. The scope and
// semantics constants are made by the caller and shared between the cases.
Instruction* ImageAtomic(CodeGenContext& context, const AstTextureOperation& texOp, Instruction* resultType,
                         Instruction* pointer, Instruction* scope, Instruction* semantics, bool isSigned,
                         Instruction* value, Instruction* newValue) {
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
    case TextureFlags::CAS:
        // SPIR-V puts the new value before the comparator, the reverse of the source order. With
        // sources 5 and 9, a texel holding 5 becomes 9 and any other content is left alone;
        // semantics is passed twice, for the equal and the unequal outcome.
        result = context.AtomicCompareExchange(resultType, pointer, scope, semantics, semantics, newValue, value);
        break;
    // Addition takes the default, so flag values without a case of their own also end up here.
    default:
        result = context.AtomicIAdd(resultType, pointer, scope, semantics, value);
        break;
    }
    return result;
}

} // namespace

// Asks which level of detail the implicit derivatives would select at the given coordinates. The
// instruction takes the sampled image itself, so the sampler's settings count too, and no plain
// image is extracted.
OperationResult Instructions::GenerateLod(CodeGenContext& context, AstOperation& operation) {
    AstTextureOperation& texOp = static_cast<AstTextureOperation&>(operation);
    std::int32_t srcIndex = 0;
    const SamplerDeclaration& declaration = CodeGenContext::Lookup(context.Samplers, texOp.GetTextureSetAndBinding());
    if (PicksPerElement(context, texOp, declaration.IsIndexed, declaration.Length)) {
        Instruction* samplerIndex = nullptr;
        Instruction* index = ReadElementIndex(context, texOp, srcIndex, samplerIndex);
        SourceReader reader{context, texOp, srcIndex};
        // Only the dimensions are read, without the layer of an array: the level does not depend
        // on the layer, and the instruction takes no coordinate for it.
        Instruction* coordinates =
            reader.Vector(AggregateType::FP32, SamplerTypeExtensions::get_Dimensions(texOp.Type()));
        std::int32_t component = texOp.Index();
        // Checked while no switch is open yet, so returning here leaves no unfinished block
        // behind.
        if (component < 0 || component > 1) {
            return OperationResult(AggregateType::FP32, context.ConstantFP32(0.0f));
        }
        Instruction* floatType = context.TypeFP32();
        Instruction* lodType = context.GetType(AggregateType::FP32 | AggregateType::Vector2);
        ElementSwitch cases(context, index, declaration.Length);
        while (cases.NextCase()) {
            Instruction* element = LoadSampledImageElement(context, texOp, declaration, cases.Element(), samplerIndex);
            Instruction* lod = context.ImageQueryLod(lodType, element, coordinates);
            cases.EndCase(context.CompositeExtract(floatType, lod, {LiteralInteger::FromInt32(component)}));
        }
        return OperationResult(AggregateType::FP32, cases.Merge(floatType));
    }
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

// Returns the number of samples per texel. The per-element branch decides from the declared type
// before it reads an index, since every element of the array shares that type and a single-sampled
// one needs no switch.
OperationResult Instructions::GenerateTextureQuerySamples(CodeGenContext& context, AstOperation& operation) {
    AstTextureOperation& texOp = static_cast<AstTextureOperation&>(operation);
    std::int32_t srcIndex = 0;
    const SamplerDeclaration& declaration = CodeGenContext::Lookup(context.Samplers, texOp.GetTextureSetAndBinding());
    if (PicksPerElement(context, texOp, declaration.IsIndexed, declaration.Length)) {
        SamplerType declaredType = CodeGenContext::Lookup(context.SamplersTypes, texOp.GetTextureSetAndBinding());
        if (!Common::HasFlag(declaredType, SamplerType::Multisample)) {
            return OperationResult(AggregateType::S32, context.ConstantS32(1));
        }
        Instruction* samplerIndex = nullptr;
        Instruction* index = ReadElementIndex(context, texOp, srcIndex, samplerIndex);
        Instruction* intType = context.TypeS32();
        ElementSwitch cases(context, index, declaration.Length);
        while (cases.NextCase()) {
            Instruction* element = LoadSampledImageElement(context, texOp, declaration, cases.Element(), samplerIndex);
            Instruction* image = context.Image(declaration.ImageType, element);
            cases.EndCase(context.ImageQuerySamples(intType, image));
        }
        return OperationResult(AggregateType::S32, cases.Merge(intType));
    }
    QueriedTexture texture = LoadQueriedTexture(context, texOp, srcIndex);
    // Sample queries work on an image, not on the image and sampler pair, so the image is taken
    // out first.
    Instruction* image = context.Image(texture.Declaration->ImageType, texture.SampledImage);

    // Only multisampled images can be asked; any other texture holds one sample.
    SamplerType declaredType = CodeGenContext::Lookup(context.SamplersTypes, texOp.GetTextureSetAndBinding());
    if (!Common::HasFlag(declaredType, SamplerType::Multisample)) {
        return OperationResult(AggregateType::S32, context.ConstantS32(1));
    }
    Instruction* intType = context.TypeS32();
    return OperationResult(AggregateType::S32, context.ImageQuerySamples(intType, image));
}

// Answers one integer per operation, chosen by Index(): an extent or layer count for 0 to 2, the
// mip count for 3. A shader that wants width and height therefore runs two operations.
OperationResult Instructions::GenerateTextureQuerySize(CodeGenContext& context, AstOperation& operation) {
    AstTextureOperation& texOp = static_cast<AstTextureOperation&>(operation);
    std::int32_t srcIndex = 0;
    const SamplerDeclaration& declaration = CodeGenContext::Lookup(context.Samplers, texOp.GetTextureSetAndBinding());
    if (PicksPerElement(context, texOp, declaration.IsIndexed, declaration.Length)) {
        return GenerateTextureQuerySizePerElement(context, texOp, declaration);
    }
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

    // Counts what the size instruction returns, and the result type must have exactly that many
    // components. A cube counts 2 because its faces are flat, and an array adds one for the
    // layers.
    std::int32_t components =
        (kind == SamplerType::TextureCube ? 2 : SamplerTypeExtensions::get_Dimensions(declaredType)) +
        (Common::HasFlag(declaredType, SamplerType::Array) ? 1 : 0);
    Instruction* sizeType = context.GetType(AggregateTypeExtensions::VectorOf(AggregateType::S32, components));

    Instruction* size;
    if (hasLod) {
        SourceReader reader{context, texOp, srcIndex};
        // The level follows the index sources consumed by the load above. For a texture without
        // mips the source is left unread, as the plain size query has no operand for it.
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
