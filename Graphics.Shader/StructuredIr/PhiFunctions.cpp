/*
 * Takes phi nodes out of the blocks it is given by routing each value through a fresh local. The
 * source blocks copy their operand into that local, and the phi's own place takes a copy from the
 * local to the phi's destination.
 */
#include "Graphics.Shader/StructuredIr/PhiFunctions.h"

#include "Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Graphics.Shader/IntermediateRepresentation/IrArena.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Graphics.Shader/IntermediateRepresentation/PhiNode.h"

#include <initializer_list>

namespace Shader::StructuredIr {

using IR::Instruction;
using IR::IrArena;

void PhiFunctions::Remove(std::span<IR::BasicBlock* const> blocks) {
    for (IR::BasicBlock* block : blocks) {
        IR::NodeCell* cell = block->Operations().First();
        while (cell != nullptr) {
            // Saved first because the cell is unlinked below.
            IR::NodeCell* next = cell->Next();
            IR::PhiNode* phi = cell->Value()->AsPhi();
            if (phi == nullptr) {
                cell = next;
                continue;
            }

            // The extra local keeps phis of one block independent. With a = phi(b) and b = phi(a)
            // on a loop edge, both old values are saved in temporaries before either destination
            // is assigned, so the swap survives.
            IR::Operand* temp = IR::OperandHelper::Local();
            for (const IR::PhiNode::PhiSource& source : phi->Sources()) {
                IR::Operation* copyOp = IrArena::New<IR::Operation>(
                    Instruction::Copy, temp, std::initializer_list<IR::Operand*>{source.Operand});
                source.Block->Append(copyOp);
                // The phi goes away, so it stops reading its sources.
                if (source.Operand->Type() == IR::OperandType::LocalVariable) {
                    source.Operand->UseOps().Remove(phi);
                }
            }

            IR::Operation* copyOp =
                IrArena::New<IR::Operation>(Instruction::Copy, phi->Dest(), std::initializer_list<IR::Operand*>{temp});
            // The phi's cell marks the insertion point, so it is removed after the copy is in.
            block->Operations().AddBefore(cell, copyOp);
            block->Operations().Remove(cell);

            cell = next;
        }
    }
}

} // namespace Shader::StructuredIr
