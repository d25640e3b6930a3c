/*
 * Checks how gotos are removed from a syntax tree, by comparing the text of the whole tree
 * afterwards. Each test builds a small tree, places a goto node and its label in it, and runs the
 * elimination, which edits the tree in place. A goto's temporary carries the decision to jump:
 * conditions read it on the way to the label, and the label's reset clears it. The numbers in the
 * expected text follow the order in which locals are first printed, not the order in which they
 * were created.
 */
#include "StructuredIrTestSupport.h"

#include "Graphics.Shader/StructuredIr/AstAssignment.h"
#include "Graphics.Shader/StructuredIr/AstBlock.h"
#include "Graphics.Shader/StructuredIr/AstComment.h"
#include "Graphics.Shader/StructuredIr/AstOperand.h"
#include "Graphics.Shader/StructuredIr/AstOperation.h"
#include "Graphics.Shader/StructuredIr/GotoElimination.h"
#include "Graphics.Shader/StructuredIr/GotoStatement.h"
#include "Graphics.Shader/StructuredIr/StructuredFunction.h"

using namespace Shader::StructuredIr;
using namespace StructuredIrTests;
using Shader::IR::Instruction;
using Shader::IR::IrArena;
using Shader::Translation::AggregateType;

namespace {

// Trees with one goto each, built by hand: "// x" comments stand for code, the label is the
// temporary's reset "%n = 0".
class GotoEliminationTest : public ::testing::Test {
protected:
    // Blocks without a condition, such as Main and Else, leave it null, and the dump then prints
    // the type alone.
    AstBlock* Block(AstBlockType type, IAstNode* cond = nullptr) { return IrArena::New<AstBlock>(type, cond); }

    AstComment* Code(const char* name) { return IrArena::New<AstComment>(name); }

    // The label assigns to the same temporary that Condition() later yields, which ties the two
    // together. The caller must add both the goto node and the label to the tree itself. Pass
    // isLoop as true when the label comes before the goto, so that the jump goes backwards.
    GotoStatement* Goto(Instruction inst, bool isLoop) {
        AstOperand* temp = AstOperand::Local(AggregateType::Bool);
        AstAssignment* label = IrArena::New<AstAssignment>(temp, AstOperand::Constant(0));
        AstOperation* gotoNode = IrArena::New<AstOperation>(inst, std::initializer_list<IAstNode*>{});
        return IrArena::New<GotoStatement>(gotoNode, label, isLoop);
    }

    // Changes the tree it is given, so a tree can go through it once; a second case needs newly
    // built nodes. The function object is made only after the elimination, to give the dumper
    // something to print.
    std::string Eliminated(AstBlock* main, GotoStatement* stmt) {
        GotoStatement* gotos[] = {stmt};
        GotoElimination::Eliminate(gotos);
        StructuredFunction function(main, "fun0", AggregateType::Void, {}, {});
        return AstDump::Dump(function);
    }

    // The order of these three members matters: the scope needs the arena, and the operand is
    // created while the scope is active. Destruction runs the other way round, so the arena goes
    // last.
    Common::Arena arena;
    IrArena::Scope scope{arena};
    AstOperand* c = AstOperand::Local(AggregateType::Bool);
};

// With %0 true, a and b are skipped, the label clears %0 and c runs; with %0 false all three run.
// The condition is negated because the If holds the code that the jump passes over. The reset has
// to stay outside the If, since both paths reach the label.
TEST_F(GotoEliminationTest, ForwardGotoInTheSameBlockSkipsTheCodeBetween) {
    AstBlock* main = Block(AstBlockType::Main);
    GotoStatement* stmt = Goto(Instruction::BranchIfTrue, false);
    main->Add(stmt->Goto);
    main->Add(Code("a"));
    main->Add(Code("b"));
    main->Add(stmt->Label);
    main->Add(Code("c"));
    EXPECT_EQ(Eliminated(main, stmt), "Main\n"
                                      "  If LogicalNot(%0)\n"
                                      "    // a\n"
                                      "    // b\n"
                                      "  %0 = 0\n"
                                      "  // c\n");
    // The goto node must be unlinked from the tree as well as missing from the text.
    EXPECT_EQ(stmt->Goto->Parent(), nullptr);
}

// Nothing lies between the goto and the label, so no empty If may be left behind. The reset stays,
// even though nothing reads the temporary here.
TEST_F(GotoEliminationTest, GotoRightBeforeItsLabelJustDisappears) {
    AstBlock* main = Block(AstBlockType::Main);
    GotoStatement* stmt = Goto(Instruction::Branch, false);
    main->Add(Code("a"));
    main->Add(stmt->Goto);
    main->Add(stmt->Label);
    EXPECT_EQ(Eliminated(main, stmt), "Main\n"
                                      "  // a\n"
                                      "  %0 = 0\n");
}

// The loop body starts at the label, so every pass clears %0 first and repeats only if it has been
// set again by the time the condition is tested. Code before the label and after the goto stays
// outside the loop.
TEST_F(GotoEliminationTest, BackwardGotoInTheSameBlockLoopsFromTheLabel) {
    AstBlock* main = Block(AstBlockType::Main);
    GotoStatement* stmt = Goto(Instruction::BranchIfTrue, true);
    main->Add(Code("a"));
    main->Add(stmt->Label);
    main->Add(Code("b"));
    main->Add(stmt->Goto);
    main->Add(Code("c"));
    EXPECT_EQ(Eliminated(main, stmt), "Main\n"
                                      "  // a\n"
                                      "  DoWhile %0\n"
                                      "    %0 = 0\n"
                                      "    // b\n"
                                      "  // c\n");
}

// Two shapes of the same loop, which differ only in the condition it starts with; that decides
// whether a continue is added.
TEST_F(GotoEliminationTest, BackwardGotoAtTheEndOfALoopFromItsStartWidensTheLoop) {
    // The loop already repeats on the temporary: no continue is needed.
    AstBlock* main = Block(AstBlockType::Main);
    GotoStatement* stmt = Goto(Instruction::BranchIfTrue, true);
    // The loop's condition is the goto's own temporary. It is still joined with itself, giving
    // LogicalOr(%0, %0), as no simplification is expected at this stage.
    AstBlock* loop = Block(AstBlockType::DoWhile, stmt->Condition());
    main->Add(loop);
    loop->Add(stmt->Label);
    loop->Add(Code("a"));
    loop->Add(stmt->Goto);
    EXPECT_EQ(Eliminated(main, stmt), "Main\n"
                                      "  DoWhile LogicalOr(%0, %0)\n"
                                      "    %0 = 0\n"
                                      "    // a\n");

    // A loop on another condition that already includes the temporary keeps its condition but needs
    // the continue.
    main = Block(AstBlockType::Main);
    // The second tree needs its own statement, with a new temporary, as the first one has already
    // been eliminated.
    stmt = Goto(Instruction::BranchIfTrue, true);
    // The fixture's operand comes first in this condition, so it prints as %0 and the goto's
    // temporary as %1.
    AstOperation* cond =
        IrArena::New<AstOperation>(Instruction::LogicalOr, std::initializer_list<IAstNode*>{c, stmt->Condition()});
    loop = Block(AstBlockType::DoWhile, cond);
    main->Add(loop);
    loop->Add(stmt->Label);
    loop->Add(Code("a"));
    loop->Add(stmt->Goto);
    EXPECT_EQ(Eliminated(main, stmt), "Main\n"
                                      "  DoWhile LogicalOr(%0, %1)\n"
                                      "    %1 = 0\n"
                                      "    // a\n"
                                      "    If %1\n"
                                      "      LoopContinue()\n");
    // Compares the node itself, not its text: the loop must keep the very same condition object,
    // with no second LogicalOr around it.
    EXPECT_EQ(loop->Condition(), cond);
}

// One break leaves one loop, so the test of %2 is repeated after the inner loop to leave the outer
// one too. With %2 true the path is a, break, break, skip d, reset, e. This works only because %2
// keeps its value until the label; clearing it earlier would run b or d. The numbers 0 and 1 go to
// the two loop conditions, which are printed before the temporary.
TEST_F(GotoEliminationTest, GotoOutOfNestedLoopsBreaksEachLoop) {
    AstBlock* main = Block(AstBlockType::Main);
    GotoStatement* stmt = Goto(Instruction::BranchIfTrue, false);
    AstBlock* outer = Block(AstBlockType::DoWhile, c);
    AstBlock* inner = Block(AstBlockType::DoWhile, AstOperand::Local(AggregateType::Bool));
    main->Add(outer);
    outer->Add(inner);
    inner->Add(Code("a"));
    inner->Add(stmt->Goto);
    inner->Add(Code("b"));
    main->Add(Code("d"));
    main->Add(stmt->Label);
    main->Add(Code("e"));
    EXPECT_EQ(Eliminated(main, stmt), "Main\n"
                                      "  DoWhile %0\n"
                                      "    DoWhile %1\n"
                                      "      // a\n"
                                      "      If %2\n"
                                      "        LoopBreak()\n"
                                      "      // b\n"
                                      "    If %2\n"
                                      "      LoopBreak()\n"
                                      "  If LogicalNot(%2)\n"
                                      "    // d\n"
                                      "  %2 = 0\n"
                                      "  // e\n");
}

// Reaching the end of the If already means that the jump is taken, so b can go into an Else and no
// condition has to read the temporary. With %0 true a and c run, with %0 false b and c run; %1
// shows up only in the label's reset.
TEST_F(GotoEliminationTest, UnconditionalGotoOutOfAnIfPutsTheRestInAnElse) {
    AstBlock* main = Block(AstBlockType::Main);
    GotoStatement* stmt = Goto(Instruction::Branch, false);
    AstBlock* ifBlock = Block(AstBlockType::If, c);
    main->Add(ifBlock);
    ifBlock->Add(Code("a"));
    ifBlock->Add(stmt->Goto);
    main->Add(Code("b"));
    main->Add(stmt->Label);
    main->Add(Code("c"));
    EXPECT_EQ(Eliminated(main, stmt), "Main\n"
                                      "  If %0\n"
                                      "    // a\n"
                                      "  Else\n"
                                      "    // b\n"
                                      "  %1 = 0\n"
                                      "  // c\n");
}

// The jump has to get inside the If even when its own condition is false, hence the LogicalOr.
// With %0 true, b is skipped, the If is entered, d is skipped, the label resets %0, then e and f
// run. With %0 false, b runs and %1 alone decides, as before the change. The reset sits after both
// inner reads, so they see the same value as the outer test.
TEST_F(GotoEliminationTest, GotoIntoAnIfWidensItsCondition) {
    AstBlock* main = Block(AstBlockType::Main);
    GotoStatement* stmt = Goto(Instruction::BranchIfTrue, false);
    AstBlock* ifBlock = Block(AstBlockType::If, c);
    main->Add(Code("a"));
    main->Add(stmt->Goto);
    main->Add(Code("b"));
    main->Add(ifBlock);
    ifBlock->Add(Code("d"));
    ifBlock->Add(stmt->Label);
    ifBlock->Add(Code("e"));
    main->Add(Code("f"));
    EXPECT_EQ(Eliminated(main, stmt), "Main\n"
                                      "  // a\n"
                                      "  If LogicalNot(%0)\n"
                                      "    // b\n"
                                      "  If LogicalOr(%1, %0)\n"
                                      "    If LogicalNot(%0)\n"
                                      "      // d\n"
                                      "    %0 = 0\n"
                                      "    // e\n"
                                      "  // f\n");
}

// An Else is entered when its If fails, so the If's condition is narrowed instead of widened. With
// %0 true, a is skipped, LogicalAnd(%1, LogicalNot(%0)) is false, and the Else skips d and runs e.
// With %0 false and %1 true, a and b run. The three LogicalNot(%0) in the result are the three
// uses counted at the end; the reset writes the temporary and does not count.
TEST_F(GotoEliminationTest, GotoIntoAnElseNarrowsItsIf) {
    AstBlock* main = Block(AstBlockType::Main);
    GotoStatement* stmt = Goto(Instruction::BranchIfTrue, false);
    AstBlock* ifBlock = Block(AstBlockType::If, c);
    AstBlock* elseBlock = Block(AstBlockType::Else);
    main->Add(stmt->Goto);
    main->Add(Code("a"));
    main->Add(ifBlock);
    ifBlock->Add(Code("b"));
    main->Add(elseBlock);
    elseBlock->Add(Code("d"));
    elseBlock->Add(stmt->Label);
    elseBlock->Add(Code("e"));
    EXPECT_EQ(Eliminated(main, stmt), "Main\n"
                                      "  If LogicalNot(%0)\n"
                                      "    // a\n"
                                      "  If LogicalAnd(%1, LogicalNot(%0))\n"
                                      "    // b\n"
                                      "  Else\n"
                                      "    If LogicalNot(%0)\n"
                                      "      // d\n"
                                      "    %0 = 0\n"
                                      "    // e\n");
    // Only the temporary's reads that stayed in the tree count as its uses.
    EXPECT_EQ(stmt->Condition()->AsOperand()->Uses().Count(), 3);
}

// The node before the Else is plain code, so there is no condition to narrow on the way in. The
// elimination must throw here, and the text it would have returned is of no interest.
TEST_F(GotoEliminationTest, ElseWithoutAnIfIsRefused) {
    AstBlock* main = Block(AstBlockType::Main);
    GotoStatement* stmt = Goto(Instruction::BranchIfTrue, false);
    AstBlock* elseBlock = Block(AstBlockType::Else);
    main->Add(stmt->Goto);
    main->Add(Code("a"));
    main->Add(elseBlock);
    elseBlock->Add(stmt->Label);
    EXPECT_EQ(FailureOf([&] { Eliminated(main, stmt); }),
              "InvalidOperationException: Found an else without a matching if.");
}

} // namespace
