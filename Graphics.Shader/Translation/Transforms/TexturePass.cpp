/*
 * Rewrites texture and image operations one at a time by inserting arithmetic, size queries and
 * helper calls around them. RunPass sends an operation through fixed steps: the scaling,
 * normalization and bias steps change its sources or the readers of its result in place, while the
 * offset step may replace it with new samples and delete it. The steps share the operand layout,
 * which tells where coordinates and offsets sit behind the prefix operands, and NewSizeQuery,
 * which builds the queries that turn texel distances into normalized ones. Because each step reads
 * the coordinates the one before it left, their order matters.
 */
#include "Graphics.Shader/Translation/Transforms/TexturePass.h"

#include "Common/EnumFlags.h"
#include "Common/Exception.h"
#include "Graphics.Shader/IGpuAccessor.h"
#include "Graphics.Shader/IntermediateRepresentation/InstructionExtensions.h"
#include "Graphics.Shader/IntermediateRepresentation/IrArena.h"
#include "Graphics.Shader/IntermediateRepresentation/NodeCell.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Graphics.Shader/IntermediateRepresentation/TextureOperandLayout.h"
#include "Graphics.Shader/IntermediateRepresentation/TextureOperation.h"
#include "Graphics.Shader/SamplerTypeExtensions.h"
#include "Graphics.Shader/TextureDescriptor.h"
#include "Graphics.Shader/Translation/HelperFunctionManager.h"
#include "Graphics.Shader/Translation/Optimizations/Utils.h"
#include "Graphics.Shader/Translation/ResourceManager.h"
#include "Graphics.Shader/Translation/TransformContext.h"
#include "Graphics.Shader/Translation/Transforms/NodeInserter.h"

#include <array>
#include <bit>
#include <cstdint>
#include <vector>

namespace Shader::Translation::Transforms {

using IR::Instruction;
using IR::IrArena;
using IR::NodeCell;
using IR::Operand;
using IR::OperandHelper;
using IR::OperandType;
using IR::Operation;
using IR::TextureFlags;
using IR::TextureOperandLayout;
using IR::TextureOperation;

namespace {

constexpr Instruction FP32(Instruction inst) {
    return inst | Instruction::FP32;
}

bool HasFlag(const TextureOperation* texOp, TextureFlags flag) {
    return Common::HasFlag(texOp->Flags(), flag);
}

bool HasType(const TextureOperation* texOp, SamplerType flag) {
    return Common::HasFlag(texOp->Type(), flag);
}

SamplerType BaseType(const TextureOperation* texOp) {
    return texOp->Type() & SamplerType::Mask;
}

bool Is2D(const TextureOperation* texOp) {
    return BaseType(texOp) == SamplerType::Texture2D;
}

bool IsBindless(const TextureOperation* texOp) {
    return HasFlag(texOp, TextureFlags::Bindless);
}

// An image operation asks about the image's binding, every other one about the texture's.
bool IsIndexed(const ResourceManager& resourceManager, const TextureOperation* texOp) {
    return resourceManager.IsArrayOfTexturesOrImages(texOp->Binding(),
                                                     IR::InstructionExtensions::IsImage(texOp->Inst()));
}

bool IsBindlessOrIndexed(const ResourceManager& resourceManager, const TextureOperation* texOp) {
    return IsBindless(texOp) || IsIndexed(resourceManager, texOp);
}

bool IsScalingStage(ShaderStage stage) {
    return stage == ShaderStage::Compute || stage == ShaderStage::Vertex || stage == ShaderStage::Fragment;
}

// Sources before the coordinates: the handle or texture array index, and the separate sampler's
// array index when the operation has a sampler array of its own (the code generators read them in
// that order).
std::int32_t GetPrefixCount(const ResourceManager& resourceManager, const TextureOperation* texOp) {
    // The count runs from 0 to 2. A bound texture without arrays gives 0, a bindless one without a
    // separate sampler array gives 1, and an indexed texture with a separate sampler array gives
    // 2. A negative sampler binding means there is no separate sampler, so it must be tested
    // before the lookup.
    std::int32_t count = IsBindlessOrIndexed(resourceManager, texOp) ? 1 : 0;
    if (texOp->SamplerBinding() >= 0 && resourceManager.IsArrayOfTexturesOrImages(texOp->SamplerBinding(), false)) {
        count++;
    }
    return count;
}

// Where the operation's operands sit, its prefix counted for its bindings.
TextureOperandLayout LayoutOf(const ResourceManager& resourceManager, const TextureOperation* texOp) {
    return TextureOperandLayout::Of(texOp->Inst(), texOp->Type(), texOp->Flags(),
                                    GetPrefixCount(resourceManager, texOp));
}

// Coordinates a size query or the gather bias handles: a cube's face direction is left alone.
std::int32_t GetScaledCoordinateCount(const TextureOperation* texOp) {
    if (BaseType(texOp) == SamplerType::TextureCube) {
        return 2;
    }
    return SamplerTypeExtensions::get_Dimensions(texOp->Type());
}

// The position of the binding among the descriptors the scaling helpers index: textures (singles
// first, then arrays), then images behind the single textures.
std::int32_t GetScaleIndex(const ResourceManager& resourceManager, const TextureOperation* texOp, bool isImage) {
    if (!isImage) {
        std::vector<TextureDescriptor> textures = resourceManager.GetTextureDescriptors(true);
        return ResourceManager::FindDescriptorIndex(textures, texOp->Binding());
    }
    // Images are numbered from the count of single textures, so arrays of textures do not move
    // them: with 3 single textures, the image at position 1 gets index 4.
    const std::int32_t singleTextures = static_cast<std::int32_t>(resourceManager.GetTextureDescriptors(false).size());
    std::vector<TextureDescriptor> images = resourceManager.GetImageDescriptors(true);
    return singleTextures + ResourceManager::FindDescriptorIndex(images, texOp->Binding());
}

// A new operation takes over the separate sampler of the one it stands for, and the instruction
// it was emitted for.
void InheritFrom(TextureOperation* to, const TextureOperation* from) {
    to->SetOrigin(from->OriginAddress(), from->OriginName());
    // Without a separate sampler the set and binding given to the constructor are enough, and the
    // new operation is left alone.
    if (from->SamplerBinding() >= 0) {
        to->TurnIntoArray(SetBindingPair(from->Set(), from->Binding()),
                          SetBindingPair(from->SamplerSet(), from->SamplerBinding()));
    }
}

} // namespace

bool TexturePass::IsEnabled(IGpuAccessor& /*gpuAccessor*/, ShaderStage /*stage*/, TargetLanguage /*targetLanguage*/,
                            FeatureFlags /*usedFeatures*/) {
    // There is no feature to test here; each step of RunPass checks for itself whether it applies.
    return true;
}

NodeCell* TexturePass::RunPass(TransformContext& context, NodeCell* node) {
    TextureOperation* texOp = node->Value()->AsTextureOperation();
    if (texOp == nullptr) {
        return node;
    }

    // The first two steps edit around the operation and hand back the same cell.
    // InsertConstOffsets has to come last: it copies the coordinates as normalization and the
    // gather bias left them, and it may delete texOp, which no step could use afterwards.
    node = InsertTexelFetchScale(context, node, texOp);
    node = InsertTextureSizeUnscale(context, node, texOp);

    if (texOp->Inst() == Instruction::TextureSample) {
        node = InsertCoordNormalization(context, node, texOp);
        node = InsertCoordGatherBias(context, node, texOp);
        node = InsertConstOffsets(context, node, texOp);
    }

    return node;
}

namespace {

// A size query of one component of the operation's texture, before the node; returns its result.
TextureOperation* NewSizeQuery(const TextureOperation* texOp, std::int32_t prefixCount, std::int32_t component,
                               Operand* level) {
    // The query repeats the prefix operands, and its flags and binding below, so that it reaches
    // the same texture as the operation; the level follows them. With one prefix operand the
    // sources are {handle or index, level}. The query is not linked into a block here: the caller
    // inserts it.
    std::vector<Operand*> sources;
    sources.reserve(static_cast<std::size_t>(prefixCount) + 1);
    for (std::int32_t i = 0; i < prefixCount; i++) {
        sources.push_back(texOp->GetSource(i));
    }
    sources.push_back(level);

    std::array<Operand*, 1> dests{OperandHelper::Local()};
    // The component becomes the query's index, 0 for the first dimension and 1 for the second,
    // which is what InsertTextureSizeUnscale tests.
    TextureOperation* query = IrArena::New<TextureOperation>(
        Instruction::TextureQuerySize, texOp->Type(), texOp->Format(), texOp->Flags(), texOp->Set(), texOp->Binding(),
        component, Operation::Operands(dests), Operation::Operands(sources));
    InheritFrom(query, texOp);
    return query;
}

} // namespace

// Passes each integer coordinate of a 2D fetch or image load through the scale helper, since such
// coordinates count texels and a scaled texture has a different number of them. Bindless and
// indexed accesses are left out: the helper is given one constant scale index, found from the
// binding, and theirs is not fixed by it.
NodeCell* TexturePass::InsertTexelFetchScale(TransformContext& context, NodeCell* node, TextureOperation* texOp) {
    const bool isImageLoad = texOp->Inst() == Instruction::ImageLoad;
    const bool isFetch = texOp->Inst() == Instruction::TextureSample && HasFlag(texOp, TextureFlags::IntCoords);
    if (!(isFetch || isImageLoad) || IsBindlessOrIndexed(context.ResourceManager, texOp) ||
        !IsScalingStage(context.Stage) || !Is2D(texOp)) {
        return node;
    }

    const std::int32_t functionId = context.Hfm.GetOrCreateFunctionId(HelperFunctionName::TexelFetchScale);
    const std::int32_t scaleIndex = GetScaleIndex(context.ResourceManager, texOp, isImageLoad);
    const TextureOperandLayout layout = LayoutOf(context.ResourceManager, texOp);

    // A source is replaced only after the call that reads it has been built, so the helper gets
    // the original coordinate and the operation gets the helper's result. The operation stays in
    // its cell, and the calls stand before it.
    for (std::int32_t i = 0; i < layout.CoordinateCount; i++) {
        const std::int32_t index = layout.Coordinate(i);
        Operand* coordinate = texOp->GetSource(index);
        Operand* functionIdOperand = NodeInserter::Const(functionId);
        Operand* scaleIndexOperand = NodeInserter::Const(scaleIndex);
        Operand* scaled;
        if (context.Stage == ShaderStage::Fragment) {
            // The fragment helper also adds back the pixel's remainder on this axis.
            Operand* axis = NodeInserter::Const(i);
            scaled =
                NodeInserter::Before(node, Instruction::Call, {functionIdOperand, coordinate, scaleIndexOperand, axis});
        } else {
            scaled = NodeInserter::Before(node, Instruction::Call, {functionIdOperand, coordinate, scaleIndexOperand});
        }
        texOp->SetSource(index, scaled);
    }

    return node;
}

// Undoes the render scale on the result of a 2D size query, so the program sees the size it
// expects. Only index 0 and 1 are handled, the two components that scale. InsertCoordNormalization
// also calls this for the queries it creates, because the walk does not revisit code inserted
// before the cell it goes on from.
NodeCell* TexturePass::InsertTextureSizeUnscale(TransformContext& context, NodeCell* node, TextureOperation* texOp) {
    if (texOp->Inst() != Instruction::TextureQuerySize || (texOp->Index() != 0 && texOp->Index() != 1) ||
        IsBindless(texOp) || context.ResourceManager.IsArrayOfTexturesOrImages(texOp->Binding(), false) ||
        !IsScalingStage(context.Stage) || !Is2D(texOp)) {
        return node;
    }

    const std::int32_t functionId = context.Hfm.GetOrCreateFunctionId(HelperFunctionName::TextureSizeUnscale);
    const std::int32_t scaleIndex = GetScaleIndex(context.ResourceManager, texOp, false);

    for (std::int32_t d = texOp->DestsCount() - 1; d >= 0; d--) {
        Operand* dest = texOp->GetDest(d);
        // A destination that is absent or not a local variable has no list of readers to redirect.
        if (dest == nullptr || dest->Type() != OperandType::LocalVariable) {
            continue;
        }

        // Every reader gets the unscaled size; the call itself reads the raw one.
        Operand* unscaled = OperandHelper::Local();
        std::vector<IR::INode*> users;
        // SetSource changes the use list of dest, so the loop goes over a snapshot of it. The
        // inner loop looks at all sources, as one reader may use the size more than once.
        for (IR::INode* user : dest->UseOps().Snapshot(users)) {
            for (std::int32_t i = 0; i < user->SourcesCount(); i++) {
                if (user->GetSource(i) == dest) {
                    user->SetSource(i, unscaled);
                }
            }
        }

        // The call is created only now, after the readers were redirected. Had it been among them,
        // its own source would have been replaced by its own result and the raw size would be
        // lost.
        Operand* functionIdOperand = NodeInserter::Const(functionId);
        Operand* scaleIndexOperand = NodeInserter::Const(scaleIndex);
        // The call must follow the query that assigns dest. The walk visits it next, and RunPass
        // passes over it because it is no texture operation.
        NodeInserter::After(
            node, NodeInserter::New(Instruction::Call, unscaled, {functionIdOperand, dest, scaleIndexOperand}));
    }

    return node;
}

// Divides texel coordinates by the texture's size where the game's texture takes unnormalized
// ones: 320 on a texture 640 wide becomes 0.5. The state of the texture is looked up by its
// constant buffer slot and handle, so an access without a known pair is left as it is, as is an
// integer fetch, whose coordinates are meant to count texels.
NodeCell* TexturePass::InsertCoordNormalization(TransformContext& context, NodeCell* node, TextureOperation* texOp) {
    ResourceManager& resourceManager = context.ResourceManager;
    if (IsBindlessOrIndexed(resourceManager, texOp)) {
        return node;
    }

    std::int32_t cbufSlot = 0;
    std::int32_t handle = 0;
    if (!resourceManager.TryGetCbufSlotAndHandleForTexture(texOp->Binding(), cbufSlot, handle) ||
        HasFlag(texOp, TextureFlags::IntCoords) ||
        context.GpuAccessor.QueryTextureCoordinatesNormalized(handle, cbufSlot)) {
        return node;
    }

    const TextureOperandLayout layout = LayoutOf(resourceManager, texOp);
    const std::int32_t count = GetScaledCoordinateCount(texOp);

    for (std::int32_t i = 0; i < count; i++) {
        TextureOperation* query = NewSizeQuery(texOp, layout.Prefix, i, NodeInserter::Const(0));
        NodeCell* queryCell = NodeInserter::Before(node, query);

        // This query was not in the program, so the resource manager has to be told that the
        // binding is now queried too.
        resourceManager.SetUsageFlagsForTextureQuery(texOp->Binding(), texOp->Type());

        const std::int32_t index = layout.Coordinate(i);
        Operand* size = GenerateI2f(node, query->Dest());
        Operand* coordinate = texOp->GetSource(index);
        Operand* normalized = NodeInserter::Before(node, FP32(Instruction::Divide), {coordinate, size});
        texOp->SetSource(index, normalized);

        // This has to follow GenerateI2f. The conversion is by then a reader of the query's result
        // and gets redirected to the unscaled size; run earlier, the step would find no reader and
        // the division would use the raw size. Passing the query's cell puts the helper call
        // between the query and the conversion.
        InsertTextureSizeUnscale(context, queryCell, query);
    }

    return node;
}

// Moves the coordinates of a gather by a tiny fraction of a texel, so that a position on the
// border between texels selects the same four on the host. A precision of 0 means the host needs
// no bias.
NodeCell* TexturePass::InsertCoordGatherBias(TransformContext& context, NodeCell* node, TextureOperation* texOp) {
    if (!HasFlag(texOp, TextureFlags::Gather)) {
        return node;
    }

    const std::int32_t precision = context.GpuAccessor.QueryHostGatherBiasPrecision();
    if (precision == 0) {
        return node;
    }

    // 2^(precision + 1) as a float, the exponent taken modulo 32: 1 / (size * that) is below the
    // texel position resolution of the game's hardware.
    const std::uint32_t exponent = (static_cast<std::uint32_t>(precision) + 1u) & 31u;
    // The float is put together from its bits: 127 is the exponent bias and the exponent field
    // starts at bit 23. A precision of 8 gives exponent 9 and (127 + 9) << 23 = 0x44000000, which
    // is 512.0; on a texture 1024 wide the bias is then 1 / 524288. A precision of 31 wraps to
    // exponent 0 and a factor of 1.0.
    const std::int32_t scaleBits = static_cast<std::int32_t>((127u + exponent) << 23);

    const TextureOperandLayout layout = LayoutOf(context.ResourceManager, texOp);
    const std::int32_t count = GetScaledCoordinateCount(texOp);

    for (std::int32_t i = 0; i < count; i++) {
        TextureOperation* query = NewSizeQuery(texOp, layout.Prefix, i, NodeInserter::Const(0));
        NodeInserter::Before(node, query);

        Operand* size = GenerateI2f(node, query->Dest());
        Operand* scale = NodeInserter::Const(scaleBits);
        Operand* scaled = NodeInserter::Before(node, FP32(Instruction::Multiply), {size, scale});
        Operand* one = OperandHelper::ConstantFloat(1.0f);
        Operand* bias = NodeInserter::Before(node, FP32(Instruction::Divide), {one, scaled});

        const std::int32_t index = layout.Coordinate(i);
        Operand* coordinate = texOp->GetSource(index);
        // The bias is a fraction of the whole texture, so it can only be added to a normalized
        // coordinate. That is why RunPass runs InsertCoordNormalization first.
        Operand* biased = NodeInserter::Before(node, FP32(Instruction::Add), {coordinate, bias});
        texOp->SetSource(index, biased);
    }

    return node;
}

void TexturePass::InsertTextureBaseSize(TransformContext& context, NodeCell* node, TextureOperation* texOp,
                                        std::span<Operand*> sizes) {
    // The length of sizes decides how many components are queried. The results are integers, which
    // the caller converts before dividing.
    const std::int32_t prefixCount = GetPrefixCount(context.ResourceManager, texOp);
    for (std::size_t i = 0; i < sizes.size(); i++) {
        TextureOperation* query =
            NewSizeQuery(texOp, prefixCount, static_cast<std::int32_t>(i), NodeInserter::Const(0));
        NodeInserter::Before(node, query);
        sizes[i] = query->Dest();
    }
}

void TexturePass::InsertTextureLod(TransformContext& context, NodeCell* node, TextureOperation* texOp,
                                   std::span<Operand*> sizes) {
    const TextureOperandLayout layout = LayoutOf(context.ResourceManager, texOp);
    const std::int32_t coordCount = static_cast<std::int32_t>(sizes.size());

    Operand* level;
    if (context.Stage == ShaderStage::Fragment) {
        // The level the host picks for these coordinates; elsewhere there are no derivatives. The
        // array index stays out: no code generator reads it.
        std::vector<Operand*> sources;
        // This copies the sources in front of the one that would follow the last coordinate. With
        // one prefix operand and two coordinates right behind it, sources 0, 1 and 2 are taken.
        for (std::int32_t i = 0; i < layout.Coordinate(coordCount); i++) {
            sources.push_back(texOp->GetSource(i));
        }
        std::array<Operand*, 1> dests{OperandHelper::Local()};
        TextureOperation* lod = IrArena::New<TextureOperation>(
            Instruction::Lod, texOp->Type(), texOp->Format(), texOp->Flags(), texOp->Set(), texOp->Binding(), 0,
            Operation::Operands(dests), Operation::Operands(sources));
        InheritFrom(lod, texOp);
        NodeInserter::Before(node, lod);
        level = lod->Dest();
    } else {
        // GenerateF2i below treats the level as a float. That works for this integer constant
        // because 0 and 0.0 have the same bits.
        level = NodeInserter::Const(0);
    }

    // Lod yields a float while the size query wants an integer level, so the level is converted
    // ahead of each query.
    for (std::int32_t i = 0; i < coordCount; i++) {
        Operand* intLevel = GenerateF2i(node, level);
        TextureOperation* query = NewSizeQuery(texOp, layout.Prefix, i, intLevel);
        NodeInserter::Before(node, query);
        sizes[static_cast<std::size_t>(i)] = query->Dest();
    }
}

// Folds offsets into the coordinates and replaces the operation with one that has none. The old
// operation is deleted on that path, so the caller must go on with the returned cell and leave
// texOp alone.
NodeCell* TexturePass::InsertConstOffsets(TransformContext& context, NodeCell* node, TextureOperation* texOp) {
    const bool hasOffset = HasFlag(texOp, TextureFlags::Offset);
    const bool hasOffsets = HasFlag(texOp, TextureFlags::Offsets);
    if (!hasOffset && !hasOffsets) {
        return node;
    }

    const TextureOperandLayout layout = LayoutOf(context.ResourceManager, texOp);
    const std::int32_t coordCount = layout.CoordinateCount;
    const std::int32_t offsetsStart = layout.Offsets;
    const std::int32_t offsetsCount = layout.OffsetCount;
    // A layout that reaches past the operation's sources means the two disagree; the check stops
    // before GetSource is asked for an operand that is not there.
    if (offsetsStart + offsetsCount > texOp->SourcesCount()) {
        throw Common::IndexOutOfRangeException();
    }

    // One variable offset is enough to fold them all: for offsets (1, v) the constant 1 goes into
    // the coordinate as well, since the flags cover the offsets as a whole.
    bool allConstant = true;
    for (std::int32_t i = 0; i < offsetsCount; i++) {
        if (texOp->GetSource(offsetsStart + i)->Type() != OperandType::Constant) {
            allConstant = false;
            break;
        }
    }
    if (allConstant) {
        return node;
    }

    std::vector<Operand*> offsets;
    std::vector<Operand*> sources;
    // Sources {x, y, ox, oy, c} with offsets at 2 and 3 split into offsets {ox, oy} and sources
    // {x, y, c}. The code below still indexes the shortened list with layout.Coordinate, which
    // relies on the coordinates standing before the offsets.
    for (std::int32_t i = 0; i < texOp->SourcesCount(); i++) {
        Operand* source = texOp->GetSource(i);
        if (i >= offsetsStart && i < offsetsStart + offsetsCount) {
            offsets.push_back(source);
        } else {
            sources.push_back(source);
        }
    }

    // The offset operands are gone from the new sources, so the flags that announce them must go
    // too, or later operands would be read as offsets.
    const TextureFlags flags = texOp->Flags() & ~(TextureFlags::Offset | TextureFlags::Offsets);
    const bool isGather = HasFlag(texOp, TextureFlags::Gather);
    std::vector<Operand*> sizes(static_cast<std::size_t>(coordCount));

    // The sample that ends the rewrite: the last one in block order, directly before the old
    // operation. The walk goes on after it, so no new sample is rewritten a second time (its
    // coordinates already carry the normalization and gather bias).
    NodeCell* result = nullptr;

    if (hasOffsets && !hasOffset && isGather && !HasType(texOp, SamplerType::Shadow)) {
        // Each texel of the gather has an offset of its own: one gather per wanted texel, each
        // returning only the texel the offsets pick (index 8, the fourth component).
        InsertTextureBaseSize(context, node, texOp, sizes);

        // Each new gather becomes the anchor for the next, so the code grows backwards: the gather
        // of the lowest wanted texel ends up directly before the old operation and the others
        // stand ahead of it. The size queries were inserted first and remain in front of them all.
        NodeCell* insertBefore = node;
        std::int32_t destIndex = 0;
        for (std::int32_t texel = 0; texel < 4; texel++) {
            // The index is a mask of wanted texels, and destinations exist only for the set bits.
            // For mask 0b1010, texel 1 takes destination 0 and texel 3 takes destination 1, so
            // destIndex may advance only for a wanted texel.
            if ((texOp->Index() & (1 << texel)) == 0) {
                continue;
            }
            Operand* dest = texOp->GetDest(destIndex++);

            std::vector<Operand*> texelSources = sources;
            for (std::int32_t m = 0; m < coordCount; m++) {
                // Offsets are stored texel by texel, one per coordinate. With two coordinates, the
                // second offset of texel 3 is at 1 + 2 * 3 = 7.
                Operand* offset = GenerateI2f(insertBefore, offsets[static_cast<std::size_t>(m + coordCount * texel)]);
                Operand* size = GenerateI2f(insertBefore, sizes[static_cast<std::size_t>(m)]);
                Operand* shift = NodeInserter::Before(insertBefore, FP32(Instruction::Divide), {offset, size});
                const std::size_t index = static_cast<std::size_t>(layout.Coordinate(m));
                // The sum starts from sources, not texelSources, so every texel is shifted from
                // the same base coordinate and shifts do not add up across texels.
                texelSources[index] =
                    NodeInserter::Before(insertBefore, FP32(Instruction::Add), {sources[index], shift});
            }

            std::array<Operand*, 1> dests{dest};
            TextureOperation* gather = IrArena::New<TextureOperation>(
                Instruction::TextureSample, texOp->Type(), texOp->Format(), flags, texOp->Set(), texOp->Binding(), 8,
                Operation::Operands(dests), Operation::Operands(texelSources));
            InheritFrom(gather, texOp);
            insertBefore = NodeInserter::Before(insertBefore, gather);
            if (result == nullptr) {
                result = insertBefore;
            }
        }
    } else {
        if (HasFlag(texOp, TextureFlags::IntCoords)) {
            // Integer coordinates and offsets both count texels, so a plain integer addition does
            // and no size is needed.
            for (std::int32_t k = 0; k < coordCount; k++) {
                const std::size_t index = static_cast<std::size_t>(layout.Coordinate(k));
                sources[index] = NodeInserter::Before(node, Instruction::Add,
                                                      {sources[index], offsets[static_cast<std::size_t>(k)]});
            }
        } else {
            // An offset counts texels of the level that is sampled, so its share of the texture
            // depends on that level: 1 texel is 1/256 on a level 256 wide but 1/64 two levels
            // further down. A gather reads the base level, so it takes the sizes of level 0.
            if (isGather) {
                InsertTextureBaseSize(context, node, texOp, sizes);
            } else {
                InsertTextureLod(context, node, texOp, sizes);
            }

            for (std::int32_t k = 0; k < coordCount; k++) {
                Operand* offset = GenerateI2f(node, offsets[static_cast<std::size_t>(k)]);
                Operand* size = GenerateI2f(node, sizes[static_cast<std::size_t>(k)]);
                Operand* shift = NodeInserter::Before(node, FP32(Instruction::Divide), {offset, size});
                const std::size_t index = static_cast<std::size_t>(layout.Coordinate(k));
                sources[index] = NodeInserter::Before(node, FP32(Instruction::Add), {sources[index], shift});
            }
        }

        TextureOperation* sample = IrArena::New<TextureOperation>(
            Instruction::TextureSample, texOp->Type(), texOp->Format(), flags, texOp->Set(), texOp->Binding(),
            texOp->Index(), texOp->Dests(), Operation::Operands(sources));
        InheritFrom(sample, texOp);
        result = NodeInserter::Before(node, sample);
    }

    if (result == nullptr) {
        // A gather that wants no texel: only its size queries remain.
        result = node->Previous();
    }

    // Deletion waits until result is set, because Previous() above still needs the cell and the
    // walk takes its next step from result.
    Optimizations::Utils::DeleteNode(node, texOp);
    return result;
}

// Offsets and queried sizes are signed integers and must be converted before the FP32 division.
// The conversion lands directly before node, so successive calls with one node keep their order.
Operand* TexturePass::GenerateI2f(NodeCell* node, Operand* value) {
    return NodeInserter::Before(node, Instruction::ConvertS32ToFP32, {value});
}

Operand* TexturePass::GenerateF2i(NodeCell* node, Operand* value) {
    return NodeInserter::Before(node, Instruction::ConvertFP32ToS32, {value});
}

} // namespace Shader::Translation::Transforms
