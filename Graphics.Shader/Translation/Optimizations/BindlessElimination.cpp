/*
 * Gives bindless texture and image accesses a declared binding, one basic block at a time. RunPass
 * walks the block's cells and first tries to trace the handle back to constant-buffer words, in
 * which case the access is bound under a slot and word that may be packed from two sources. Where
 * that fails, the handle may index fixed arrays instead, and as a last resort the access is logged
 * and its results become zero. Both attempts finish their checks before they change the access, so
 * a refusal leaves it intact for the next step. New operations go just before the access, which
 * keeps their results defined ahead of their use.
 */
#include "Graphics.Shader/Translation/Optimizations/BindlessElimination.h"

#include "Common/StringFormat.h"
#include "Graphics.Shader/IGpuAccessor.h"
#include "Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Graphics.Shader/IntermediateRepresentation/InstructionExtensions.h"
#include "Graphics.Shader/IntermediateRepresentation/IrArena.h"
#include "Graphics.Shader/IntermediateRepresentation/NodeCell.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Graphics.Shader/IntermediateRepresentation/PhiNode.h"
#include "Graphics.Shader/IntermediateRepresentation/TextureOperation.h"
#include "Graphics.Shader/SamplerTypeExtensions.h"
#include "Graphics.Shader/StructuredIr/ShaderProperties.h"
#include "Graphics.Shader/TextureFormatExtensions.h"
#include "Graphics.Shader/Translation/Optimizations/Utils.h"
#include "Graphics.Shader/Translation/ResourceManager.h"

#include <cstdint>
#include <string>
#include <utility>

namespace Shader::Translation::Optimizations {

using IR::BasicBlock;
using IR::INode;
using IR::Instruction;
using IR::InstructionExtensions;
using IR::IrArena;
using IR::NodeCell;
using IR::Operand;
using IR::OperandHelper;
using IR::OperandType;
using IR::Operation;
using IR::PhiNode;
using IR::StorageKind;
using IR::TextureFlags;
using IR::TextureOperation;

namespace {

// Covers the texture part of a handle; the sampler part starts at SamplerIndexShift. Handle
// 0x00500007 therefore means texture 7 and sampler 5.
constexpr std::int32_t HandleIndexMask = 0xFFFFF;
constexpr std::int32_t SamplerIndexShift = 20;
// Indices into the fixed arrays are capped at this length minus one, so a larger handle part lands
// on the last entry rather than outside the array.
constexpr std::int32_t FallbackArrayLength = 32;
// The handle word under which the fallback arrays are bound; no constant-buffer word has it.
constexpr std::int32_t FallbackHandle = 0x40000000;

bool IsOfType(Operand* operand, OperandType type) {
    return operand != nullptr && operand->Type() == type;
}

// Null stands both for an operand without an assigning operation and for one assigned by another
// instruction, so callers can match a shape with a single test.
Operation* AssignedBy(Operand* operand, Instruction inst) {
    Operation* operation = Utils::AssigningOperation(operand);
    return operation != nullptr && operation->Inst() == inst ? operation : nullptr;
}

// The result is a fresh local defined ahead of cell, so the operation in cell may read it.
// Repeated calls for one cell keep their order, since a new node goes directly in front of cell.
Operand* InsertOp(NodeCell* cell, Instruction inst, std::initializer_list<Operand*> sources) {
    Operand* dest = OperandHelper::Local();
    cell->List()->AddBefore(cell, IrArena::New<Operation>(inst, dest, sources));
    return dest;
}

// Testing a alone against ConstantBuffer is enough, as the types were found equal. Locals are
// refused even when both operands are the same one.
bool AreBothEqualConstantBuffers(Operand* a, Operand* b) {
    return a->Type() == b->Type() && a->Value() == b->Value() && a->Type() == OperandType::ConstantBuffer;
}

// Two handles built the same way from the same constant-buffer words.
bool IsSameOperand(Operand* a, Operand* b) {
    Operation* aOp = AssignedBy(a, Instruction::BitwiseOr);
    Operation* bOp = AssignedBy(b, Instruction::BitwiseOr);
    if (aOp == nullptr || bOp == nullptr || aOp->SourcesCount() != 2 || bOp->SourcesCount() != 2) {
        return false;
    }
    // Sources are compared position by position, so the same two words combined in the other order
    // count as different and the phi is given up.
    return AreBothEqualConstantBuffers(aOp->GetSource(0), bOp->GetSource(0)) &&
           AreBothEqualConstantBuffers(aOp->GetSource(1), bOp->GetSource(1));
}

// The operation that builds the handle; through a phi only when every path builds it alike.
Operation* TryGetOperation(INode* node) {
    if (node == nullptr) {
        return nullptr;
    }
    if (PhiNode* phi = node->AsPhi()) {
        if (phi->SourcesCount() == 0) {
            return nullptr;
        }
        // Comparing the others with the first source is enough to know that they are alike. With a
        // single source the loop does not run, and that source is followed without a comparison.
        Operand* first = phi->GetSource(0);
        for (std::int32_t index = 1; index < phi->SourcesCount(); index++) {
            if (!IsSameOperand(first, phi->GetSource(index))) {
                return nullptr;
            }
        }
        if (!IsOfType(first, OperandType::LocalVariable)) {
            return nullptr;
        }
        node = first->AsgOp();
        if (node == nullptr) {
            return nullptr;
        }
    }
    return node->AsOperation();
}

// For handle & mask, the operand that is not the mask. Two constant-buffer words: the mask is
// the one read from constant buffer 1.
Operand* GetSourceForMaskedHandle(Operation* operation, std::uint32_t mask) {
    // Accepts the constant-buffer word and the mask in either source order. Null means that the
    // operation does not have this shape.
    if (operation->SourcesCount() != 2) {
        return nullptr;
    }
    Operand* src0 = operation->GetSource(0);
    Operand* src1 = operation->GetSource(1);
    // Operand values are signed, so the mask 0xFFF00000 has to be compared as -1048576.
    const auto maskValue = static_cast<std::int32_t>(mask);
    if (src0->Type() == OperandType::ConstantBuffer) {
        if (src1->Type() == OperandType::ConstantBuffer) {
            // No mask value is known at this point, so the mask argument plays no part and the
            // slot decides: slot 1 in src0 yields src1, and another slot yields src0.
            return src0->GetCbufSlot() == 1 ? src1 : src0;
        }
        if (src1->Type() == OperandType::Constant && src1->Value() == maskValue) {
            return src0;
        }
    } else if (src0->Type() == OperandType::Constant && src0->Value() == maskValue &&
               src1->Type() == OperandType::ConstantBuffer) {
        return src1;
    }
    return nullptr;
}

// Settles the type if asked and then binds; this order matters because the binding request carries
// the type. The offset and slot may be packed pairs, and the accessor is queried with the same
// pair that the binding is requested for.
void SetHandle(ResourceManager& resourceManager, IGpuAccessor& gpuAccessor, TextureOperation* texOp,
               std::int32_t cbufOffset, std::int32_t cbufSlot, bool rewriteSamplerType, bool isImage) {
    if (rewriteSamplerType) {
        SamplerType newType = gpuAccessor.QuerySamplerType(cbufOffset, cbufSlot);
        // A query takes over whatever type the accessor reports. Other accesses change in the one
        // case of a buffer that is really a 1D texture, because their coordinates are already laid
        // out for the type they have.
        if (InstructionExtensions::IsTextureQuery(texOp->Inst())) {
            texOp->SetType(newType);
        } else if (texOp->Type() == SamplerType::TextureBuffer && newType == SamplerType::Texture1D &&
                   texOp->SourcesCount() >= 2) {
            // A 1D texture where the code expects a buffer: fetch row 0 of a 2D texture, at
            // level 0, which covers 1D textures of any width.
            texOp->InsertSource(2, OperandHelper::Constant(0));
            // Source 0 is the handle and source 1 the x coordinate, so {handle, x} has just become
            // {handle, x, 0}. An integer fetch without a level now gets level 0 as well, giving
            // {handle, x, 0, 0}. A level that was there before has moved up to position 3 and is
            // kept.
            if (!isImage && (texOp->Flags() & TextureFlags::IntCoords) != TextureFlags::None &&
                (texOp->Flags() & TextureFlags::LodLevel) == TextureFlags::None) {
                texOp->SetFlags(texOp->Flags() | TextureFlags::LodLevel);
                texOp->InsertSource(3, OperandHelper::Constant(0));
            }
            texOp->SetType(SamplerType::Texture2D);
        }
    }

    // The request describes an ordinary access, hence the Bindless flag is masked out of the flags
    // passed along.
    SetBindingPair binding = resourceManager.GetTextureOrImageBinding(
        texOp->Inst(), texOp->Type(), texOp->Format(), texOp->Flags() & ~TextureFlags::Bindless, cbufSlot, cbufOffset);
    texOp->SetBinding(binding);
}

// Texture word from bit 0, sampler field from bit 14, kind from bit 28. Texture word 8, sampler id
// 5 and kind 3 give 8 | 0x14000 | 0x30000000 = 0x30014008. The first two values must stay below
// 16384, or they run into the next field. Callers pass kinds 1 to 3, which keeps results apart
// from FallbackHandle, where the same top bits hold 4.
std::int32_t PackHandle(std::uint32_t textureWord, std::uint32_t samplerField, std::uint32_t kind) {
    return static_cast<std::int32_t>(textureWord | (samplerField << 14) | (kind << 28));
}

// True means that texOp is bound; false means that the handle has no shape known here and that
// texOp is unchanged. Sampling and queries accept one word or a combined pair, images one word.
bool TryConvertBindless(BasicBlock* block, ResourceManager& resourceManager, IGpuAccessor& gpuAccessor,
                        TextureOperation* texOp) {
    const Instruction inst = texOp->Inst();

    if (inst == Instruction::TextureSample || InstructionExtensions::IsTextureQuery(inst)) {
        Operand* bindlessHandle = texOp->GetSource(0);
        // A Shuffle between the handle and its use is looked through, so that the word behind it
        // can be recognised.
        if (Operation* shuffle = AssignedBy(bindlessHandle, Instruction::Shuffle); shuffle != nullptr) {
            bindlessHandle = Utils::SourceOrNull(shuffle, 0);
        }
        bindlessHandle = Utils::FindLastOperation(bindlessHandle, block);
        if (bindlessHandle == nullptr) {
            return false;
        }

        // A buffer may really be a 1D texture, and a query must report the bound texture's type.
        bool rewriteSamplerType = texOp->Type() == SamplerType::TextureBuffer ||
                                  inst == Instruction::TextureQuerySamples || inst == Instruction::TextureQuerySize;

        // A single word holds both parts of the handle, so its offset and slot are passed on
        // without packing.
        if (bindlessHandle->Type() == OperandType::ConstantBuffer) {
            SetHandle(resourceManager, gpuAccessor, texOp, bindlessHandle->GetCbufOffset(),
                      bindlessHandle->GetCbufSlot(), rewriteSamplerType, false);
            return true;
        }

        // A handle that is not a local variable sends null in and gets null back, which the test
        // below rejects.
        Operation* handleCombineOp =
            TryGetOperation(IsOfType(bindlessHandle, OperandType::LocalVariable) ? bindlessHandle->AsgOp() : nullptr);
        if (handleCombineOp == nullptr || handleCombineOp->Inst() != Instruction::BitwiseOr ||
            handleCombineOp->SourcesCount() != 2) {
            return false;
        }

        Operand* src0 = Utils::FindLastOperation(handleCombineOp->GetSource(0), block);
        Operand* src1 = Utils::FindLastOperation(handleCombineOp->GetSource(1), block);
        // After the swap a lone constant sits in src1, the one place where a constant sampler id
        // is looked for. Two constants are not swapped and are refused further down, as src0 must
        // be a constant-buffer word.
        if (src0->Type() == OperandType::Constant && src1->Type() != OperandType::Constant) {
            std::swap(src0, src1);
        }

        // 1: texture and sampler words masked apart; 2: a sampler id shifted into place; 3: a
        // constant sampler id.
        std::uint32_t handleType = 1;

        Operation* src0Op = Utils::AssigningOperation(src0);
        if (src0Op != nullptr) {
            Operation* src1Op = Utils::AssigningOperation(src1);
            if (src1Op != nullptr && src0Op->Inst() == Instruction::BitwiseAnd &&
                src1Op->Inst() == Instruction::BitwiseAnd) {
                // The halves of (a & 0xFFFFF) | (b & 0xFFF00000) may come in either order, so the
                // pairing is tried both ways. Texture and sampler must be found in the same
                // attempt; half a match does not count.
                Operand* texture = GetSourceForMaskedHandle(src0Op, 0xFFFFF);
                Operand* sampler = GetSourceForMaskedHandle(src1Op, 0xFFF00000);
                if (texture == nullptr || sampler == nullptr) {
                    texture = GetSourceForMaskedHandle(src1Op, 0xFFFFF);
                    sampler = GetSourceForMaskedHandle(src0Op, 0xFFF00000);
                }
                if (texture == nullptr || sampler == nullptr) {
                    return false;
                }
                src0 = texture;
                src1 = sampler;
            } else if (src0Op->Inst() == Instruction::ShiftLeft && src0Op->SourcesCount() == 2 &&
                       Utils::IsConstant(src0Op->GetSource(1), 20)) {
                // The shifted sampler id was in src0, so the roles are exchanged: src0 has to end
                // up as the texture word. The id is fetched through src0Op, which still points at
                // the shift after src0 is overwritten.
                handleType = 2;
                src0 = src1;
                src1 = src0Op->GetSource(0);
            }
        } else if (Operation* shift = AssignedBy(src1, Instruction::ShiftLeft);
                   shift != nullptr && shift->SourcesCount() == 2 && Utils::IsConstant(shift->GetSource(1), 20)) {
            // The roles are right already, so just the shift is dropped; kind 2 in the packed word
            // records that the sampler word holds an unshifted id.
            src1 = shift->GetSource(0);
            handleType = 2;
        } else if (src1->Type() == OperandType::Constant && (src1->Value() & HandleIndexMask) == 0) {
            // The low 20 bits must be clear, since they would otherwise alter the texture part.
            // 0x00500000 qualifies and gives sampler id 5, while 0x00500001 keeps type 1 and is
            // refused below because src1 is no constant-buffer word.
            handleType = 3;
        }

        // Catches the shapes left unmatched above: a local still in src0 means that the texture
        // word could not be traced.
        if (src0->Type() != OperandType::ConstantBuffer) {
            return false;
        }
        const auto textureWord = static_cast<std::uint32_t>(src0->GetCbufOffset());
        const auto textureSlot = static_cast<std::uint32_t>(src0->GetCbufSlot());

        if (handleType == 3) {
            // The cast makes the shift unsigned, so 0xFFF00000 gives 4095 rather than a value
            // extended with its sign.
            std::uint32_t samplerId = static_cast<std::uint32_t>(src1->Value()) >> SamplerIndexShift;
            // The upper half of the slot is the same 1 that sampler slot 0 would give; kind 3
            // marks the sampler field as an id instead of a word offset.
            SetHandle(resourceManager, gpuAccessor, texOp, PackHandle(textureWord, samplerId, 3),
                      static_cast<std::int32_t>(textureSlot | (1u << 16)), rewriteSamplerType, false);
            return true;
        }
        if (src1->Type() == OperandType::ConstantBuffer) {
            const auto samplerWord = static_cast<std::uint32_t>(src1->GetCbufOffset());
            const auto samplerSlot = static_cast<std::uint32_t>(src1->GetCbufSlot());
            // The sampler slot is stored plus one, so that slot 0 differs from having no sampler
            // slot. Texture slot 2 and sampler slot 3 give 2 | (4 << 16) = 0x40002.
            SetHandle(resourceManager, gpuAccessor, texOp, PackHandle(textureWord, samplerWord, handleType),
                      static_cast<std::int32_t>(textureSlot | ((samplerSlot + 1) << 16)), rewriteSamplerType, false);
            return true;
        }
        return false;
    }

    if (InstructionExtensions::IsImage(inst)) {
        // An image has no sampler part to combine, so a word read directly from a constant buffer
        // is the one shape accepted.
        Operand* bindlessHandle = Utils::FindLastOperation(texOp->GetSource(0), block);
        if (bindlessHandle == nullptr || bindlessHandle->Type() != OperandType::ConstantBuffer) {
            return false;
        }
        std::int32_t cbufOffset = bindlessHandle->GetCbufOffset();
        std::int32_t cbufSlot = bindlessHandle->GetCbufSlot();
        // The format is settled before SetHandle, which passes it on in the binding request.
        const TextureFormat named = texOp->Format();
        if (inst == Instruction::ImageAtomic &&
            (named == TextureFormat::Unknown || named == TextureFormat::R32Uint || named == TextureFormat::R32Sint)) {
            // The image found is asked as a bound one is, whether the instruction named a type or not.
            texOp->SetFormat(StructuredIr::ShaderProperties::GetTextureFormatAtomic(gpuAccessor, cbufOffset, cbufSlot,
                                                                                    named, texOp->Flags()));
        } else if (texOp->Format() == TextureFormat::Unknown) {
            TextureFlags flags = texOp->Flags();
            texOp->SetFormat(
                StructuredIr::ShaderProperties::GetTextureFormat(gpuAccessor, cbufOffset, cbufSlot, flags));
            texOp->SetFlags(flags);
        }
        // An image typed as a buffer may also be backed by a 1D texture; the final argument keeps
        // SetHandle from adding a level source to it.
        SetHandle(resourceManager, gpuAccessor, texOp, cbufOffset, cbufSlot,
                  texOp->Type() == SamplerType::TextureBuffer, true);
        return true;
    }

    return false;
}

// Handles the host hands over through memory it can read at run time.
bool IsBindlessAccessAllowed(Operand* bindlessHandle) {
    if (bindlessHandle->Type() == OperandType::ConstantBuffer) {
        return true;
    }
    Operation* handleOp = Utils::AssigningOperation(bindlessHandle);
    // A Load from another kind of storage and a value computed by arithmetic are both refused.
    return handleOp != nullptr && handleOp->Inst() == Instruction::Load &&
           (handleOp->StorageKind() == StorageKind::Input || handleOp->StorageKind() == StorageKind::StorageBuffer);
}

// The type is tested first, so AsgOp is called on local variables alone and a null operand yields
// false.
bool IsAssignedByPhi(Operand* operand) {
    return IsOfType(operand, OperandType::LocalVariable) && operand->AsgOp() != nullptr &&
           operand->AsgOp()->AsPhi() != nullptr;
}

// Returns false before inserting anything if the handle's origin is not accepted. On success
// source 0 is an array index instead of a handle, and a texture access has its sampler index as
// source 1.
bool GenerateBindlessAccess(NodeCell* cell, ResourceManager& resourceManager, IGpuAccessor& gpuAccessor,
                            TextureOperation* texOp, bool separateSamplers) {
    const bool isImage = InstructionExtensions::IsImage(texOp->Inst());
    // The texture array is sampled through a sampler array of its own, which OpenGL cannot declare.
    if (!isImage && !separateSamplers) {
        return false;
    }
    Operand* bindlessHandle = texOp->GetSource(0);

    if (IsAssignedByPhi(bindlessHandle)) {
        PhiNode* phi = bindlessHandle->AsgOp()->AsPhi();
        for (std::int32_t index = 0; index < phi->SourcesCount(); index++) {
            Operand* source = phi->GetSource(index);
            // A source that is itself a phi is accepted without being followed; phis of a loop can
            // refer to one another, so following them would need a guard against going round.
            if (!IsAssignedByPhi(source) && !IsBindlessAccessAllowed(source)) {
                return false;
            }
        }
    } else if (!IsBindlessAccessAllowed(bindlessHandle)) {
        return false;
    }

    // Bits 0 to 19 of a handle pick the texture, bits 20 to 31 the sampler.
    Operand* textureHandle =
        InsertOp(cell, Instruction::BitwiseAnd, {bindlessHandle, OperandHelper::Constant(HandleIndexMask)});
    // The unsigned shift leaves zeros above the sampler part, so it needs no mask.
    Operand* samplerHandle =
        InsertOp(cell, Instruction::ShiftRightU32, {bindlessHandle, OperandHelper::Constant(SamplerIndexShift)});
    // The minimum is unsigned: texture part 7 stays 7, while 40 becomes 31.
    Operand* textureIndex =
        InsertOp(cell, Instruction::MinimumU32, {textureHandle, OperandHelper::Constant(FallbackArrayLength - 1)});
    texOp->SetSource(0, textureIndex);

    // Has to precede the binding request, which takes the format from texOp.
    Utils::SettleArrayAtomicFormat(texOp);
    SetBindingPair binding = resourceManager.GetTextureOrImageBinding(texOp->Inst(), texOp->Type(), texOp->Format(),
                                                                      texOp->Flags() & ~TextureFlags::Bindless, 0,
                                                                      FallbackHandle, FallbackArrayLength, !isImage);

    // Both indices come from the one handle: they vary together or not at all.
    const bool nonUniform = !Utils::IsUniform(textureIndex);
    if (isImage) {
        texOp->TurnIntoArray(binding);
        if (nonUniform) {
            texOp->SetFlags(texOp->Flags() | TextureFlags::NonUniformIndex);
        }
        return true;
    }

    Operand* samplerIndex =
        InsertOp(cell, Instruction::MinimumU32, {samplerHandle, OperandHelper::Constant(FallbackArrayLength - 1)});
    // The coordinates and later sources move up by one to make room right behind the texture
    // index.
    texOp->InsertSource(1, samplerIndex);

    // Slot and handle word are the same as for the texture array; SamplerType::None is what makes
    // this a request for the sampler array.
    SetBindingPair samplerBinding =
        resourceManager.GetTextureOrImageBinding(texOp->Inst(), SamplerType::None, texOp->Format(), TextureFlags::None,
                                                 0, FallbackHandle, FallbackArrayLength, false);
    texOp->TurnIntoArray(binding, samplerBinding);
    if (nonUniform) {
        texOp->SetFlags(texOp->Flags() | TextureFlags::NonUniformIndex);
        // The texture is picked per invocation by the generators; picking the sampler too would
        // take a case for every pair of the two arrays.
        const std::string where = texOp->OriginAddress() != TextureOperation::NoOriginAddress
                                      ? "Texture access at 0x" + Common::StringFormat::Hex(texOp->OriginAddress(), 4)
                                      : std::string("A texture access");
        gpuAccessor.Log(where + " picks its sampler per invocation, which the host cannot index: invocations that run "
                                "together may share one sampler.");
    }
    return true;
}

// Serves the log message. An image's name depends on the component type of its format as well,
// which is why the two kinds part here.
std::string TypeName(TextureOperation* texOp) {
    if (InstructionExtensions::IsImage(texOp->Inst())) {
        return SamplerTypeExtensions::GetGlslImageTypeName(texOp->Type(),
                                                           TextureFormatExtensions::GetComponentType(texOp->Format()));
    }
    return SamplerTypeExtensions::get_GlslTextureTypeName(texOp->Type());
}

} // namespace

// Without separateSamplers, a texture access that cannot be traced goes straight to the
// replacement by zeros, while an image can still use its array.
void BindlessElimination::RunPass(BasicBlock* block, ResourceManager& resourceManager, IGpuAccessor& gpuAccessor,
                                  bool separateSamplers) {
    NodeCell* cell = block->Operations().First();
    while (cell != nullptr) {
        // Taken before the cell is processed, since DeleteNode below may remove it. Operations
        // inserted in front of the cell are not visited by this walk.
        NodeCell* next = cell->Next();
        TextureOperation* texOp = cell->Value()->AsTextureOperation();
        if (texOp == nullptr || (texOp->Flags() & TextureFlags::Bindless) == TextureFlags::None ||
            texOp->SourcesCount() < 1) {
            cell = next;
            continue;
        }

        // Tracing comes first because it finds the exact binding, whereas the fixed arrays cap the
        // index and may reach another entry.
        if (TryConvertBindless(block, resourceManager, gpuAccessor, texOp) ||
            GenerateBindlessAccess(cell, resourceManager, gpuAccessor, texOp, separateSamplers)) {
            cell = next;
            continue;
        }

        gpuAccessor.Log("Failed to find handle source for bindless access of type \"" + TypeName(texOp) + "\".");

        // Later operations may still read these results, so they need a definition once the access
        // is gone. An access without destinations is removed with nothing in its place.
        for (std::int32_t index = 0; index < texOp->DestsCount(); index++) {
            Operand* dest = texOp->GetDest(index);
            if (dest != nullptr) {
                Operand* zero = OperandHelper::Constant(0);
                cell->List()->AddBefore(
                    cell, IrArena::New<Operation>(Instruction::Copy, dest, std::initializer_list<Operand*>{zero}));
            }
        }
        // Comes last because the copies above are placed relative to this cell.
        Utils::DeleteNode(cell, texOp);
        cell = next;
    }
}

} // namespace Shader::Translation::Optimizations
