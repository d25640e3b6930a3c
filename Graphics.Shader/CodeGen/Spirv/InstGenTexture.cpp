/*
 * Emits the SPIR-V for a texture sample, gather or texel fetch. GenerateTextureSample drives the
 * work: flags and type become a SampleForm, the texture and sampler indices are taken from the
 * front of the source list, and a TextureOperandLayout starting after them locates the remaining
 * sources. The index reads advance srcIndex, so they must come before the layout is computed.
 * Reading the values and folding run-time offsets can both change the form, so the image operands
 * are collected after them. Where an array element has to be picked per invocation, loading and
 * sampling are repeated in each case of an ElementSwitch, while the other values are computed once
 * before it.
 */
#include "Graphics.Shader/CodeGen/Spirv/CodeGenContext.h"
#include "Graphics.Shader/CodeGen/Spirv/Instructions.h"

#include "Common/EnumFlags.h"
#include "Common/Exception.h"
#include "Graphics.Shader/CodeGen/Spirv/ElementSwitch.h"
#include "Graphics.Shader/IntermediateRepresentation/TextureFlags.h"
#include "Graphics.Shader/IntermediateRepresentation/TextureOperandLayout.h"
#include "Graphics.Shader/SamplerType.h"
#include "Graphics.Shader/SamplerTypeExtensions.h"
#include "Graphics.Shader/ShaderStage.h"
#include "Graphics.Shader/StructuredIr/AstTextureOperation.h"
#include "Graphics.Shader/SupportBuffer.h"
#include "Graphics.Shader/Translation/AggregateTypeExtensions.h"
#include "Graphics.Shader/Translation/HostCapabilities.h"
#include "Graphics.Shader/Translation/ShaderDefinitions.h"

#include <array>
#include <bit>
#include <cstdint>
#include <span>

namespace Shader::CodeGen::Spirv {

using IR::TextureFlags;
using IR::TextureOperandLayout;
using Spv::Instruction;
using Spv::IOperand;
using Spv::LiteralInteger;
using StructuredIr::AstOperation;
using StructuredIr::AstTextureOperation;
using Translation::AggregateType;
using Translation::AggregateTypeExtensions;
namespace E = Spv::Enums;

namespace {

// Blocker search taps of the soft-shadow filter, (x, y) pairs on a unit square and cross.
constexpr std::array<float, 16> PcssBlockerSearchOffsets = {
    -0.7f, -0.7f, 0.7f, -0.7f, -0.7f, 0.7f, 0.7f, 0.7f, 0.0f, -1.0f, 0.0f, 1.0f, -1.0f, 0.0f, 1.0f, 0.0f,
};

// Filter taps of the soft-shadow filter: a Poisson disc.
constexpr std::array<float, 16> PcssPoissonOffsets = {
    -0.942f,  -0.3991f, 0.9456f,  -0.7689f, -0.0942f, -0.9294f, 0.345f,  0.2939f,
    -0.9159f, 0.4577f,  -0.8154f, -0.8791f, -0.3828f, 0.2768f,  0.9748f, 0.7565f,
};

// The nearest 32-bit float to 1/65535: arrayed shadow references are snapped to 16-bit depth.
constexpr float InverseDepth16 = 1.5259022e-05f;

// These equal the SPIR-V image operand bits, because ImageOperands casts the collected mask
// straight to ImageOperandsMask.
constexpr std::uint32_t OperandBias = 0x1;
constexpr std::uint32_t OperandLod = 0x2;
constexpr std::uint32_t OperandGrad = 0x4;
constexpr std::uint32_t OperandConstOffset = 0x8;
constexpr std::uint32_t OperandOffset = 0x10;
constexpr std::uint32_t OperandConstOffsets = 0x20;
constexpr std::uint32_t OperandSample = 0x40;

// Looks at the opcode alone, so a specialization constant or a value computed from constants
// counts as not constant.
bool IsConstant(const Instruction* value) {
    E::Op op = value->Opcode();
    return op == E::Op::OpConstant || op == E::Op::OpConstantComposite || op == E::Op::OpConstantNull ||
           op == E::Op::OpConstantTrue || op == E::Op::OpConstantFalse;
}

// The image operands of one sample, in the order of their mask bits.
class ImageOperands {
public:
    // Operands are stored in call order, while SPIR-V expects them from the lowest mask bit to the
    // highest. Callers must therefore add them in ascending bit order, and each bit once.
    void Add(std::uint32_t bit, Instruction* value) {
        mask_ |= bit;
        operands_[count_++] = IOperand(value);
    }
    // For a bit that carries two operands: the gradient takes the x derivative first, then the y
    // derivative.
    void Add(std::uint32_t bit, Instruction* first, Instruction* second) {
        mask_ |= bit;
        operands_[count_++] = IOperand(first);
        operands_[count_++] = IOperand(second);
    }

    std::uint32_t MaskBits() const { return mask_; }
    E::ImageOperandsMask Mask() const { return static_cast<E::ImageOperandsMask>(mask_); }
    // The span points into this object, which must outlive the use of it.
    std::span<const IOperand> Operands() const { return {operands_.data(), count_}; }

private:
    std::uint32_t mask_ = 0;
    // Bias, level, two gradients, one form of offset and a sample number come to six, so eight
    // entries are enough. Add does not check the bound, so a new kind of operand has to fit in it.
    std::array<IOperand, 8> operands_{};
    std::size_t count_ = 0;
};

// An OpSampledImage may only be used in the block that defines it; code that branches makes a new
// one from the same image and sampler where it samples.
Instruction* SampledImageForBlock(CodeGenContext& context, Instruction* sampledImage) {
    // Anything else, such as a loaded combined image and sampler, is not bound to its block and
    // can be used as it is.
    if (sampledImage->Opcode() != E::Op::OpSampledImage) {
        return sampledImage;
    }
    // The operands of OpSampledImage are the image and then the sampler; both can be used again in
    // later blocks, unlike their combination.
    std::span<const IOperand> operands = sampledImage->Operands().AsSpan();
    return context.SampledImage(sampledImage->ResultType(), operands[0].AsInstruction(), operands[1].AsInstruction());
}

} // namespace

// Does nothing on hosts without descriptor indexing, so callers can mark values unconditionally.
// The extension and its capabilities are declared with the first marked value, and the flag in the
// context keeps later calls from declaring them again.
void Instructions::MarkNonUniform(CodeGenContext& context, Instruction* value) {
    if (!context.HostCapabilities().HasDescriptorIndexing) {
        return;
    }
    if (!context.HasDescriptorIndexingEnabled) {
        context.AddExtension("SPV_EXT_descriptor_indexing");
        context.AddCapability(E::Capability::ShaderNonUniform);
        context.AddCapability(E::Capability::SampledImageArrayNonUniformIndexing);
        context.AddCapability(E::Capability::StorageImageArrayNonUniformIndexing);
        context.HasDescriptorIndexingEnabled = true;
    }
    context.Decorate(value, E::Decoration::NonUniform);
}

// Tells whether the element must be chosen by a switch. An array of 8 with the NonUniformIndex
// flag needs one on a host without descriptor indexing; with it, GenerateSampledImageLoad indexes
// the array directly and marks the access. One element leaves nothing to choose, so length 1 is
// false.
bool Instructions::PicksPerElement(CodeGenContext& context, const AstTextureOperation& texOp, bool isIndexed,
                                   std::int32_t length) {
    return isIndexed && length > 1 && Common::HasFlag(texOp.Flags(), TextureFlags::NonUniformIndex) &&
           !context.HostCapabilities().HasDescriptorIndexing;
}

// Takes the indices in the order GenerateSampledImageLoad does, texture first and then sampler, so
// srcIndex ends at the same place on either path. With both indexed it goes from 0 to 2. The
// texture index is read without a test, so the texture must be an indexed one.
Instruction* Instructions::ReadElementIndex(CodeGenContext& context, AstTextureOperation& texOp, std::int32_t& srcIndex,
                                            Instruction*& samplerIndex) {
    Instruction* index = context.Get(AggregateType::S32, texOp.GetSource(srcIndex++));
    // Stays null for a combined texture or a sampler that is not an array; LoadSampledImageElement
    // then uses the sampler variable directly.
    samplerIndex = nullptr;
    if (texOp.SamplerBinding() >= 0 &&
        CodeGenContext::Lookup(context.Samplers, texOp.GetSamplerSetAndBinding()).IsIndexed) {
        samplerIndex = context.Get(AggregateType::S32, texOp.GetSource(srcIndex++));
    }
    return index;
}

// Called inside each case of the element switch, so that the OpSampledImage it may create lies in
// the same block as the sample that consumes it.
Instruction* Instructions::LoadSampledImageElement(CodeGenContext& context, AstTextureOperation& texOp,
                                                   const SamplerDeclaration& declaration, Instruction* element,
                                                   Instruction* samplerIndex) {
    Instruction* image = context.AccessChain(declaration.ImagePointerType, declaration.Image, element);
    // A negative sampler binding means that image and sampler are one combined object, which loads
    // directly as a sampled image.
    if (texOp.SamplerBinding() < 0) {
        return context.Load(declaration.SampledImageType, image);
    }
    Instruction* loadedImage = context.Load(declaration.ImageType, image);
    const SamplerDeclaration& samplerDeclaration =
        CodeGenContext::Lookup(context.Samplers, texOp.GetSamplerSetAndBinding());
    // A sampler's declaration uses the same fields as a texture's: Image holds the sampler
    // variable and ImageType its type.
    Instruction* sampler = samplerDeclaration.Image;
    if (samplerIndex != nullptr) {
        sampler = context.AccessChain(samplerDeclaration.ImagePointerType, sampler, samplerIndex);
    }
    Instruction* loadedSampler = context.Load(samplerDeclaration.ImageType, sampler);
    return context.SampledImage(declaration.SampledImageType, loadedImage, loadedSampler);
}

// Loads the texture, and the sampler if it is separate, as one sampled image. It consumes no
// source, one or two, depending on which of the two are arrays, and leaves srcIndex at the first
// source after the indices.
Instruction* Instructions::GenerateSampledImageLoad(CodeGenContext& context, AstTextureOperation& texOp,
                                                    const SamplerDeclaration& declaration, std::int32_t& srcIndex) {
    Instruction* image = declaration.Image;
    if (declaration.IsIndexed) {
        Instruction* index = context.Get(AggregateType::S32, texOp.GetSource(srcIndex++));
        image = context.AccessChain(declaration.ImagePointerType, image, index);
        // NonUniform does not carry over from a pointer to what is loaded through it, so the
        // pointer, the loaded object and the combined sampled image are each marked. This happens
        // for every indexed access, whether or not the operation has the NonUniformIndex flag.
        MarkNonUniform(context, image);
    }

    if (texOp.SamplerBinding() < 0) {
        Instruction* sampledImage = context.Load(declaration.SampledImageType, image);
        if (declaration.IsIndexed) {
            MarkNonUniform(context, sampledImage);
        }
        return sampledImage;
    }

    Instruction* loadedImage = context.Load(declaration.ImageType, image);
    if (declaration.IsIndexed) {
        MarkNonUniform(context, loadedImage);
    }

    const SamplerDeclaration& samplerDeclaration =
        CodeGenContext::Lookup(context.Samplers, texOp.GetSamplerSetAndBinding());
    Instruction* sampler = samplerDeclaration.Image;
    if (samplerDeclaration.IsIndexed) {
        Instruction* index = context.Get(AggregateType::S32, texOp.GetSource(srcIndex++));
        sampler = context.AccessChain(samplerDeclaration.ImagePointerType, sampler, index);
        MarkNonUniform(context, sampler);
    }
    Instruction* loadedSampler = context.Load(samplerDeclaration.ImageType, sampler);
    if (samplerDeclaration.IsIndexed) {
        MarkNonUniform(context, loadedSampler);
    }

    Instruction* sampledImage = context.SampledImage(declaration.SampledImageType, loadedImage, loadedSampler);
    // One varying index is enough to make the combination vary, so either array leads to the mark.
    if (declaration.IsIndexed || samplerDeclaration.IsIndexed) {
        MarkNonUniform(context, sampledImage);
    }
    return sampledImage;
}

// Narrows a four-component result to the components in the mask. A vector result type must have as
// many elements as the mask has bits set, since the shuffle yields one component per bit. Mask
// 0b1010, for example, picks components 1 and 3, y and w, and needs a two-element type.
Instruction* Instructions::GetSwizzledResult(CodeGenContext& context, Instruction* value,
                                             AggregateType swizzledResultType, std::int32_t mask) {
    std::uint32_t bits = static_cast<std::uint32_t>(mask) & 0xFu;
    Instruction* resultType = context.GetType(swizzledResultType, 1);

    if ((swizzledResultType & AggregateType::ElementCountMask) != AggregateType::Invalid) {
        std::array<LiteralInteger, 4> components{};
        std::size_t count = 0;
        for (std::int32_t component = 0; component < 4; component++) {
            if ((bits & (1u << component)) != 0) {
                components[count++] = LiteralInteger::FromInt32(component);
            }
        }
        // OpVectorShuffle takes two vectors; passing the same one twice is enough, as indices 0 to
        // 3 all select from the first.
        return context.VectorShuffle(resultType, value, value,
                                     std::span<const LiteralInteger>(components.data(), count));
    }

    // An empty mask is not expected; reading x keeps the module valid.
    std::int32_t component = bits != 0 ? std::countr_zero(bits) : 0;
    // The lowest set bit gives the component: mask 0b0100 has two trailing zeros and extracts
    // component 2, z.
    return context.CompositeExtract(resultType, value, {LiteralInteger::FromInt32(component)});
}

namespace {

// What kind of sample an operation asks for, from its flags and type. The level flag may still be
// set on the way, when a sample outside fragment programs takes an explicit level instead.
struct SampleForm {
    explicit SampleForm(const AstTextureOperation& texOp) {
        const TextureFlags flags = texOp.Flags();
        IsGather = Common::HasFlag(flags, TextureFlags::Gather);
        HasDerivatives = Common::HasFlag(flags, TextureFlags::Derivatives);
        IntCoords = Common::HasFlag(flags, TextureFlags::IntCoords);
        HasLodLevel = Common::HasFlag(flags, TextureFlags::LodLevel);
        HasOffset = Common::HasFlag(flags, TextureFlags::Offset);
        HasOffsets = Common::HasFlag(flags, TextureFlags::Offsets);
        const SamplerType type = texOp.Type();
        IsArray = Common::HasFlag(type, SamplerType::Array);
        IsMultisample = Common::HasFlag(type, SamplerType::Multisample);
        IsShadow = Common::HasFlag(type, SamplerType::Shadow);
        Dimensions = SamplerTypeExtensions::get_Dimensions(type);
        // A 2D array has two dimensions and three coordinates. Offsets and derivatives go by
        // Dimensions, since the layer has neither.
        CoordinateCount = Dimensions + (IsArray ? 1 : 0);
        // Also the type of an explicit level: a fetch takes an integer level, a filtered sample a
        // float.
        CoordType = IntCoords ? AggregateType::S32 : AggregateType::FP32;
    }

    bool IsGather;
    bool HasDerivatives;
    bool IntCoords;
    bool HasLodLevel;
    bool HasOffset;
    bool HasOffsets;
    bool IsArray;
    bool IsMultisample;
    bool IsShadow;
    std::int32_t Dimensions;
    // The coordinates with the array layer.
    std::int32_t CoordinateCount;
    AggregateType CoordType;
};

// The values a sample takes, read out of the operation's sources in their order.
struct SampleValues {
    // A pointer left null means that the operation does not have that value.
    Instruction* Coordinates = nullptr;
    Instruction* DepthReference = nullptr;
    Instruction* Dx = nullptr;
    Instruction* Dy = nullptr;
    Instruction* Sample = nullptr;
    // Besides a level from the sources, this can hold the former bias or a constant 0 when
    // ReadSampleValues makes the level explicit.
    Instruction* Lod = nullptr;
    Instruction* Offset = nullptr;
    // Cleared as soon as one component is not a constant; it selects between the ConstOffset and
    // Offset operands.
    bool OffsetIsConstant = true;
    // One offset for each of the four texels that a gather returns.
    std::array<Instruction*, 4> Offsets{};
    bool OffsetsAreConstant = true;
    Instruction* Bias = nullptr;
    Instruction* Component = nullptr;
};

Instruction* SourceAt(CodeGenContext& context, AstTextureOperation& texOp, std::int32_t position, AggregateType type) {
    return context.Get(type, texOp.GetSource(position));
}

// count sources from first on as one value: a scalar for one, else a vector.
Instruction* ReadVector(CodeGenContext& context, AstTextureOperation& texOp, std::int32_t first, std::int32_t count,
                        AggregateType type) {
    // SPIR-V has no vectors of one component, so a single value stays a scalar.
    if (count == 1) {
        return SourceAt(context, texOp, first, type);
    }
    std::array<Instruction*, 4> elems{};
    for (std::int32_t i = 0; i < count; i++) {
        elems[i] = SourceAt(context, texOp, first + i, type);
    }
    Instruction* vectorType = context.GetType(AggregateTypeExtensions::VectorOf(type, count));
    return context.CompositeConstruct(vectorType, std::span<Instruction* const>(elems.data(), count));
}

// The coordinates with the array layer last, which is an integer converted when the others are
// floats. A NaN coordinate samples at 0.
Instruction* ReadCoordinates(CodeGenContext& context, AstTextureOperation& texOp, const TextureOperandLayout& layout,
                             const SampleForm& form) {
    const std::int32_t count = form.CoordinateCount;
    Instruction* coordinates;
    if (count == 1) {
        coordinates = SourceAt(context, texOp, layout.Coordinate(0), form.CoordType);
    } else {
        std::array<Instruction*, 4> elems{};
        for (std::int32_t i = 0; i < count; i++) {
            // With a 2D array, count is 3: positions 0 and 1 are the coordinates and position 2 is
            // the layer. The layer has its own place in the sources, so it is not read through
            // layout.Coordinate.
            if (form.IsArray && i == count - 1) {
                Instruction* layer = SourceAt(context, texOp, layout.ArrayIndex, AggregateType::S32);
                if (!form.IntCoords) {
                    Instruction* floatType = context.TypeFP32();
                    layer = context.ConvertSToF(floatType, layer);
                }
                elems[i] = layer;
            } else {
                elems[i] = SourceAt(context, texOp, layout.Coordinate(i), form.CoordType);
            }
        }
        Instruction* vectorType = context.GetType(AggregateTypeExtensions::VectorOf(form.CoordType, count));
        coordinates = context.CompositeConstruct(vectorType, std::span<Instruction* const>(elems.data(), count));
    }
    // Integers have no NaN, so the replacement below is needed only for float coordinates.
    if (form.IntCoords) {
        return coordinates;
    }

    AggregateType boolType = AggregateTypeExtensions::VectorOf(AggregateType::Bool, count);
    Instruction* boolTypeInst = context.GetType(boolType);
    // The test gives one bool per component and the select works component by component, so (NaN,
    // 0.5) becomes (0, 0.5) and the valid coordinate is kept.
    Instruction* isNan = context.IsNan(boolTypeInst, coordinates);
    Instruction* zero = context.ConstantFP32(0.0f);
    // Select needs both values in the type of its result, so the zero is widened to a vector as
    // long as the coordinates.
    if (count > 1) {
        std::array<Instruction*, 4> zeros{zero, zero, zero, zero};
        Instruction* vectorType = context.GetType(AggregateTypeExtensions::VectorOf(AggregateType::FP32, count));
        zero = context.ConstantComposite(vectorType, std::span<Instruction* const>(zeros.data(), count));
    }
    Instruction* vectorType = context.GetType(AggregateTypeExtensions::VectorOf(AggregateType::FP32, count));
    return context.Select(vectorType, isNan, zero, coordinates);
}

// The reference of a depth comparison; an arrayed one is snapped to 16-bit depth first.
Instruction* ReadDepthReference(CodeGenContext& context, AstTextureOperation& texOp, const TextureOperandLayout& layout,
                                bool isArray) {
    Instruction* dRef = SourceAt(context, texOp, layout.DepthReference, AggregateType::FP32);
    if (!isArray) {
        return dRef;
    }
    Instruction* floatType = context.TypeFP32();
    Instruction* zero = context.ConstantFP32(0.0f);
    Instruction* one = context.ConstantFP32(1.0f);
    // Clamping first keeps the scaled value within 0 to 65535, the range of a 16-bit depth.
    dRef = context.GlslFClamp(floatType, dRef, zero, one);
    Instruction* scale = context.ConstantFP32(65535.0f);
    dRef = context.FMul(floatType, dRef, scale);
    Instruction* half = context.ConstantFP32(0.5f);
    // Adding a half before the floor rounds to the nearest step. A reference of 0.5 scales to
    // 32767.5, becomes 32768 and returns as about 0.500008.
    dRef = context.FAdd(floatType, dRef, half);
    dRef = context.GlslFloor(floatType, dRef);
    Instruction* inverse = context.ConstantFP32(InverseDepth16);
    return context.FMul(floatType, dRef, inverse);
}

// Offsets are constants in the programs the IR produces; one computed from a register is built at
// run time and reported through the flag, since only the Offset operand takes it.
Instruction* ReadOffsetVector(CodeGenContext& context, AstTextureOperation& texOp, std::int32_t first,
                              std::int32_t count, bool& isConstant) {
    if (count == 1) {
        Instruction* offset = SourceAt(context, texOp, first, AggregateType::S32);
        isConstant = IsConstant(offset);
        return offset;
    }
    std::array<Instruction*, 4> elems{};
    isConstant = true;
    for (std::int32_t i = 0; i < count; i++) {
        elems[i] = SourceAt(context, texOp, first + i, AggregateType::S32);
        // A single computed component makes the whole vector a run-time one, because
        // OpConstantComposite accepts only constant constituents. An offset with a constant x and
        // a register y is thus built by CompositeConstruct and reported as not constant.
        isConstant &= IsConstant(elems[i]);
    }
    Instruction* vectorType = context.GetType(AggregateTypeExtensions::VectorOf(AggregateType::S32, count));
    std::span<Instruction* const> constituents(elems.data(), count);
    return isConstant ? context.ConstantComposite(vectorType, constituents)
                      : context.CompositeConstruct(vectorType, constituents);
}

// Reads the sources that the form calls for and leaves the other values unset. The form is passed
// by reference because an explicit level may be added to it here, which later decides both the
// image operands and the sampling instruction.
SampleValues ReadSampleValues(CodeGenContext& context, AstTextureOperation& texOp, const TextureOperandLayout& layout,
                              SampleForm& form) {
    SampleValues values;
    values.Coordinates = ReadCoordinates(context, texOp, layout, form);
    if (form.IsShadow) {
        values.DepthReference = ReadDepthReference(context, texOp, layout, form.IsArray);
    }
    if (form.HasDerivatives) {
        // Derivatives cover the dimensions without the array layer, so a 2D array has two
        // components in each.
        values.Dx = ReadVector(context, texOp, layout.DerivativeX(0), form.Dimensions, AggregateType::FP32);
        values.Dy = ReadVector(context, texOp, layout.DerivativeY(0), form.Dimensions, AggregateType::FP32);
    }

    // The level and the sample number share one place in the sources. On a multisample texture it
    // is the sample number, so no level is read even if the level flag is set, and AddBaseOperands
    // leaves the level out in the same case.
    if (form.IsMultisample) {
        values.Sample = SourceAt(context, texOp, layout.LevelOrSample, AggregateType::S32);
    } else if (form.HasLodLevel) {
        values.Lod = SourceAt(context, texOp, layout.LevelOrSample, form.CoordType);
    }

    if (form.HasOffset) {
        values.Offset = ReadOffsetVector(context, texOp, layout.Offset(0, 0), form.Dimensions, values.OffsetIsConstant);
    } else if (form.HasOffsets) {
        for (std::int32_t texel = 0; texel < 4; texel++) {
            bool isConstant = true;
            values.Offsets[static_cast<std::size_t>(texel)] =
                ReadOffsetVector(context, texOp, layout.Offset(texel, 0), form.Dimensions, isConstant);
            // One offset computed at run time is enough to turn the whole set into run-time
            // offsets, which makes Gather emit four instructions.
            values.OffsetsAreConstant &= isConstant;
        }
    }

    if (TextureOperandLayout::Has(layout.LodBias)) {
        values.Bias = SourceAt(context, texOp, layout.LodBias, AggregateType::FP32);
    }

    // Implicit levels of detail need derivatives, which only fragment shaders have.
    if (!form.IsGather && !form.IntCoords && !form.HasLodLevel && !form.IsMultisample && !form.HasDerivatives &&
        context.Definitions().Stage() != ShaderStage::Fragment) {
        // The level of detail counts as 0 without derivatives, so a bias of 1.5 becomes level 1.5.
        // The bias is then cleared because the Bias operand is valid only with implicit-level
        // instructions.
        values.Lod = values.Bias != nullptr ? values.Bias : context.ConstantFP32(0.0f);
        values.Bias = nullptr;
        // Makes AddBaseOperands emit the level and SampleImage choose an explicit-level
        // instruction. An arrayed 2D depth comparison with no other operand also goes to the
        // soft-shadow filter because of it.
        form.HasLodLevel = true;
    }

    if (TextureOperandLayout::Has(layout.GatherComponent)) {
        values.Component = SourceAt(context, texOp, layout.GatherComponent, AggregateType::S32);
    }
    return values;
}

// Everything but the offsets; those are added by the caller of this, as several gathers may be
// needed for offsets that are not constant.
void AddBaseOperands(ImageOperands& operands, const SampleForm& form, const SampleValues& values) {
    if (values.Bias != nullptr) {
        operands.Add(OperandBias, values.Bias);
    }
    if (form.HasLodLevel && !form.IsMultisample) {
        operands.Add(OperandLod, values.Lod);
    }
    if (form.HasDerivatives) {
        operands.Add(OperandGrad, values.Dx, values.Dy);
    }
}

// Vulkan takes offsets computed at run time only on gathers. A fetch adds them to its texel
// coordinates, which is what the offset means there; other samples cannot honour them.
void FoldRuntimeOffsets(CodeGenContext& context, SampleForm& form, SampleValues& values) {
    if (form.HasOffset && !values.OffsetIsConstant && !form.IsGather) {
        if (!form.IntCoords) {
            throw Common::NotImplementedException("Texture offsets that are not constant are only supported by "
                                                  "gathers and fetches.");
        }
        Instruction* coordVectorType =
            context.GetType(AggregateTypeExtensions::VectorOf(AggregateType::S32, form.CoordinateCount));
        Instruction* offset = values.Offset;
        // The offset has no part for the layer, so a zero is appended to leave the layer
        // unchanged. A fetch from a 2D array at (10, 20, 3) with offset (1, -1) reads (11, 19, 3).
        if (form.CoordinateCount > form.Dimensions) {
            Instruction* zero = context.ConstantS32(0);
            offset = context.CompositeConstruct(coordVectorType, {offset, zero});
        }
        values.Coordinates = context.IAdd(coordVectorType, values.Coordinates, offset);
        // The offset is now part of the coordinates; with the flag still set it would be added
        // again as an image operand.
        form.HasOffset = false;
    }
    if (form.HasOffsets && !values.OffsetsAreConstant && !form.IsGather) {
        throw Common::NotImplementedException("Texture offsets that are not constant are only supported by gathers.");
    }
}

// The steps follow the ascending mask bits: bias, level and gradients, then the offset, then the
// sample number. Reordering them would pair operands with the wrong bits.
ImageOperands SampleOperands(CodeGenContext& context, const SampleForm& form, const SampleValues& values) {
    ImageOperands operands;
    AddBaseOperands(operands, form, values);
    if (form.HasOffset) {
        operands.Add(values.OffsetIsConstant ? OperandConstOffset : OperandOffset, values.Offset);
    } else if (form.HasOffsets && values.OffsetsAreConstant) {
        // ConstOffsets takes a single constant array of four offsets. The array's element type
        // comes from the first one, as all four have the same dimensions.
        Instruction* elementType = values.Offsets[0]->ResultType();
        Instruction* length = context.ConstantU32(4);
        Instruction* arrayType = context.TypeArray(elementType, length);
        Instruction* constOffsets = context.ConstantComposite(arrayType, values.Offsets);
        operands.Add(OperandConstOffsets, constOffsets);
    }
    if (form.IsMultisample) {
        operands.Add(OperandSample, values.Sample);
    }
    return operands;
}

// One gather, or four when the texel offsets are not constant: each of the four texels then comes
// from its own footprint, so it gathers at every offset and keeps the texel that offset stands for.
Instruction* Gather(CodeGenContext& context, Instruction* resultType, Instruction* sampledImage, const SampleForm& form,
                    const SampleValues& values, const ImageOperands& operands) {
    // A comparing gather takes the depth reference in the place where a plain one takes the
    // component to gather.
    auto GatherWith = [&](const ImageOperands& gatherOperands) {
        return form.IsShadow
                   ? context.ImageDrefGather(resultType, sampledImage, values.Coordinates, values.DepthReference,
                                             gatherOperands.Mask(), gatherOperands.Operands())
                   : context.ImageGather(resultType, sampledImage, values.Coordinates, values.Component,
                                         gatherOperands.Mask(), gatherOperands.Operands());
    };
    // A single offset, constant or not, and four constant offsets are already in the operands, so
    // one instruction does it.
    if (!form.HasOffsets || values.OffsetsAreConstant) {
        return GatherWith(operands);
    }
    Instruction* floatType = context.TypeFP32();
    std::array<Instruction*, 4> texels{};
    for (std::int32_t i = 0; i < 4; i++) {
        // Each gather needs its own operand set, because the Offset operand holds a single offset
        // for the whole footprint.
        ImageOperands gatherOperands;
        AddBaseOperands(gatherOperands, form, values);
        gatherOperands.Add(OperandOffset, values.Offsets[static_cast<std::size_t>(i)]);
        Instruction* gathered = GatherWith(gatherOperands);
        // Gather i contributes its component i, so the result is x of the first gather, y of the
        // second, z of the third and w of the fourth.
        texels[static_cast<std::size_t>(i)] =
            context.CompositeExtract(floatType, gathered, {LiteralInteger::FromInt32(i)});
    }
    return context.CompositeConstruct(resultType, texels);
}

// The one instruction (or filter) that samples the image.
Instruction* SampleImage(CodeGenContext& context, const SamplerDeclaration& declaration, Instruction* resultType,
                         Instruction* sampledImage, const SampleForm& form, const SampleValues& values,
                         const ImageOperands& operands) {
    if (form.IntCoords) {
        // OpImageFetch takes a plain image, so the image is taken back out of the sampled image.
        Instruction* image = context.Image(declaration.ImageType, sampledImage);
        return context.ImageFetch(resultType, image, values.Coordinates, operands.Mask(), operands.Operands());
    }
    if (form.IsGather) {
        return Gather(context, resultType, sampledImage, form, values, operands);
    }
    if (form.IsShadow) {
        // The filter takes a level and no other operand, so the mask must be exactly the level
        // bit: a sample with an offset as well has mask 0x2 | 0x8 and goes on to the ordinary
        // comparison. Two dimensions and an array are required because the filter reads u, v and
        // layer from coordinates 0, 1 and 2.
        if (form.IsArray && form.HasLodLevel && form.Dimensions == 2 && operands.MaskBits() == OperandLod) {
            return Instructions::GeneratePcssSample(context, declaration, sampledImage, values.Coordinates,
                                                    values.DepthReference, values.Lod);
        }
        if (form.HasLodLevel || form.HasDerivatives) {
            // Gradients are an explicit level of detail: the implicit form cannot take them.
            return context.ImageSampleDrefExplicitLod(resultType, sampledImage, values.Coordinates,
                                                      values.DepthReference, operands.Mask(), operands.Operands());
        }
        return context.ImageSampleDrefImplicitLod(resultType, sampledImage, values.Coordinates, values.DepthReference,
                                                  operands.Mask(), operands.Operands());
    }
    // The explicit form requires a level or gradients among its operands, and the implicit form
    // accepts neither, so this test must agree with what AddBaseOperands added.
    if (form.HasDerivatives || form.HasLodLevel) {
        return context.ImageSampleExplicitLod(resultType, sampledImage, values.Coordinates, operands.Mask(),
                                              operands.Operands());
    }
    return context.ImageSampleImplicitLod(resultType, sampledImage, values.Coordinates, operands.Mask(),
                                          operands.Operands());
}

} // namespace

// Emits the whole operation and returns its value with its type. The operation must be an
// AstTextureOperation, as the cast is not checked.
OperationResult Instructions::GenerateTextureSample(CodeGenContext& context, AstOperation& operation) {
    AstTextureOperation& texOp = static_cast<AstTextureOperation&>(operation);
    SampleForm form(texOp);

    const SamplerDeclaration& declaration = CodeGenContext::Lookup(context.Samplers, texOp.GetTextureSetAndBinding());
    std::int32_t srcIndex = 0;
    // An element picked per invocation is loaded in each case of the switch at the end; until then
    // only its index is read.
    const bool perElement = PicksPerElement(context, texOp, declaration.IsIndexed, declaration.Length);
    Instruction* elementIndex = nullptr;
    Instruction* samplerIndex = nullptr;
    Instruction* loadedTexture = nullptr;
    if (perElement) {
        elementIndex = ReadElementIndex(context, texOp, srcIndex, samplerIndex);
    } else {
        loadedTexture = GenerateSampledImageLoad(context, texOp, declaration, srcIndex);
    }

    // srcIndex now points past the indices, so the layout counts from the first source that
    // belongs to the sample itself.
    const TextureOperandLayout layout = TextureOperandLayout::Of(texOp.Inst(), texOp.Type(), texOp.Flags(), srcIndex);
    // These values are emitted ahead of the switch, so every case can use them without computing
    // them again.
    SampleValues values = ReadSampleValues(context, texOp, layout, form);
    FoldRuntimeOffsets(context, form, values);
    const ImageOperands operands = SampleOperands(context, form, values);

    // A fetch always yields four components, whatever the texture's comparison mode.
    bool scalarResult = form.IsShadow && !form.IsGather && !form.IntCoords;
    // A comparing gather still yields four components, one comparison result per texel, and so
    // uses the vector type.
    Instruction* resultType =
        scalarResult ? context.TypeFP32() : context.GetType(AggregateType::FP32 | AggregateType::Vector4);

    Instruction* result;
    if (perElement) {
        ElementSwitch cases(context, elementIndex, declaration.Length);
        while (cases.NextCase()) {
            // The texture element differs from case to case, while the sampler index is the same
            // in all of them.
            Instruction* element = LoadSampledImageElement(context, texOp, declaration, cases.Element(), samplerIndex);
            cases.EndCase(SampleImage(context, declaration, resultType, element, form, values, operands));
        }
        result = cases.Merge(resultType);
    } else {
        result = SampleImage(context, declaration, resultType, loadedTexture, form, values, operands);
    }

    // A comparison gives a single value, so there are no components to select from.
    if (scalarResult) {
        return OperationResult(AggregateType::FP32, result);
    }
    AggregateType swizzledResultType = texOp.GetVectorType(AggregateType::FP32);
    // For a texture operation, Index is the mask of components wanted.
    return OperationResult(swizzledResultType, GetSwizzledResult(context, result, swizzledResultType, texOp.Index()));
}

// Emits a depth comparison with a soft edge whose width depends on the distance between receiver
// and blockers. It emits a branch: one side searches for blockers, derives a radius and averages
// eight comparisons, the other makes one ordinary comparison. The code that follows is placed in
// the merge block, so an OpSampledImage made before the call cannot be used after it.
Instruction* Instructions::GeneratePcssSample(CodeGenContext& context, const SamplerDeclaration& declaration,
                                              Instruction* sampledImage, Instruction* coordinates, Instruction* dRef,
                                              Instruction* lod) {
    Instruction* floatType = context.TypeFP32();
    Instruction* intType = context.TypeS32();
    Instruction* boolType = context.GetType(AggregateType::Bool);
    Instruction* vec2Type = context.GetType(AggregateType::FP32 | AggregateType::Vector2);
    Instruction* vec3Type = context.GetType(AggregateType::FP32 | AggregateType::Vector3);
    Instruction* vec4Type = context.GetType(AggregateType::FP32 | AggregateType::Vector4);
    Instruction* ivec2Type = context.GetType(AggregateType::S32 | AggregateType::Vector2);
    Instruction* ivec3Type = context.GetType(AggregateType::S32 | AggregateType::Vector3);

    auto Extract = [&](Instruction* type, Instruction* composite, std::int32_t index) {
        return context.CompositeExtract(type, composite, {LiteralInteger::FromInt32(index)});
    };
    auto Vec2Constant = [&](float x, float y) {
        Instruction* cx = context.ConstantFP32(x);
        Instruction* cy = context.ConstantFP32(y);
        return context.ConstantComposite(vec2Type, {cx, cy});
    };

    Instruction* pointerType = context.TypePointer(E::StorageClass::Uniform, vec4Type);
    Instruction* supportBuffer = CodeGenContext::Lookup(context.ConstantBuffers, 0);
    Instruction* member = context.ConstantS32(SupportBuffer::PcssField);
    Instruction* pcssPointer = context.AccessChain(pointerType, supportBuffer, member);
    Instruction* pcss = context.Load(vec4Type, pcssPointer);
    // The four components of the field are the penumbra scale, the smallest and largest filter
    // radius, and the blocker search radius. The scale is also the switch: at zero or below the
    // filter is skipped.
    Instruction* scale = Extract(floatType, pcss, 0);
    Instruction* minRadius = Extract(floatType, pcss, 1);
    Instruction* maxRadius = Extract(floatType, pcss, 2);
    Instruction* searchRadius = Extract(floatType, pcss, 3);

    // The labels are created ahead of their blocks because the branch and the merge instruction
    // name them first.
    Instruction* filterLabel = context.Label();
    Instruction* fallbackLabel = context.Label();
    Instruction* mergeLabel = context.Label();

    Instruction* zeroF = context.ConstantFP32(0.0f);
    // An ordered comparison is false for NaN, so such a scale takes the fallback as well.
    Instruction* enabled = context.FOrdGreaterThan(boolType, scale, zeroF);
    // SPIR-V requires the merge instruction directly before the conditional branch, so nothing may
    // be emitted between the two.
    context.SelectionMerge(mergeLabel, E::SelectionControlMask::MaskNone);
    context.BranchConditional(enabled, filterLabel, fallbackLabel);

    context.AddLabel(fallbackLabel);
    Instruction* fallbackImage = SampledImageForBlock(context, sampledImage);
    Instruction* fallbackValue = context.ImageSampleDrefExplicitLod(floatType, fallbackImage, coordinates, dRef,
                                                                    E::ImageOperandsMask::Lod, {IOperand(lod)});
    context.Branch(mergeLabel);

    context.AddLabel(filterLabel);
    Instruction* filterImage = SampledImageForBlock(context, sampledImage);
    Instruction* image = context.Image(declaration.ImageType, filterImage);
    Instruction* zeroI = context.ConstantS32(0);
    // The size of an arrayed 2D image has the layer count as its third component, which the
    // shuffle below drops. It is queried at level 0, the level that the blocker search fetches
    // from.
    Instruction* size = context.ImageQuerySizeLod(ivec3Type, image, zeroI);
    Instruction* sizeXY =
        context.VectorShuffle(ivec2Type, size, size, {LiteralInteger::FromInt32(0), LiteralInteger::FromInt32(1)});
    Instruction* sizeF = context.ConvertSToF(vec2Type, sizeXY);
    Instruction* oneI = context.ConstantS32(1);
    Instruction* ones = context.ConstantComposite(ivec2Type, {oneI, oneI});
    // The last valid texel, as the clamp below includes its upper bound: 2047 for a width of 2048.
    Instruction* maxTexel = context.ISub(ivec2Type, sizeXY, ones);
    Instruction* zero2 = context.ConstantComposite(ivec2Type, {zeroI, zeroI});

    Instruction* uv = context.VectorShuffle(vec2Type, coordinates, coordinates,
                                            {LiteralInteger::FromInt32(0), LiteralInteger::FromInt32(1)});
    Instruction* layerF = Extract(floatType, coordinates, 2);
    // A fetch needs an integer layer. ReadCoordinates made this one from an integer, so converting
    // it back gives the same layer.
    Instruction* layerI = context.ConvertFToS(intType, layerF);

    Instruction* searchScale = context.CompositeConstruct(vec2Type, {searchRadius, searchRadius});
    Instruction* oneF = context.ConstantFP32(1.0f);
    Instruction* blockerSum = zeroF;
    Instruction* blockerCount = zeroF;
    // This loop runs while the shader is generated, so it emits eight copies of the fetch rather
    // than a loop. The step is 2 because the array holds x and y in turn.
    for (std::size_t i = 0; i < PcssBlockerSearchOffsets.size(); i += 2) {
        Instruction* tap = Vec2Constant(PcssBlockerSearchOffsets[i], PcssBlockerSearchOffsets[i + 1]);
        // The search radius is in texture coordinates, not texels. With radius 0.01, the tap x of
        // -0.7 moves u from 0.5 to 0.493, which at a width of 1024 is 504.8 and truncates to texel
        // 504.
        Instruction* position = context.FMul(vec2Type, tap, searchScale);
        position = context.FAdd(vec2Type, position, uv);
        position = context.FMul(vec2Type, position, sizeF);
        Instruction* texel = context.ConvertFToS(ivec2Type, position);
        // A fetch does not apply the sampler's address mode, so taps beyond the border are moved
        // to the nearest edge texel.
        texel = context.GlslSClamp(ivec2Type, texel, zero2, maxTexel);
        Instruction* texelX = Extract(intType, texel, 0);
        Instruction* texelY = Extract(intType, texel, 1);
        Instruction* fetchCoordinates = context.CompositeConstruct(ivec3Type, {texelX, texelY, layerI});
        // The search needs the stored depth itself, which a comparing sample does not return, so
        // it fetches the texel.
        Instruction* fetched =
            context.ImageFetch(vec4Type, image, fetchCoordinates, E::ImageOperandsMask::Lod, {IOperand(zeroI)});
        Instruction* depth = Extract(floatType, fetched, 0);
        Instruction* isBlocker = context.FOrdLessThan(boolType, depth, dRef);
        // Selecting zero instead of branching keeps the filter in one block, which both
        // filterImage and the Phi at the end rely on.
        Instruction* depthOrZero = context.Select(floatType, isBlocker, depth, zeroF);
        blockerSum = context.FAdd(floatType, blockerSum, depthOrZero);
        Instruction* oneOrZero = context.Select(floatType, isBlocker, oneF, zeroF);
        blockerCount = context.FAdd(floatType, blockerCount, oneOrZero);
    }

    // With no blockers the count is 0, and dividing by at least 1 avoids 0/0.
    Instruction* divisor = context.GlslFMax(floatType, blockerCount, oneF);
    Instruction* average = context.FDiv(floatType, blockerSum, divisor);
    Instruction* difference = context.FSub(floatType, dRef, average);
    // Blockers at 0.4 and 0.5 average 0.45; for a reference of 0.6 the difference is 0.15, and a
    // scale of 0.02 gives a radius of 0.003. The further the blockers are from the receiver, the
    // wider the edge.
    Instruction* penumbra = context.FMul(floatType, difference, scale);
    Instruction* hasBlockers = context.FOrdGreaterThan(boolType, blockerCount, zeroF);
    // Without blockers the average is 0 and the penumbra would come from the whole reference
    // depth, so zero is taken instead. The clamp below then raises it to minRadius.
    Instruction* radius = context.Select(floatType, hasBlockers, penumbra, zeroF);
    // The clamp has a defined result only if minRadius is not above maxRadius.
    radius = context.GlslFClamp(floatType, radius, minRadius, maxRadius);

    Instruction* filterScale = context.CompositeConstruct(vec2Type, {radius, radius});
    Instruction* accumulated = zeroF;
    // Each tap is a comparing sample at the caller's level, unlike the search, which reads level
    // 0. The layer stays the same; only u and v move.
    for (std::size_t i = 0; i < PcssPoissonOffsets.size(); i += 2) {
        Instruction* tap = Vec2Constant(PcssPoissonOffsets[i], PcssPoissonOffsets[i + 1]);
        Instruction* scaled = context.FMul(vec2Type, tap, filterScale);
        Instruction* position = context.FAdd(vec2Type, uv, scaled);
        Instruction* u = Extract(floatType, position, 0);
        Instruction* v = Extract(floatType, position, 1);
        Instruction* sampleCoordinates = context.CompositeConstruct(vec3Type, {u, v, layerF});
        Instruction* sampled = context.ImageSampleDrefExplicitLod(floatType, filterImage, sampleCoordinates, dRef,
                                                                  E::ImageOperandsMask::Lod, {IOperand(lod)});
        accumulated = context.FAdd(floatType, accumulated, sampled);
    }
    // Two over the tap count: the filter's weights, as the renderer tuned them.
    Instruction* weight = context.ConstantFP32(2.0f / static_cast<float>(PcssPoissonOffsets.size()));
    Instruction* filtered = context.FMul(floatType, accumulated, weight);
    context.Branch(mergeLabel);

    context.AddLabel(mergeLabel);
    // Each value is paired with the block that branches here. Both sides are single blocks, so
    // their starting labels are the right ones; if either is split, the Phi must name the last
    // block of that side.
    return context.Phi(floatType, {filtered, filterLabel, fallbackValue, fallbackLabel});
}

} // namespace Shader::CodeGen::Spirv
