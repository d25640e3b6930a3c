/*
 * Walks every operation of every function and removes texture and image accesses whose type
 * disagrees with the declaration at their set and binding. Two predicates decide first: queries
 * that hold on any declaration are passed over, and the rest are compared with the declared type.
 * For a misfit, the pass logs a note once per originating address, puts copies of 0 into the old
 * destinations ahead of the operation, and then deletes it. Bindings and types must be final
 * before it runs, since it reads the declarations and does not alter them.
 */
#include "Graphics.Shader/Translation/TextureTypeCheck.h"

#include "Common/EnumFlags.h"
#include "Graphics.Shader/Decoders/InstName.h"
#include "Graphics.Shader/Decoders/InstOp.h"
#include "Graphics.Shader/Instructions/InstEmit.h"
#include "Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Graphics.Shader/IntermediateRepresentation/Function.h"
#include "Graphics.Shader/IntermediateRepresentation/InstructionExtensions.h"
#include "Graphics.Shader/IntermediateRepresentation/IrVerifier.h"
#include "Graphics.Shader/IntermediateRepresentation/NodeCell.h"
#include "Graphics.Shader/IntermediateRepresentation/TextureOperation.h"
#include "Graphics.Shader/SamplerType.h"
#include "Graphics.Shader/StructuredIr/ShaderProperties.h"
#include "Graphics.Shader/Translation/Optimizations/Utils.h"
#include "Graphics.Shader/Translation/ResourceManager.h"
#include "Graphics.Shader/Translation/Transforms/NodeInserter.h"

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace Shader::Translation {

using IR::Instruction;
using IR::NodeCell;
using IR::TextureOperation;
using Transforms::NodeInserter;

namespace {

// Size and sample-count queries are answered from the declaration itself, whatever type the
// instruction assumed, so they hold on any declaration.
bool TakesDeclaredType(Instruction inst) {
    // The mask drops modifier bits, so a query carrying flags is still recognised by its base
    // instruction.
    const Instruction base = inst & Instruction::Mask;
    return base == Instruction::TextureQuerySize || base == Instruction::TextureQuerySamples;
}

// Whether the access can be carried out on a texture or image declared as the given type: only
// on that very type, except that a level-of-detail query reads a depth texture as any other.
bool FitsDeclaration(const TextureOperation& texOp, SamplerType declared) {
    if ((texOp.Inst() & Instruction::Mask) == Instruction::Lod) {
        // Shadow is cleared on both sides, so a query typed Texture2D fits a declaration of
        // Texture2D|Shadow. The other bits still count: Texture2D|Array against Texture2D does not
        // fit.
        return (declared & ~SamplerType::Shadow) == (texOp.Type() & ~SamplerType::Shadow);
    }
    return declared == texOp.Type();
}

// The kind and then each flag, as "Texture2D|Array|Shadow".
std::string TypeText(SamplerType type) {
    // Only the kind and the three flags listed below reach the text; a type with none of them is
    // the kind alone, without a bar.
    std::string text = ToString(type & SamplerType::Mask);
    for (SamplerType flag : {SamplerType::Array, SamplerType::Multisample, SamplerType::Shadow}) {
        if (Common::HasFlag(type, flag)) {
            text += '|';
            text += ToString(flag);
        }
    }
    return text;
}

} // namespace

void TextureTypeCheck::Run(std::span<IR::Function* const> functions, const ResourceManager& resourceManager,
                           IGpuAccessor& gpuAccessor) {
    const StructuredIr::ShaderProperties& properties = resourceManager.Properties();
    // One note per instruction, although the passes may have made several operations of it
    // (lookups only, never iterated).
    std::unordered_set<std::uint64_t> noted;

    for (IR::Function* function : functions) {
        if (function == nullptr) {
            continue;
        }
        // Kept per function, so that only functions that lost an access are verified again.
        bool changed = false;
        for (IR::BasicBlock* block : function->Blocks()) {
            NodeCell* cell = block->Operations().First();
            while (cell != nullptr) {
                // Taken before anything is changed, because the current cell may be deleted below.
                // The copies are inserted in front of the current cell, so the walk does not visit
                // them.
                NodeCell* next = cell->Next();
                TextureOperation* texOp = cell->Value()->AsTextureOperation();
                if (texOp == nullptr || TakesDeclaredType(texOp->Inst())) {
                    cell = next;
                    continue;
                }
                const bool isImage = IR::InstructionExtensions::IsImage(texOp->Inst());
                // Images and textures are declared in separate tables, so the same set and binding
                // pair must be looked up in the one that matches the instruction.
                const auto* declared = (isImage ? properties.Images() : properties.Textures())
                                           .find(SetBindingPair(texOp->Set(), texOp->Binding()));
                // An access with no declaration under its binding is left as it is: there is no
                // type to compare it with.
                if (declared == nullptr || FitsDeclaration(*texOp, declared->Type)) {
                    cell = next;
                    continue;
                }

                const std::uint64_t address = texOp->OriginAddress();
                // The set lives for the whole run, so an address met again, even in another
                // function, is still rewritten but not noted a second time. With a declared
                // Texture2D|Array and an access as Texture2D, the note reads "the program uses its
                // texture as type Texture2D|Array, not Texture2D".
                if (noted.insert(address).second) {
                    std::string reason = std::string("the program uses its ") + (isImage ? "image" : "texture") +
                                         " as type " + TypeText(declared->Type) + ", not " + TypeText(texOp->Type());
                    if (texOp->DestsCount() > 0) {
                        reason += "; the registers get 0";
                    }
                    Decoders::InstOp source;
                    source.Address = address;
                    source.Name = static_cast<Decoders::InstName>(texOp->OriginName());
                    Instructions::InstEmit::LogLeftOut(gpuAccessor, source, reason);
                }

                // Whatever the access would have written is 0 from here on.
                std::vector<IR::Operand*> dests(texOp->Dests().begin(), texOp->Dests().end());
                for (IR::Operand* dest : dests) {
                    // A destination slot can be empty. For the others the copy writes the very
                    // same operand, so later readers need no rewriting.
                    if (dest != nullptr) {
                        NodeInserter::BeforeInto(cell, Instruction::Copy, IR::StorageKind::None, dest,
                                                 {NodeInserter::Const(0)});
                    }
                }
                // Must come after the copies, which use this cell as their insertion point.
                Optimizations::Utils::DeleteNode(cell, texOp);
                changed = true;
                cell = next;
            }
        }
        if (changed) {
            IR::IrVerifier::AfterPass(function->Blocks(), "TextureTypeCheck");
        }
    }
}

} // namespace Shader::Translation
