/*
 * Rewrites goto and label pairs into structured blocks by moving the goto node through the tree.
 * Eliminate compares the depths of the two blocks, uses MoveOutward, Lift and MoveInward to bring
 * the goto into its label's block, then wraps the nodes between them through Enclose or
 * EncloseDoWhile and drops the goto. Until that last step the goto node marks a position, so it
 * has to be back in a block after each move. The steps share the tree itself and the statement's
 * IsLoop, which Eliminate may set and Lift clears.
 */
#include "Graphics.Shader/StructuredIr/GotoElimination.h"

#include "Common/Exception.h"
#include "Graphics.Shader/IntermediateRepresentation/IrArena.h"
#include "Graphics.Shader/StructuredIr/AstBlock.h"
#include "Graphics.Shader/StructuredIr/AstHelper.h"
#include "Graphics.Shader/StructuredIr/AstOperation.h"
#include "Graphics.Shader/StructuredIr/GotoStatement.h"

namespace Shader::StructuredIr {

using IR::Instruction;
using IR::IrArena;

namespace {

// Accepts null, so the results of Previous and Next can be passed straight in.
AstBlock* AsBlockOfType(IAstNode* node, AstBlockType type) noexcept {
    AstBlock* block = node != nullptr ? node->AsBlock() : nullptr;
    return block != nullptr && block->Type() == type ? block : nullptr;
}

// The If that an Else belongs to.
AstBlock* MatchingIf(AstBlock* elseBlock) {
    AstBlock* ifBlock = AsBlockOfType(AstHelper::Previous(elseBlock), AstBlockType::If);
    if (ifBlock == nullptr) {
        throw Common::InvalidOperationException("Found an else without a matching if.");
    }
    return ifBlock;
}

// A LogicalNot made only to be compared is dropped again, so that it does not stay behind as a use
// of the goto temporary.
void DiscardCond(AstOperation* cond) {
    AstHelper::RemoveUse(cond->GetSource(0), cond);
}

} // namespace

void GotoElimination::Eliminate(std::span<GotoStatement* const> gotos) {
    // The test reads the index before the decrement, so three gotos give 2, 1, 0 and an empty span
    // gives no pass.
    for (std::size_t position = gotos.size(); position-- > 0;) {
        GotoStatement* stmt = gotos[position];

        AstBlock* gBlock = ParentBlock(stmt->Goto);
        AstBlock* lBlock = ParentBlock(stmt->Label);

        if (gBlock == nullptr || lBlock == nullptr) {
            throw Common::InvalidOperationException("A goto or its label is not placed in the function.");
        }

        // Levels are taken afresh for each goto, since handling another one may have put new
        // blocks around either node.
        std::int32_t gLevel = Level(gBlock);
        std::int32_t lLevel = Level(lBlock);

        if (IndirectlyRelated(gBlock, lBlock, gLevel, lLevel)) {
            AstBlock* drBlock = gBlock;
            std::int32_t drLevel = gLevel;

            // Climbs from the goto to the nearest block that also encloses the label. With the two
            // in separate Ifs at level 2 of main, the first step reaches main at level 1 and
            // stops.
            do {
                drBlock = drBlock->Parent();
                drLevel--;
                if (drBlock == nullptr) {
                    throw Common::InvalidOperationException("A goto and its label lie in different functions.");
                }
            } while (!DirectlyRelated(drBlock, lBlock, drLevel, lLevel));

            MoveOutward(stmt, gLevel, drLevel);

            gBlock = drBlock;
            gLevel = drLevel;

            if (AstBlock* elseBlock = AsBlockOfType(AstHelper::Previous(stmt->Goto), AstBlockType::Else)) {
                // The move may have enclosed the label in a new Else; the label then lies before
                // the goto, and only a loop reaches it again.
                lBlock = ParentBlock(stmt->Label);
                lLevel = Level(lBlock);

                // The Else is a child of the goto's new block, hence gLevel + 1; the test holds
                // when the label sits in that Else or deeper.
                if (!IndirectlyRelated(elseBlock, lBlock, gLevel + 1, lLevel)) {
                    stmt->IsLoop = true;
                }
            }
        }

        if (DirectlyRelated(gBlock, lBlock, gLevel, lLevel)) {
            if (gLevel > lLevel) {
                MoveOutward(stmt, gLevel, lLevel);
            } else {
                // MoveInward expects the label ahead of the goto, so a backward jump is first
                // turned into a forward one.
                if (stmt->IsLoop) {
                    Lift(stmt);
                }
                MoveInward(stmt);
            }
        }

        gBlock = ParentBlock(stmt->Goto);

        if (stmt->IsLoop) {
            EncloseDoWhile(stmt, gBlock, stmt->Label);
        } else {
            // The nodes up to the label run only when the jump is not taken; when the label
            // follows the goto directly, nothing is wrapped.
            Enclose(gBlock, AstBlockType::If, stmt->Condition(), AstHelper::Next(stmt->Goto), stmt->Label);
        }

        gBlock->Remove(stmt->Goto);
    }
}

// Works in two passes, loops first, because a break has to sit inside the loop it leaves, while
// other blocks only need their remaining nodes guarded. With the goto in an If at level 4, inside
// a DoWhile at level 3, and a target level of 1, the first pass sets the goto right after the loop
// at level 2 and the second takes it on to level 1.
void GotoElimination::MoveOutward(GotoStatement* stmt, std::int32_t gLevel, std::int32_t lLevel) {
    AstBlock* origin = ParentBlock(stmt->Goto);
    AstBlock* block = origin;

    // Every loop left on the way out is left through a conditional break.
    AstBlock* loopBlock = origin;
    std::int32_t loopLevel = gLevel;

    while (loopLevel > lLevel) {
        AstBlock* child = loopBlock;
        loopBlock = loopBlock->Parent();
        loopLevel--;

        if (child->Type() == AstBlockType::DoWhile) {
            EncloseSingleInst(stmt, Instruction::LoopBreak);

            block->Remove(stmt->Goto);
            loopBlock->AddAfter(child, stmt->Goto);

            block = loopBlock;
            gLevel = loopLevel;
        }
    }

    // The rest of every block the goto leaves is skipped when the jump is taken.
    bool tryInsertElse = stmt->IsUnconditional() && origin->Type() == AstBlockType::If;

    while (gLevel > lLevel) {
        Enclose(block, AstBlockType::If, stmt->Condition(), AstHelper::Next(stmt->Goto));

        block->Remove(stmt->Goto);

        // The goto cannot go between an If and its Else; it goes after the Else.
        IAstNode* child = block;
        if (AstBlock* elseBlock = AsBlockOfType(AstHelper::Next(block), AstBlockType::Else)) {
            child = elseBlock;
        }

        block = block->Parent();
        block->AddAfter(child, stmt->Goto);
        gLevel--;

        // Holds only on the step out of the original If, and only when no Else follows that If
        // already.
        if (tryInsertElse && child == origin) {
            // What followed the unconditional jump's If now runs only when the If did not.
            AstBlock* lBlock = ParentBlock(stmt->Label);
            IAstNode* last = block == lBlock && !stmt->IsLoop ? stmt->Label : nullptr;

            AstBlock* newBlock = Enclose(block, AstBlockType::Else, nullptr, AstHelper::Next(stmt->Goto), last);
            // The goto must not stay between the If and its new Else, because MatchingIf looks for
            // the If directly before the Else.
            if (newBlock != nullptr) {
                block->Remove(stmt->Goto);
                block->AddAfter(newBlock, stmt->Goto);
            }
        }
    }
}

// Walks from the outermost block on the path to the label's own, each time guarding the nodes
// before the next block and making the goto that block's first node. A DoWhile on the path keeps
// its condition, since its body is entered without a test.
void GotoElimination::MoveInward(GotoStatement* stmt) {
    AstBlock* block = ParentBlock(stmt->Goto);
    std::vector<AstBlock*> path = BackwardsPath(block, ParentBlock(stmt->Label));

    for (std::size_t position = path.size(); position-- > 0;) {
        AstBlock* child = path[position];
        IAstNode* last = child;

        if (child->Type() == AstBlockType::If) {
            // The If is entered when the jump is taken.
            if (!ContainsCondComb(child->Condition(), Instruction::LogicalOr, stmt->Condition())) {
                child->OrCondition(stmt->Condition());
            }
        } else if (child->Type() == AstBlockType::Else) {
            // The matching If is skipped when the jump is taken, so the Else is entered.
            AstBlock* ifBlock = MatchingIf(child);

            // With If condition c and jump condition t, the If now runs on c && !t, so a taken
            // jump lands in the Else.
            AstOperation* cond = AstHelper::InverseCond(stmt->Condition());
            if (!ContainsCondComb(ifBlock->Condition(), Instruction::LogicalAnd, cond)) {
                ifBlock->AndCondition(cond);
            } else {
                DiscardCond(cond);
            }

            // The guarded range ends before the If, which keeps the pair adjacent.
            last = ifBlock;
        }

        Enclose(block, AstBlockType::If, stmt->Condition(), AstHelper::Next(stmt->Goto), last);

        block->Remove(stmt->Goto);
        child->AddFirst(stmt->Goto);

        block = child;
    }
}

// Wraps everything from the outermost block around the label up to the goto in a DoWhile that
// repeats when the jump is taken, then puts the goto at the head of the loop body. On the repeat
// the goto comes before the label, so the jump counts as forward from here on.
void GotoElimination::Lift(GotoStatement* stmt) {
    AstBlock* block = ParentBlock(stmt->Goto);
    std::vector<AstBlock*> path = BackwardsPath(block, ParentBlock(stmt->Label));
    if (path.empty()) {
        throw Common::InvalidOperationException("The goto's label does not lie in a block inside the goto's block.");
    }

    AstBlock* loopFirstStmt = path.back();
    // A loop starting at the Else would cut it off from its If.
    if (loopFirstStmt->Type() == AstBlockType::Else) {
        loopFirstStmt = MatchingIf(loopFirstStmt);
    }

    AstBlock* newBlock = EncloseDoWhile(stmt, block, loopFirstStmt);

    block->Remove(stmt->Goto);
    newBlock->AddFirst(stmt->Goto);

    stmt->IsLoop = false;
}

AstBlock* GotoElimination::EncloseDoWhile(GotoStatement* stmt, AstBlock* block, IAstNode* node) {
    if (block->Type() == AstBlockType::DoWhile && node == block->First()) {
        // A continue is needed unless the goto ends the loop and the loop already repeats exactly
        // when the jump is taken.
        if (AstHelper::Next(stmt->Goto) != nullptr || block->Condition() != stmt->Condition()) {
            EncloseSingleInst(stmt, Instruction::LoopContinue);
        }

        // A continue in a do-while goes on to the loop's test, so that test must also hold when
        // the jump is taken.
        if (!ContainsCondComb(block->Condition(), Instruction::LogicalOr, stmt->Condition())) {
            block->OrCondition(stmt->Condition());
        }

        return block;
    }

    return Enclose(block, AstBlockType::DoWhile, stmt->Condition(), node, stmt->Goto);
}

// Builds the If directly because Enclose would invert the condition, and the break or continue
// must run when the jump is taken. The goto stays in front of the new If.
void GotoElimination::EncloseSingleInst(GotoStatement* stmt, Instruction inst) {
    AstBlock* block = ParentBlock(stmt->Goto);

    AstBlock* newBlock = IrArena::New<AstBlock>(AstBlockType::If, stmt->Condition());
    block->AddAfter(stmt->Goto, newBlock);
    newBlock->AddFirst(IrArena::New<AstOperation>(inst, std::initializer_list<IAstNode*>{}));
}

AstBlock* GotoElimination::Enclose(AstBlock* block, AstBlockType type, IAstNode* cond, IAstNode* first,
                                   IAstNode* last) {
    if (first == last) {
        return nullptr;
    }

    AstOperation* inverted = nullptr;
    if (type == AstBlockType::If) {
        inverted = AstHelper::InverseCond(cond);
        cond = inverted;
    }

    // A single block of this type and condition already does the job.
    if (AstHelper::Next(first) == last && BlockMatches(first, type, cond)) {
        if (inverted != nullptr) {
            DiscardCond(inverted);
        }
        return first->AsBlock();
    }

    AstBlock* newBlock = IrArena::New<AstBlock>(type, cond);
    block->AddBefore(first, newBlock);

    while (first != last) {
        if (first == nullptr) {
            throw Common::InvalidOperationException("The end of the enclosed range does not follow its start.");
        }
        // The successor is read before Remove takes the node out of the list.
        IAstNode* next = AstHelper::Next(first);
        block->Remove(first);
        newBlock->Add(first);
        first = next;
    }

    return newBlock;
}

// Argument order does not matter: the deeper block climbs until it meets the other or passes its
// level. From levels 4 and 2 it compares at 4, 3 and 2, then gives up. The levels must be the
// blocks' real depths, or the climb ends at the wrong place.
bool GotoElimination::DirectlyRelated(AstBlock* lBlock, AstBlock* rBlock, std::int32_t lLevel, std::int32_t rLevel) {
    // Blocks of one level are siblings or unrelated.
    if (lLevel == rLevel) {
        return false;
    }

    AstBlock* block = lLevel > rLevel ? lBlock : rBlock;
    AstBlock* other = lLevel > rLevel ? rBlock : lBlock;
    std::int32_t blockLevel = lLevel > rLevel ? lLevel : rLevel;
    std::int32_t otherLevel = lLevel > rLevel ? rLevel : lLevel;

    while (block != nullptr && blockLevel >= otherLevel) {
        if (block == other) {
            return true;
        }
        block = block->Parent();
        blockLevel--;
    }

    return false;
}

bool GotoElimination::IndirectlyRelated(AstBlock* lBlock, AstBlock* rBlock, std::int32_t lLevel, std::int32_t rLevel) {
    return !(lBlock == rBlock || DirectlyRelated(lBlock, rBlock, lLevel, rLevel));
}

bool GotoElimination::BlockMatches(IAstNode* node, AstBlockType type, IAstNode* cond) {
    AstBlock* block = AsBlockOfType(node, type);
    return block != nullptr && IsSameCond(block->Condition(), cond);
}

// Nodes are compared by identity, except that two LogicalNot nodes match when they negate the same
// node, because a newly made inversion is a node of its own. So !t matches another !t, but t does
// not match !t.
bool GotoElimination::IsSameCond(IAstNode* lCond, IAstNode* rCond) {
    AstOperation* lCondOp = lCond != nullptr ? lCond->AsOperation() : nullptr;
    if (lCondOp != nullptr && lCondOp->Inst() == Instruction::LogicalNot) {
        AstOperation* rCondOp = rCond != nullptr ? rCond->AsOperation() : nullptr;
        if (rCondOp == nullptr || rCondOp->Inst() != lCondOp->Inst() || lCondOp->SourcesCount() == 0 ||
            rCondOp->SourcesCount() == 0) {
            return false;
        }
        lCond = lCondOp->GetSource(0);
        rCond = rCondOp->GetSource(0);
    }
    return lCond == rCond;
}

// Follows the first sources down a chain and tests the second source at each step. In ((a || t1)
// || t2) a search for t1 passes t2, steps left and finds it. Callers use this to avoid joining the
// same condition twice.
bool GotoElimination::ContainsCondComb(IAstNode* node, Instruction inst, IAstNode* cond) {
    while (node != nullptr) {
        AstOperation* operation = node->AsOperation();
        if (operation == nullptr || operation->SourcesCount() != 2) {
            break;
        }
        if (operation->Inst() == inst && IsSameCond(operation->GetSource(1), cond)) {
            return true;
        }
        node = operation->GetSource(0);
    }
    return false;
}

AstBlock* GotoElimination::ParentBlock(IAstNode* node) noexcept {
    return node->Parent();
}

// Empty when both are the same block; throws when the climb runs out of parents without meeting
// top.
std::vector<AstBlock*> GotoElimination::BackwardsPath(AstBlock* top, AstBlock* bottom) {
    std::vector<AstBlock*> path;
    AstBlock* block = bottom;
    while (block != top) {
        if (block == nullptr) {
            throw Common::InvalidOperationException(
                "The goto's label does not lie in a block inside the goto's block.");
        }
        path.push_back(block);
        block = block->Parent();
    }
    return path;
}

// Counts the block itself, so null gives 0 and a block nested two deep in main gives 3.
std::int32_t GotoElimination::Level(IAstNode* block) noexcept {
    std::int32_t level = 0;
    while (block != nullptr) {
        level++;
        block = block->Parent();
    }
    return level;
}

} // namespace Shader::StructuredIr
