/*
 * Turns IR into text in layers: blocks are built from nodes, and nodes from operands. The
 * printer's maps remember the numbers given to locals, labels and blocks, so a name stays the same
 * across the lines one printer writes. Block positions have to be registered before nodes are
 * printed, as BlocksText does, or a phi names its blocks by their own index. Each static Print
 * starts a fresh printer, so its numbering begins at 0 again.
 */
#include "Graphics.Shader/IntermediateRepresentation/IrPrinter.h"

#include "Common/StringFormat.h"
#include "Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Graphics.Shader/IntermediateRepresentation/CommentNode.h"
#include "Graphics.Shader/IntermediateRepresentation/Function.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/PhiNode.h"
#include "Graphics.Shader/IntermediateRepresentation/TextureOperation.h"

namespace Shader::IR {

using Common::StringFormat;

namespace {

// The opcode is named without its flags, since the flags are appended separately; a value with
// both flags shows both, FP32 first.
std::string InstructionText(Instruction inst) {
    std::string text = ToString(inst & Instruction::Mask);
    if ((inst & Instruction::FP32) != static_cast<Instruction>(0)) {
        text += "|FP32";
    }
    if ((inst & Instruction::FP64) != static_cast<Instruction>(0)) {
        text += "|FP64";
    }
    return text;
}

std::string FlagText(TextureFlags flags) {
    // The order of this table is the order of the names in the text, whatever the bits' values, so
    // reordering it changes the output that tests compare.
    static constexpr std::pair<TextureFlags, const char*> Names[] = {
        {TextureFlags::Bindless, "Bindless"},
        {TextureFlags::Gather, "Gather"},
        {TextureFlags::Derivatives, "Derivatives"},
        {TextureFlags::IntCoords, "IntCoords"},
        {TextureFlags::LodBias, "LodBias"},
        {TextureFlags::LodLevel, "LodLevel"},
        {TextureFlags::Offset, "Offset"},
        {TextureFlags::Offsets, "Offsets"},
        {TextureFlags::Coherent, "Coherent"},
        {TextureFlags::NonUniformIndex, "NonUniformIndex"},
        {TextureFlags::UndeclaredFormat, "UndeclaredFormat"},
    };
    std::string text;
    for (const auto& [flag, name] : Names) {
        if ((flags & flag) != TextureFlags::None) {
            text += text.empty() ? "" : "|";
            text += name;
        }
    }
    // The atomic part is taken out as one field and named as a whole, after the single flags.
    TextureFlags atomic = flags & TextureFlags::AtomicMask;
    if (atomic != TextureFlags::None) {
        text += text.empty() ? "" : "|";
        text += ToString(atomic);
    }
    // A bit covered by neither the table nor the atomic mask is not printed, so a value with only
    // such bits also reads "None".
    return text.empty() ? "None" : text;
}

std::string SamplerText(SamplerType type) {
    std::string text = ToString(type & SamplerType::Mask);
    if ((type & SamplerType::Array) != SamplerType::None) {
        text += "|Array";
    }
    if ((type & SamplerType::Multisample) != SamplerType::None) {
        text += "|Multisample";
    }
    if ((type & SamplerType::Shadow) != SamplerType::None) {
        text += "|Shadow";
    }
    return text;
}

} // namespace

std::string IrPrinter::OperandText(Operand* operand) {
    if (operand == nullptr) {
        return "null";
    }
    std::int32_t value = operand->Value();
    switch (operand->Type()) {
    case OperandType::Argument:
        return "arg" + StringFormat::Dec(value);
    case OperandType::Constant:
        // The cast prints the raw 32 bits without a sign: -1 gives 0xFFFFFFFF, and a float
        // constant shows its bit pattern.
        return "0x" + StringFormat::Hex(static_cast<std::uint32_t>(value));
    case OperandType::ConstantBuffer:
        return "cb" + StringFormat::Dec(operand->GetCbufSlot()) + "[" + StringFormat::Dec(operand->GetCbufOffset()) +
               "]";
    case OperandType::Label: {
        // The map's size is read before the insertion, so the first label gets 0 and the next 1; a
        // label already in the map keeps its number and the new one is dropped.
        auto [it, added] = labels_.try_emplace(operand, static_cast<std::int32_t>(labels_.size()));
        return "L" + StringFormat::Dec(it->second);
    }
    case OperandType::LocalVariable: {
        // Keyed by the operand's address, so two locals are the same name only if they are the
        // same object. Locals and labels count separately.
        auto [it, added] = locals_.try_emplace(operand, static_cast<std::int32_t>(locals_.size()));
        return "%" + StringFormat::Dec(it->second);
    }
    case OperandType::Register: {
        Register reg = operand->GetRegister();
        switch (reg.Type) {
        case RegisterType::Gpr:
            return "r" + StringFormat::Dec(reg.Index);
        case RegisterType::Predicate:
            return "p" + StringFormat::Dec(reg.Index);
        case RegisterType::Flag: {
            static constexpr const char* Flags[] = {"Z", "N", "C", "V"};
            // Only 0 to 3 index the name table; any other index, such as 4, prints as "f4".
            return reg.Index >= 0 && reg.Index < 4 ? Flags[reg.Index] : "f" + StringFormat::Dec(reg.Index);
        }
        }
        // Reached when the register type is none of the three above; the raw operand value is
        // shown instead.
        return "reg" + StringFormat::Hex(static_cast<std::uint32_t>(value));
    }
    case OperandType::Undefined:
        return "undef";
    }
    return "?" + StringFormat::Dec(static_cast<std::int32_t>(operand->Type()));
}

std::string IrPrinter::NodeText(INode* node) {
    if (CommentNode* comment = node->AsComment()) {
        return "// " + comment->Comment();
    }

    std::string text;
    if (PhiNode* phi = node->AsPhi()) {
        text = OperandText(phi->Dest()) + " = Phi";
        // A phi source is shown with its block. A block that was not registered appears with a
        // lower-case b and its own index, to tell it from a position in the printed list.
        for (std::int32_t i = 0; i < phi->SourcesCount(); i++) {
            BasicBlock* block = phi->GetBlock(i);
            auto it = blocks_.find(block);
            std::string blockName = it != blocks_.end()
                                        ? "B" + StringFormat::Dec(it->second)
                                        : (block == nullptr ? "null" : "b" + StringFormat::Dec(block->Index()));
            text += (i == 0 ? " [" : ", [") + blockName + ": " + OperandText(phi->GetSource(i)) + "]";
        }
        return text;
    }

    Operation* operation = node->AsOperation();
    // Destinations are named before sources, so in a fresh printer an addition of two new locals
    // reads "%0 = Add %1, %2".
    for (std::int32_t i = 0; i < operation->DestsCount(); i++) {
        text += (i == 0 ? "" : ", ") + OperandText(operation->GetDest(i));
    }
    if (operation->DestsCount() != 0) {
        text += " = ";
    }
    text += InstructionText(operation->Inst());
    if (operation->StorageKind() != StorageKind::None) {
        text += "<" + ToString(operation->StorageKind()) + ">";
    }
    if (TextureOperation* texture = node->AsTextureOperation()) {
        text += "{" + SamplerText(texture->Type()) + " fmt=" + ToString(texture->Format()) +
                " flags=" + FlagText(texture->Flags()) + " set=" + StringFormat::Dec(texture->Set()) +
                " binding=" + StringFormat::Dec(texture->Binding());
        // The sampler part, set before binding, appears as soon as either number differs from -1;
        // operations with both at -1 stay shorter.
        if (texture->SamplerBinding() != -1 || texture->SamplerSet() != -1) {
            text += " sampler=" + StringFormat::Dec(texture->SamplerSet()) + "," +
                    StringFormat::Dec(texture->SamplerBinding());
        }
        text += "}";
    }
    if (operation->Index() != 0) {
        text += " #" + StringFormat::Dec(operation->Index());
    }
    if (operation->ForcePrecise()) {
        text += " precise";
    }
    for (std::int32_t i = 0; i < operation->SourcesCount(); i++) {
        text += (i == 0 ? " " : ", ") + OperandText(operation->GetSource(i));
    }
    return text;
}

std::string IrPrinter::BlocksText(std::span<BasicBlock* const> blocks) {
    // All blocks are numbered before any is printed, since a successor or a phi source may name a
    // block further down. A block that is already in the map keeps its first position.
    for (std::size_t i = 0; i < blocks.size(); i++) {
        blocks_.try_emplace(blocks[i], static_cast<std::int32_t>(i));
    }
    auto name = [&](BasicBlock* block) {
        auto it = blocks_.find(block);
        return it != blocks_.end() ? "B" + StringFormat::Dec(it->second) : "b" + StringFormat::Dec(block->Index());
    };

    std::string text;
    for (BasicBlock* block : blocks) {
        // The verifier prints what it rejects, which may be a list with a hole in it.
        if (block == nullptr) {
            text += "null block\n";
            continue;
        }
        text += name(block);
        if (block->Next() != nullptr || block->Branch() != nullptr) {
            text += " (";
            if (block->Next() != nullptr) {
                text += "next " + name(block->Next());
            }
            if (block->Branch() != nullptr) {
                // The std::string is needed for the concatenation, as two character pointers
                // cannot be added.
                text += std::string(block->Next() != nullptr ? ", " : "") + "branch " + name(block->Branch());
            }
            text += ")";
        }
        text += ":\n";
        for (INode* node : block->Operations()) {
            text += "  " + NodeText(node) + "\n";
        }
    }
    return text;
}

std::string IrPrinter::Print(std::span<BasicBlock* const> blocks) {
    IrPrinter printer;
    return printer.BlocksText(blocks);
}

std::string IrPrinter::Print(const Function& function) {
    IrPrinter printer;
    return printer.BlocksText(function.Blocks());
}

// One printer covers the whole list, so a local keeps its number from line to line. The entries
// must not be null, as each is dereferenced.
std::string IrPrinter::Print(std::span<Operation* const> operations) {
    IrPrinter printer;
    std::string text;
    for (Operation* operation : operations) {
        text += printer.NodeText(operation) + "\n";
    }
    return text;
}

} // namespace Shader::IR
