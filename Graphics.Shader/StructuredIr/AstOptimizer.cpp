/*
 * Walks the assignments of a function in program order, substitutes a variable's value into its
 * readers where that is allowed, and deletes assignments whose variable nobody reads. The def-use
 * sets link the two steps: replacing a source takes the reader out of the variable's uses, and an
 * empty set permits the deletion. Empty blocks are cleaned up last, because the deletions may have
 * produced some.
 */
#include "Graphics.Shader/StructuredIr/AstOptimizer.h"

#include "Common/FlatMap.h"
#include "Graphics.Shader/IntermediateRepresentation/InstructionEffect.h"
#include "Graphics.Shader/StructuredIr/AstAssignment.h"
#include "Graphics.Shader/StructuredIr/AstBlock.h"
#include "Graphics.Shader/StructuredIr/AstBlockVisitor.h"
#include "Graphics.Shader/StructuredIr/AstHelper.h"
#include "Graphics.Shader/StructuredIr/AstOperand.h"
#include "Graphics.Shader/StructuredIr/AstOperation.h"
#include "Graphics.Shader/StructuredIr/InstructionInfo.h"
#include "Graphics.Shader/StructuredIr/PropagationSafety.h"
#include "Graphics.Shader/StructuredIr/StructuredFunction.h"
#include "Graphics.Shader/StructuredIr/StructuredProgramContext.h"

#include <deque>
#include <utility>

namespace Shader::StructuredIr {

using IR::Instruction;

namespace {

// One Call among the readers is enough to keep the variable from being folded anywhere. A Call
// that merely writes it through an out-argument is a definition and does not count.
bool FeedsCall(const AstOperand* propVar) {
    for (IAstNode* use : propVar->Uses()) {
        AstOperation* operation = use->AsOperation();
        if (operation != nullptr && operation->Inst() == Instruction::Call) {
            return true;
        }
    }
    return false;
}

} // namespace

void AstOptimizer::Optimize(StructuredProgramContext& context) {
    Optimize(context.CurrentFunction(), context.DebugMode());
}

void AstOptimizer::Optimize(StructuredFunction* function, bool debugMode) {
    AstBlock* mainBlock = function->MainBlock();

    if (!debugMode) {
        PropagationSafety safety(mainBlock);
        AstBlockVisitor visitor(mainBlock);

        // Dropped from the locals once the walk is done: removing from the ordered set one by one
        // would cost a pass over the set each time. Looked up only, never iterated.
        Common::FlatMap<AstOperand*, bool> removedLocals;

        for (IAstNode* node : visitor.Visit()) {
            AstAssignment* assignment = node->AsAssignment();
            if (assignment == nullptr) {
                continue;
            }
            AstOperand* propVar =
                assignment->Destination() != nullptr ? assignment->Destination()->AsOperand() : nullptr;
            if (propVar == nullptr) {
                continue;
            }

            IAstNode* source = assignment->Source();
            bool hasSideEffects = HasSideEffects(source);
            // A single reader can take over any value without repeating work. With several readers
            // the expression is repeated at each, so x + y read twice keeps its variable.
            bool isWorthPropagating = !hasSideEffects && (propVar->Uses().Count() == 1 || IsWorthPropagating(source));

            // With a second definition, a reader might see a value other than this source.
            if (isWorthPropagating && propVar->Defs().Count() == 1 && !FeedsCall(propVar) &&
                safety.CanPropagate(assignment, propVar, source)) {
                PropagateExpression(propVar, source);
                safety.Propagated(source);
            }

            // Tested whether or not a fold took place, so assignments that were unread from the
            // start go too. The type test matters because other operands record no uses, and their
            // empty set proves nothing.
            if (propVar->Type() == IR::OperandType::LocalVariable && !hasSideEffects && propVar->Uses().IsEmpty()) {
                visitor.CurrentBlock()->Remove(assignment);
                removedLocals.emplace(propVar, true);
            }
        }

        if (!removedLocals.empty()) {
            function->Locals().removeIf([&](AstOperand* local) { return removedLocals.contains(local); });
        }
    }

    RemoveEmptyBlocks(mainBlock);
}

// Looks at the outermost operation only. Optimize never folds a source with side effects, so it
// nests none inside another expression.
bool AstOptimizer::HasSideEffects(IAstNode* node) {
    AstOperation* operation = node != nullptr ? node->AsOperation() : nullptr;
    if (operation == nullptr) {
        return false;
    }
    return IR::WritesBesidesItsValue(operation->Inst());
}

bool AstOptimizer::IsWorthPropagating(IAstNode* node) {
    AstOperation* operation = node != nullptr ? node->AsOperation() : nullptr;
    if (operation == nullptr || !InstructionInfo::IsUnary(operation->Inst())) {
        return false;
    }
    // A sample-count query names its texture by binding and may have no source at all.
    if (operation->SourcesCount() == 0) {
        return false;
    }
    // A Copy qualifies whatever it copies; another unary operation must act directly on an
    // operand, which keeps the repeated expression one level deep.
    return operation->GetSource(0)->AsOperand() != nullptr || operation->Inst() == Instruction::Copy;
}

void AstOptimizer::PropagateExpression(AstOperand* propVar, IAstNode* source) {
    // Replacing sources changes the use set, so the loop runs over a snapshot. The buffer is
    // shared by all calls on a thread, so nothing in the loop may call this function again.
    thread_local std::vector<IAstNode*> users;
    for (IAstNode* user : propVar->Uses().Snapshot(users)) {
        if (AstBlock* block = user->AsBlock()) {
            if (block->Condition() == propVar) {
                block->SetCondition(source);
            }
        } else if (AstOperation* operation = user->AsOperation()) {
            // A user is listed once however often it reads the variable, so all read positions are
            // checked: x * x needs both replaced. Out-arguments are left alone, being definitions.
            for (std::int32_t index = 0; index < operation->InArgumentsCount(); index++) {
                if (operation->GetSource(index) == propVar) {
                    operation->SetSource(index, source);
                }
            }
        } else if (AstAssignment* assignment = user->AsAssignment()) {
            if (assignment->Source() == propVar) {
                assignment->SetSource(source);
            }
        }
    }
}

// Blocks are queued in list order, so an If is handled before the Else that follows it.
void AstOptimizer::RemoveEmptyBlocks(AstBlock* mainBlock) {
    std::deque<AstBlock*> pending{mainBlock};

    while (!pending.empty()) {
        AstBlock* block = pending.front();
        pending.pop_front();

        for (IAstNode* node : *block) {
            if (AstBlock* child = node->AsBlock()) {
                pending.push_back(child);
            }
        }

        AstBlock* parent = block->Parent();
        // The main block has no parent and stays even when empty; an empty loop matches neither
        // branch below and stays too.
        if (parent == nullptr || block->Count() != 0) {
            continue;
        }

        // Fetched before the removal, which unlinks the block from its neighbours. Only an Else
        // directly behind the block is taken as its partner.
        IAstNode* next = AstHelper::Next(block);
        AstBlock* elseBlock = next != nullptr ? next->AsBlock() : nullptr;
        if (elseBlock != nullptr && elseBlock->Type() != AstBlockType::Else) {
            elseBlock = nullptr;
        }

        if (block->Type() == AstBlockType::If) {
            // The Else now runs exactly when the If would have been entered.
            if (elseBlock != nullptr) {
                // An Else cannot stand without its If, so "if (c) {} else { s }" becomes "if (!c)
                // { s }".
                elseBlock->TurnIntoIf(AstHelper::InverseCond(block->Condition()));
            }
            parent->Remove(block);
        } else if (block->Type() == AstBlockType::Else) {
            parent->Remove(block);
        }
    }
}

} // namespace Shader::StructuredIr
