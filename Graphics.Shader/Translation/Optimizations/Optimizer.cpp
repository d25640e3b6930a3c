/*
 * Simplifies an SSA function by repeated sweeps that fold constants, forward copies and uniform
 * phis to their readers, match a few multi-instruction patterns and drop nodes whose results
 * nobody reads. The rewrites work through the use sets of operands: a reader moved to another
 * value leaves the old set, and an empty set is what makes a node removable. Several patterns only
 * turn an operation into a Copy and rely on a later visit to forward its source and unlink it. The
 * block rewrites are a separate entry point that goes over each block once.
 */
#include "Graphics.Shader/Translation/Optimizations/Optimizer.h"

#include "Graphics.Shader/IGpuAccessor.h"
#include "Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Graphics.Shader/IntermediateRepresentation/InstructionEffect.h"
#include "Graphics.Shader/IntermediateRepresentation/IoVariable.h"
#include "Graphics.Shader/IntermediateRepresentation/NodeCell.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Graphics.Shader/IntermediateRepresentation/PhiNode.h"
#include "Graphics.Shader/ShaderStage.h"
#include "Graphics.Shader/Translation/Optimizations/BindlessElimination.h"
#include "Graphics.Shader/Translation/Optimizations/BindlessToArray.h"
#include "Graphics.Shader/Translation/Optimizations/BranchElimination.h"
#include "Graphics.Shader/Translation/Optimizations/ConstantFolding.h"
#include "Graphics.Shader/Translation/Optimizations/DoubleToFloat.h"
#include "Graphics.Shader/Translation/Optimizations/Simplification.h"
#include "Graphics.Shader/Translation/Optimizations/Utils.h"
#include "Graphics.Shader/Translation/ResourceManager.h"
#include "Graphics.Shader/Translation/TargetGraphicsApi.h"
#include "Graphics.Shader/Translation/TransformContext.h"

#include <vector>

namespace Shader::Translation::Optimizations {

using IR::BasicBlock;
using IR::INode;
using IR::Instruction;
using IR::NodeCell;
using IR::Operand;
using IR::OperandType;
using IR::Operation;
using IR::PhiNode;

void Optimizer::RunBlockRewrites(TransformContext& context) {
    bool hostSupportsShaderFloat64 = context.GpuAccessor.QueryHostSupportsShaderFloat64();

    for (BasicBlock* block : context.Blocks) {
        if (context.TargetApi != TargetGraphicsApi::OpenGL) {
            BindlessToArray::RunPass(block, context.ResourceManager, context.GpuAccessor);
        } else {
            BindlessToArray::RunPassOgl(block, context.ResourceManager);
        }
        BindlessElimination::RunPass(block, context.ResourceManager, context.GpuAccessor,
                                     context.TargetApi != TargetGraphicsApi::OpenGL);
        if (context.Stage == ShaderStage::Fragment) {
            EliminateMultiplyByFragmentCoordW(block);
        }
        if (!hostSupportsShaderFloat64) {
            DoubleToFloat::RunPass(context.Hfm, block);
        }
    }
}

void Optimizer::RunOptimizationPasses(std::span<BasicBlock* const> blocks, ResourceManager& resourceManager) {
    while (RunSweep(blocks, resourceManager)) {
    }
}

bool Optimizer::RunSweep(std::span<BasicBlock* const> blocks, ResourceManager& resourceManager) {
    bool modified = false;

    for (BasicBlock* block : blocks) {
        NodeCell* cell = block->Operations().First();
        while (cell != nullptr) {
            // Taken now for the case that the node is removed below; otherwise the successor is
            // read after processing, so that nodes inserted after this one are visited too.
            NodeCell* nextIfRemoved = cell->Next();
            INode* node = cell->Value();
            Operation* operation = node->AsOperation();

            // Tested before folding, so no work goes into a node nobody reads. Phis and other
            // nodes that are not operations also take the branch below and never reach the
            // folding.
            bool isUnused = IsUnused(node);
            if (operation == nullptr || isUnused) {
                PhiNode* phi = node->AsPhi();
                if (phi != nullptr && !isUnused) {
                    // A successful propagation moves the phi's readers to its source, so the phi
                    // is dead and can be unlinked at once.
                    isUnused = PropagatePhi(phi);
                }
                if (isUnused) {
                    RemoveNode(block, cell);
                    modified = true;
                    cell = nextIfRemoved;
                    continue;
                }
                cell = cell->Next();
                continue;
            }

            // Neither call reports a change. If one leaves the operation as a Copy, the check
            // below sees the new instruction and forwards it in this same visit, which sets
            // modified.
            ConstantFolding::RunPass(resourceManager, operation);
            Simplification::RunPass(operation);

            // A Copy into anything but a local variable fails this test and stays in the block.
            if (DestIsLocalVar(operation)) {
                if (operation->Inst() == Instruction::Copy) {
                    PropagateCopy(operation);
                    RemoveNode(block, cell);
                    modified = true;
                    cell = nextIfRemoved;
                    continue;
                }
                // Only fragments have neighbours to take a derivative across; elsewhere the quad
                // arithmetic stays what the warp does with its lanes.
                if ((operation->Inst() == Instruction::PackHalf2x16 && PropagatePack(operation)) ||
                    (operation->Inst() == Instruction::ShuffleXor && resourceManager.Stage() == ShaderStage::Fragment &&
                     MatchDdxOrDdy(operation))) {
                    // A converted reader is no longer an unpack or a swizzled add, so the next
                    // sweep does not match it again and the conversion cannot keep the sweeps
                    // running.
                    modified = true;
                    // The pack or shuffle may go only if every reader was converted; one remaining
                    // reader of another kind still needs its value.
                    if (DestHasNoUses(operation)) {
                        RemoveNode(block, cell);
                        cell = nextIfRemoved;
                        continue;
                    }
                }
            }

            cell = cell->Next();
        }

        // Runs after the block's operations, so it sees conditions that were folded in this sweep.
        // Removing the branch through RemoveNode also releases its condition, which may leave the
        // node that computed it dead for the next sweep.
        if (BranchElimination::RunPass(block)) {
            RemoveNode(block, block->Operations().Last());
            modified = true;
        }
    }

    return modified;
}

void Optimizer::ReplaceUses(Operand* from, Operand* to) {
    if (from == nullptr) {
        return;
    }
    // SetSource changes use sets, so the loop walks a copy of the readers instead of the live set.
    thread_local std::vector<INode*> buffer;
    // Every reader leaves, so the set is emptied at once rather than one read at a time; the
    // readers then join the new value's set in the order they read the old one.
    std::vector<INode*>& users = from->UseOps().Snapshot(buffer);
    // With from and to the same operand the readers stay where they are, and clearing the set
    // would make a value in use look dead.
    if (from != to) {
        from->UseOps().Clear();
    }
    for (INode* useNode : users) {
        // One reader can hold the value in several sources, as in x * x, so the scan does not stop
        // at the first match.
        for (std::int32_t index = 0; index < useNode->SourcesCount(); index++) {
            if (useNode->GetSource(index) == from) {
                useNode->SetSource(index, to);
            }
        }
    }
}

void Optimizer::PropagateCopy(Operation* copyOp) {
    if (copyOp->SourcesCount() < 1) {
        return;
    }
    ReplaceUses(copyOp->Dest(), copyOp->GetSource(0));
}

bool Optimizer::PropagatePhi(PhiNode* phi) {
    if (!Utils::AreAllSourcesTheSameOperand(phi)) {
        return false;
    }
    // The sources are all the same operand, so the first stands for the rest: a phi of (a, a) has
    // its readers use a.
    ReplaceUses(phi->Dest(), phi->GetSource(0));
    return true;
}

bool Optimizer::PropagatePack(Operation* packOp) {
    Operand* dest = packOp->Dest();
    if (dest == nullptr || packOp->SourcesCount() != 2) {
        return false;
    }
    Operand* low = packOp->GetSource(0);
    Operand* high = packOp->GetSource(1);

    bool modified = false;
    thread_local std::vector<INode*> buffer;
    for (INode* useNode : dest->UseOps().Snapshot(buffer)) {
        Operation* unpack = useNode->AsOperation();
        if (unpack == nullptr || unpack->Inst() != Instruction::UnpackHalf2x16 || unpack->SourcesCount() < 1 ||
            unpack->GetSource(0) != dest) {
            continue;
        }
        // The index picks the half: with dest = pack(a, b), an unpack with index 1 becomes a copy
        // of b and one with index 0 a copy of a. The unpack no longer reads dest, which is how the
        // pack can end up without uses.
        unpack->TurnInto(Instruction::Copy, unpack->Index() == 1 ? high : low);
        modified = true;
    }
    return modified;
}

bool Optimizer::MatchDdxOrDdy(Operation* operation) {
    // A quad shuffle with the xor mask 1 (2) feeding a swizzled add that subtracts the value is
    // how the hardware takes a horizontal (vertical) screen-space derivative.
    if (operation->SourcesCount() != 3) {
        return false;
    }
    Operand* value = operation->GetSource(0);
    Operand* mask = operation->GetSource(1);
    if (!(Utils::IsConstant(mask, 1) || Utils::IsConstant(mask, 2)) ||
        !Utils::IsConstant(operation->GetSource(2), 0x1C03)) {
        return false;
    }
    Operand* dest = operation->Dest();
    if (dest == nullptr) {
        return false;
    }

    bool modified = false;
    thread_local std::vector<INode*> buffer;
    for (INode* useNode : dest->UseOps().Snapshot(buffer)) {
        Operation* swizzleAdd = useNode->AsOperation();
        // The order of the sources counts: the shuffled value has to come first and the same
        // unshuffled value second. A swizzled add with the two exchanged, or with a swizzle that
        // is not constant, is left as it is.
        if (swizzleAdd == nullptr || swizzleAdd->Inst() != Instruction::SwizzleAdd || swizzleAdd->SourcesCount() != 3 ||
            swizzleAdd->GetSource(0) != dest || swizzleAdd->GetSource(1) != value ||
            swizzleAdd->GetSource(2)->Type() != OperandType::Constant) {
            continue;
        }
        std::int32_t swizzle = swizzleAdd->GetSource(2)->Value();
        // Mask and swizzle have to agree: mask 1 with 0x99 gives Ddx, mask 2 with 0xA5 gives Ddy,
        // and a mixed pair such as 1 with 0xA5 is skipped. The derivative reads value directly, so
        // the shuffle loses this reader.
        if (mask->Value() == 1 && swizzle == 0x99) {
            swizzleAdd->TurnInto(Instruction::Ddx, value);
            modified = true;
        } else if (mask->Value() == 2 && swizzle == 0xA5) {
            swizzleAdd->TurnInto(Instruction::Ddy, value);
            modified = true;
        }
    }
    return modified;
}

void Optimizer::EliminateMultiplyByFragmentCoordW(BasicBlock* block) {
    // The rewrite changes an operation in place and neither adds nor removes nodes, so the list
    // can be walked directly.
    for (INode* node : block->Operations()) {
        Operation* operation = node->AsOperation();
        if (operation != nullptr) {
            EliminateMultiplyByFragmentCoordW(operation);
        }
    }
}

void Optimizer::EliminateMultiplyByFragmentCoordW(Operation* operation) {
    // (x * w) * (1 / w) with w the fragment coordinate's w: undoes the perspective division of
    // an input that was interpolated without perspective correction.
    constexpr Instruction MultiplyFP32 = Instruction::Multiply | Instruction::FP32;
    constexpr Instruction DivideFP32 = Instruction::Divide | Instruction::FP32;
    // Only this operand order is matched: the inner product as source 0 and the reciprocal as
    // source 1.
    if (operation->Inst() != MultiplyFP32 || operation->SourcesCount() != 2) {
        return;
    }

    // Recognises w by what the operand loads, not by the operand itself, so the multiply and the
    // division may use two separate loads of it.
    auto isFragmentCoordW = [](Operand* operand) {
        return operand != nullptr && operand->Type() == OperandType::LocalVariable &&
               Utils::IsInputLoad(operand->AsgOp(), IR::IoVariable::FragmentCoord, 3);
    };

    Operation* inner = Utils::AssigningOperation(operation->GetSource(0));
    if (inner == nullptr || inner == operation || inner->Inst() != MultiplyFP32 || inner->SourcesCount() != 2) {
        return;
    }
    Operand* input = inner->GetSource(0);
    // The multiplied value must itself be loaded from an input; any other value keeps its
    // multiplications.
    if (input->Type() != OperandType::LocalVariable || !Utils::IsInputLoad(input->AsgOp()) ||
        !isFragmentCoordW(inner->GetSource(1))) {
        return;
    }

    Operation* reciprocal = Utils::AssigningOperation(operation->GetSource(1));
    if (reciprocal == nullptr || reciprocal->Inst() != DivideFP32 || reciprocal->SourcesCount() != 2) {
        return;
    }
    Operand* one = reciprocal->GetSource(0);
    if (one->Type() != OperandType::Constant || one->AsFloat() != 1.0f || !isFragmentCoordW(reciprocal->GetSource(1))) {
        return;
    }

    // With an input of 6 and w of 2, the operations computed 6 * 2 = 12 and 12 * 0.5 = 6, which is
    // the input again. The inner multiply and the reciprocal are not touched here; if nothing else
    // reads them, a sweep removes them.
    operation->TurnInto(Instruction::Copy, input);
}

bool Optimizer::HasSideEffects(INode* node) {
    Operation* operation = node->AsOperation();
    // Phis and other nodes that are not operations only produce their value.
    if (operation == nullptr) {
        return false;
    }
    return IR::WritesBesidesItsValue(operation->Inst());
}

bool Optimizer::DestIsLocalVar(INode* node) {
    for (std::int32_t index = 0; index < node->DestsCount(); index++) {
        Operand* dest = node->GetDest(index);
        if (dest != nullptr && dest->Type() != OperandType::LocalVariable) {
            return false;
        }
    }
    // Also the result for a node without destinations, as in DestHasNoUses; callers that need a
    // destination must check for one themselves.
    return true;
}

bool Optimizer::DestHasNoUses(INode* node) {
    for (std::int32_t index = 0; index < node->DestsCount(); index++) {
        Operand* dest = node->GetDest(index);
        if (dest != nullptr && !dest->UseOps().IsEmpty()) {
            return false;
        }
    }
    return true;
}

bool Optimizer::IsUnused(INode* node) {
    // The count test is needed because both destination checks hold for a node with no
    // destinations. Without it, such a node would be deleted whenever HasSideEffects does not
    // report it.
    return !HasSideEffects(node) && node->DestsCount() != 0 && DestIsLocalVar(node) && DestHasNoUses(node);
}

void Optimizer::RemoveNode(BasicBlock* block, NodeCell* cell) {
    if (cell == nullptr) {
        return;
    }
    INode* first = cell->Value();
    // Only this cell leaves the list. Nodes that die in the loop below stay linked, so the
    // successor RunSweep took beforehand remains usable.
    block->Operations().Remove(cell);

    thread_local std::vector<INode*> queue;
    queue.clear();
    queue.push_back(first);
    // The queue grows while it is walked, and push_back may move its storage, hence the index
    // instead of an iterator.
    for (std::size_t position = 0; position < queue.size(); position++) {
        INode* node = queue[position];
        for (std::int32_t index = 0; index < node->SourcesCount(); index++) {
            Operand* source = node->GetSource(index);
            if (source == nullptr || source->Type() != OperandType::LocalVariable) {
                continue;
            }
            // Remove fails if the node is no longer in the set. For x * x the first source empties
            // the set and may queue the node assigning x; the second finds nothing and cannot
            // queue it again. The same holds when a sweep later unlinks a queued node whose uses
            // were already released here.
            if (!source->UseOps().Remove(node) || !source->UseOps().IsEmpty()) {
                continue;
            }
            // A node with another destination still in use (a sample's other components, a
            // shuffle's in-range flag) keeps its sources.
            INode* assigning = source->AsgOp();
            if (assigning != nullptr && IsUnused(assigning)) {
                queue.push_back(assigning);
            }
        }
    }
}

} // namespace Shader::Translation::Optimizations
