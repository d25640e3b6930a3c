/*
 * Walks the operations of a block and removes the need for 64-bit floats. Packing two words
 * becomes a call that returns a float, unpacking becomes a call that writes both words through
 * out-arguments, and other operations are retyped in place. InsertSoftFloat64 hands back the cell
 * that now stands for the operation, and the walk goes on from there.
 */
#include "Graphics.Shader/Translation/Optimizations/DoubleToFloat.h"

#include "Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Graphics.Shader/IntermediateRepresentation/IrArena.h"
#include "Graphics.Shader/IntermediateRepresentation/NodeCell.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Graphics.Shader/Translation/HelperFunctionManager.h"
#include "Graphics.Shader/Translation/HelperFunctionName.h"
#include "Graphics.Shader/Translation/Optimizations/Utils.h"

namespace Shader::Translation::Optimizations {

using IR::Instruction;
using IR::IrArena;
using IR::NodeCell;
using IR::Operand;
using IR::OperandHelper;
using IR::OperandType;
using IR::Operation;

void DoubleToFloat::RunPass(HelperFunctionManager& hfm, IR::BasicBlock* block) {
    // The loop header does not advance the cell, because the body may delete the cell it is
    // working on.
    for (NodeCell* cell = block->Operations().First(); cell != nullptr;) {
        if (cell->Value()->AsOperation() == nullptr) {
            cell = cell->Next();
            continue;
        }
        cell = InsertSoftFloat64(hfm, cell)->Next();
    }
}

NodeCell* DoubleToFloat::InsertSoftFloat64(HelperFunctionManager& hfm, NodeCell* cell) {
    Operation* operation = cell->Value()->AsOperation();
    IR::NodeList& list = *cell->List();

    if (operation->Inst() == Instruction::PackDouble2x32 && operation->SourcesCount() == 2) {
        std::int32_t functionId = hfm.GetOrCreateFunctionId(HelperFunctionName::ConvertDoubleToFloat);
        Operand* low = operation->GetSource(0);
        Operand* high = operation->GetSource(1);
        Operand* dest = operation->Dest();
        Operation* call = IrArena::New<Operation>(
            Instruction::Call, dest, std::initializer_list<Operand*>{OperandHelper::Constant(functionId), low, high});
        // The old cell marks the insertion point, so the call goes in before that cell is deleted.
        // The call writes the same destination operand, so later readers need no change.
        NodeCell* callCell = list.AddBefore(cell, call);
        Utils::DeleteNode(cell, operation);
        return callCell;
    }

    if (operation->Inst() == Instruction::UnpackDouble2x32 && operation->SourcesCount() == 1) {
        std::int32_t functionId = hfm.GetOrCreateFunctionId(HelperFunctionName::ConvertFloatToDouble);
        Operand* value = operation->GetSource(0);
        Operand* dest = operation->Dest();
        Operand* other = OperandHelper::Local();
        // The conversion writes both words, so each one needs an operand to receive it even when
        // the program uses one or neither.
        if (dest == nullptr) {
            dest = OperandHelper::Local();
        }
        // Index 0 asks for the low word and any other index for the high word; the half that was
        // not asked for goes to the spare local.
        Operand* lowWord = operation->Index() == 0 ? dest : other;
        Operand* highWord = operation->Index() == 0 ? other : dest;
        Operation* call = IrArena::New<Operation>(
            Instruction::Call, nullptr,
            std::initializer_list<Operand*>{OperandHelper::Constant(functionId), value, lowWord, highWord});
        NodeCell* callCell = list.AddBefore(cell, call);
        Utils::DeleteNode(cell, operation);
        // The call writes its out-arguments; the deleted unpack must not stay their assigning node.
        for (Operand* outArgument : {lowWord, highWord}) {
            // Only local variables have their assigning operation updated here; a destination of
            // another type is left alone.
            if (outArgument->Type() == OperandType::LocalVariable) {
                outArgument->SetAsgOp(call);
            }
        }
        return callCell;
    }

    // Everything else ends here, including a pack or unpack with an unexpected source count. The
    // change is made in place, so the cell remains valid for the walk.
    operation->TurnDoubleIntoFloat();
    return cell;
}

} // namespace Shader::Translation::Optimizations
