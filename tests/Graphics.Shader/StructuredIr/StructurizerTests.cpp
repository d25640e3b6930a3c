/*
 * Builds small control-flow graphs by hand, structures them and compares the result with the
 * expected tree of DoWhile and If blocks. Blocks are filled in index order, and the call that ends
 * a block follows its statements, so the marker stores show in a dump which block a piece of code
 * came from. The graphs go from a single block over one loop, forward jumps and nested loops to
 * jumps that fit no plain nesting and need a goto temporary. Structuring runs with debugMode on,
 * and the expected texts show loads and comparisons as statements of their own. The last test
 * inspects the tree instead of its text, to compare temporaries by identity.
 */
#include "StructuredIrTestSupport.h"

#include "Graphics.Shader/IntermediateRepresentation/CommentNode.h"
#include "Graphics.Shader/IntermediateRepresentation/PhiNode.h"
#include "Graphics.Shader/IntermediateRepresentation/TextureOperation.h"
#include "Graphics.Shader/StructuredIr/AstAssignment.h"
#include "Graphics.Shader/StructuredIr/AstBlock.h"
#include "Graphics.Shader/StructuredIr/AstHelper.h"
#include "Graphics.Shader/StructuredIr/AstOperand.h"
#include "Graphics.Shader/StructuredIr/AstOperation.h"
#include "Graphics.Shader/StructuredIr/StructuredFunction.h"

using namespace Shader::StructuredIr;
using namespace StructuredIrTests;
using Shader::IR::Instruction;
using Shader::IR::IoVariable;
using Shader::IR::IrArena;
using Shader::IR::StorageKind;
using Shader::Translation::AggregateType;

namespace {

class StructurizerTest : public StructuredIrTest {
protected:
    // A marker statement that names its block in the dump.
    void Mark(CfgBuilder& cfg, std::int32_t block) {
        // The address is the same for each block and the value is the block index, so
        // "Store<StorageBuffer>(0, 2)" in a dump is code from block 2.
        cfg.Add(block, Instruction::Store, StorageKind::StorageBuffer, nullptr, {Const(0), Const(block)});
    }

    // A Bool read from local memory, the condition of a jump.
    Shader::IR::Operand* Cond(CfgBuilder& cfg, std::int32_t block, std::int32_t address) {
        // Load and comparison are appended to the block while the arguments of BranchIf are
        // evaluated, hence before the jump itself. The block passed here must therefore be the one
        // the jump ends. The address differs between the jumps of a graph, which tells their
        // conditions apart in the dump: address 8 belongs to the jump written with Cond(cfg, 2,
        // 8).
        Shader::IR::Operand* value = Local();
        cfg.Add(block, Instruction::Load, StorageKind::LocalMemory, value, {Const(address)});
        Shader::IR::Operand* cond = Local();
        cfg.Add(block, Instruction::CompareNotEqual, cond, {value, Const(0)});
        return cond;
    }
};

// The simplest graph: with no jump there is nothing to nest, so the operations and the comment
// node must come out directly under Main in the order they were added.
TEST_F(StructurizerTest, SingleBlockKeepsItsOperationsInOrder) {
    CfgBuilder cfg(1);
    Shader::IR::Operand* x = Local();
    cfg.Add(0, Instruction::Add, x, {Const(1), Const(2)});
    cfg.Append(0, IrArena::New<Shader::IR::CommentNode>("0x0000 IADD"));
    cfg.Add(0, Instruction::Store, StorageKind::StorageBuffer, nullptr, {Const(0), x});
    cfg.Return(0);

    EXPECT_EQ(DumpOf(cfg.Function(), true), "Main\n"
                                            "  %0 = Add(1, 2)\n"
                                            "  // 0x0000 IADD\n"
                                            "  Store<StorageBuffer>(0, %0)\n"
                                            "  Return()\n");
}

// Block 1 jumps to itself while its condition holds and otherwise falls through to block 2. The
// loop body is thus block 1 alone, and the test sits at its end, where a DoWhile has it.
TEST_F(StructurizerTest, SelfLoopBecomesADoWhileOnItsBackEdge) {
    CfgBuilder cfg(3);
    Mark(cfg, 0);
    cfg.Fall(0);
    Mark(cfg, 1);
    cfg.BranchIf(1, Instruction::BranchIfTrue, Cond(cfg, 1, 4), 1);
    Mark(cfg, 2);
    cfg.Return(2);

    // The loop's condition is printed on the DoWhile line, before the body that computes it.
    // Locals are numbered by first appearance, so the comparison result is %0 and the loaded value
    // %1, although the load runs first.
    EXPECT_EQ(DumpOf(cfg.Function(), true), "Main\n"
                                            "  Store<StorageBuffer>(0, 0)\n"
                                            "  DoWhile %0\n"
                                            "    Store<StorageBuffer>(0, 1)\n"
                                            "    %1 = Load<LocalMemory>(4)\n"
                                            "    %0 = CompareNotEqual(%1, 0)\n"
                                            "  Store<StorageBuffer>(0, 2)\n"
                                            "  Return()\n");
}

TEST_F(StructurizerTest, ForwardBranchesBecomeIfBlocksOverTheCodeTheySkip) {
    struct Case {
        Instruction Branch;
        const char* Expected;
    };
    // The jump skips block 1, so the If around that block needs the opposite of the jump's
    // condition. BranchIfTrue gives LogicalNot(%1), BranchIfFalse gives %1 itself, and a plain
    // Branch is taken each time, which leaves the constant 0. The third body can't run, but the If
    // stays in the tree because it holds a store.
    const Case cases[] = {
        {Instruction::BranchIfTrue, "Main\n"
                                    "  %0 = Load<LocalMemory>(4)\n"
                                    "  %1 = CompareNotEqual(%0, 0)\n"
                                    "  If LogicalNot(%1)\n"
                                    "    Store<StorageBuffer>(0, 1)\n"
                                    "  Store<StorageBuffer>(0, 2)\n"
                                    "  Return()\n"},
        {Instruction::BranchIfFalse, "Main\n"
                                     "  %0 = Load<LocalMemory>(4)\n"
                                     "  %1 = CompareNotEqual(%0, 0)\n"
                                     "  If %1\n"
                                     "    Store<StorageBuffer>(0, 1)\n"
                                     "  Store<StorageBuffer>(0, 2)\n"
                                     "  Return()\n"},
        {Instruction::Branch, "Main\n"
                              "  If 0\n"
                              "    Store<StorageBuffer>(0, 1)\n"
                              "  Store<StorageBuffer>(0, 2)\n"
                              "  Return()\n"},
    };
    for (const Case& c : cases) {
        CfgBuilder cfg(3);
        if (c.Branch == Instruction::Branch) {
            cfg.Jump(0, 2);
        } else {
            cfg.BranchIf(0, c.Branch, Cond(cfg, 0, 4), 2);
        }
        Mark(cfg, 1);
        cfg.Fall(1);
        Mark(cfg, 2);
        cfg.Return(2);
        // The instruction's name is added to the message because the three cases share this one
        // check.
        EXPECT_EQ(DumpOf(cfg.Function(), true), c.Expected) << Shader::IR::ToString(c.Branch);
    }

    // An unconditional jump over nothing leaves an empty If(false), which goes.
    CfgBuilder cfg(3);
    // Block 1 gets no marker this time, so the If built for the jump has an empty body. Compare
    // the third case above, where a store in the body keeps "If 0" in place.
    cfg.Jump(0, 2);
    cfg.Fall(1);
    Mark(cfg, 2);
    cfg.Return(2);
    EXPECT_EQ(DumpOf(cfg.Function(), true), "Main\n"
                                            "  Store<StorageBuffer>(0, 2)\n"
                                            "  Return()\n");
}

// The back edge from block 2 to itself lies inside the one from block 3 to block 1, so the ranges
// 2 to 2 and 1 to 3 nest without crossing. The outer jump is a BranchIfFalse: the loop goes on
// while its condition is false, hence LogicalNot(%0) on the outer DoWhile. The outer condition is
// %0 because its line is printed first.
TEST_F(StructurizerTest, NestedLoopsNestTheirDoWhileBlocks) {
    CfgBuilder cfg(5);
    Mark(cfg, 0);
    cfg.Fall(0);
    Mark(cfg, 1);
    cfg.Fall(1);
    Mark(cfg, 2);
    cfg.BranchIf(2, Instruction::BranchIfTrue, Cond(cfg, 2, 8), 2);
    Mark(cfg, 3);
    cfg.BranchIf(3, Instruction::BranchIfFalse, Cond(cfg, 3, 12), 1);
    Mark(cfg, 4);
    cfg.Return(4);

    EXPECT_EQ(DumpOf(cfg.Function(), true), "Main\n"
                                            "  Store<StorageBuffer>(0, 0)\n"
                                            "  DoWhile LogicalNot(%0)\n"
                                            "    Store<StorageBuffer>(0, 1)\n"
                                            "    DoWhile %1\n"
                                            "      Store<StorageBuffer>(0, 2)\n"
                                            "      %2 = Load<LocalMemory>(8)\n"
                                            "      %1 = CompareNotEqual(%2, 0)\n"
                                            "    Store<StorageBuffer>(0, 3)\n"
                                            "    %3 = Load<LocalMemory>(12)\n"
                                            "    %0 = CompareNotEqual(%3, 0)\n"
                                            "  Store<StorageBuffer>(0, 4)\n"
                                            "  Return()\n");
}

// Blocks 2 and 3 both jump back to block 1, but a DoWhile has one closing condition. The later
// jump supplies it as %1, and the earlier one becomes a LoopContinue guarded by the temporary %0.
TEST_F(StructurizerTest, SecondBackEdgeBecomesAGotoResetAtTheLoopHead) {
    CfgBuilder cfg(5);
    Mark(cfg, 0);
    cfg.Fall(0);
    Mark(cfg, 1);
    cfg.Fall(1);
    // Blocks 2 and 3 hold only their conditions, so no marker separates them in the dump. The
    // loads from addresses 8 and 12 show where each begins.
    cfg.BranchIf(2, Instruction::BranchIfTrue, Cond(cfg, 2, 8), 1);
    cfg.BranchIf(3, Instruction::BranchIfTrue, Cond(cfg, 3, 12), 1);
    Mark(cfg, 4);
    cfg.Return(4);

    // The goto back to the head continues the loop, whose condition now also holds when it jumps.
    EXPECT_EQ(DumpOf(cfg.Function(), true), "Main\n"
                                            "  %0 = 0\n"
                                            "  Store<StorageBuffer>(0, 0)\n"
                                            "  DoWhile LogicalOr(%1, %0)\n"
                                            "    %0 = 0\n"
                                            "    Store<StorageBuffer>(0, 1)\n"
                                            "    %2 = Load<LocalMemory>(8)\n"
                                            "    %3 = CompareNotEqual(%2, 0)\n"
                                            "    %0 = %3\n"
                                            "    If %0\n"
                                            "      LoopContinue()\n"
                                            "    %4 = Load<LocalMemory>(12)\n"
                                            "    %1 = CompareNotEqual(%4, 0)\n"
                                            "  Store<StorageBuffer>(0, 4)\n"
                                            "  Return()\n");
}

// The jump from block 1 to block 5 leaves the loop of blocks 1 and 2 and also passes over blocks 3
// and 4. One LoopBreak can't do both, so the condition is kept in %0: it triggers the break inside
// the loop and then guards the skipped blocks with LogicalNot(%0). If the loop ends normally, %0
// is 0 and blocks 3 and 4 run. At the target, before block 5, %0 is set back to 0.
TEST_F(StructurizerTest, JumpOutOfALoopBreaksAndSkipsToItsTarget) {
    CfgBuilder cfg(6);
    Mark(cfg, 0);
    cfg.Fall(0);
    Mark(cfg, 1);
    cfg.BranchIf(1, Instruction::BranchIfTrue, Cond(cfg, 1, 4), 5);
    Mark(cfg, 2);
    cfg.BranchIf(2, Instruction::BranchIfTrue, Cond(cfg, 2, 8), 1);
    Mark(cfg, 3);
    cfg.Fall(3);
    Mark(cfg, 4);
    cfg.Fall(4);
    Mark(cfg, 5);
    cfg.Return(5);

    EXPECT_EQ(DumpOf(cfg.Function(), true), "Main\n"
                                            "  %0 = 0\n"
                                            "  Store<StorageBuffer>(0, 0)\n"
                                            "  DoWhile %1\n"
                                            "    Store<StorageBuffer>(0, 1)\n"
                                            "    %2 = Load<LocalMemory>(4)\n"
                                            "    %3 = CompareNotEqual(%2, 0)\n"
                                            "    %0 = %3\n"
                                            "    If %0\n"
                                            "      LoopBreak()\n"
                                            "    Store<StorageBuffer>(0, 2)\n"
                                            "    %4 = Load<LocalMemory>(8)\n"
                                            "    %1 = CompareNotEqual(%4, 0)\n"
                                            "  If LogicalNot(%0)\n"
                                            "    Store<StorageBuffer>(0, 3)\n"
                                            "    Store<StorageBuffer>(0, 4)\n"
                                            "  %0 = 0\n"
                                            "  Store<StorageBuffer>(0, 5)\n"
                                            "  Return()\n");
}

// Blocks 1 and 2 form the first loop, left by the jump to block 3; blocks 3 and 4 form the second,
// left by the jump to block 6.
TEST_F(StructurizerTest, GotoTemporariesAreInitializedAtTheTopInReverseCreationOrder) {
    // Two loops with a jump out of each: the first goto's temporary is made first.
    CfgBuilder cfg(7);
    Mark(cfg, 0);
    cfg.Fall(0);
    cfg.BranchIf(1, Instruction::BranchIfTrue, Cond(cfg, 1, 4), 3);
    cfg.BranchIf(2, Instruction::BranchIfTrue, Cond(cfg, 2, 8), 1);
    cfg.BranchIf(3, Instruction::BranchIfTrue, Cond(cfg, 3, 12), 6);
    cfg.BranchIf(4, Instruction::BranchIfTrue, Cond(cfg, 4, 16), 3);
    Mark(cfg, 5);
    cfg.Fall(5);
    Mark(cfg, 6);
    cfg.Return(6);

    StructuredProgramInfo info = Structure({cfg.Function()}, true);
    AstBlock* main = info.Functions.at(0)->MainBlock();

    // The goto temporaries are the Bool locals with several definitions, in creation order.
    std::vector<AstOperand*> temps;
    // Each comparison result is a Bool with one definition, so the type alone would not pick out
    // the temporaries. A goto temporary is written at least twice: by its initialization at the
    // top and by the copy of the jump's condition.
    for (AstOperand* local : info.Functions.at(0)->Locals()) {
        if (local->VarType() == AggregateType::Bool && local->Defs().Count() >= 2) {
            temps.push_back(local);
        }
    }
    // The checks below index temps[0] and temps[1], so another count has to end the test here.
    ASSERT_EQ(temps.size(), 2u);
    AstAssignment* first = main->First()->AsAssignment();
    AstAssignment* second = AstHelper::Next(first)->AsAssignment();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The temporary made last is initialized first, which is the order that results when each new
    // initialization goes above the earlier ones.
    EXPECT_EQ(first->Destination(), temps[1]);
    EXPECT_EQ(second->Destination(), temps[0]);
    EXPECT_EQ(AstDump().Node(first->Source()), "0");
    EXPECT_EQ(AstDump().Node(second->Source()), "0");
}

} // namespace
