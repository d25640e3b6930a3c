/*
 * Checks how a flat list of operations and label marks is cut into basic blocks, linked, pruned
 * and walked in post-order. Each test appends code through the fixture, builds the graph from ops
 * in one go, and compares block indices, Next and Branch links and predecessor lists with values
 * worked out by hand. Blocks are addressed by their position in Blocks(), so the size is asserted
 * first, because a wrong count would make the later indexing run past the end.
 */
#include "Graphics.Shader/Translation/ControlFlowGraph.h"

#include "Graphics.Shader/IntermediateRepresentation/PhiNode.h"
#include "Graphics.Shader/Translation/Dominance.h"
#include "PipelineTestSupport.h"

using namespace PipelineTest;
using Shader::Translation::ControlFlowGraph;
using Shader::Translation::Dominance;

namespace {

class ControlFlowGraphTest : public IrFixture {
protected:
    // Reads the whole of ops as it stands, so call it after the last operation or mark has been
    // appended.
    ControlFlowGraph Build() { return ControlFlowGraph::Create(ops); }

    // Copies the block's node list into a vector so that a test can index it by position.
    static std::vector<Operation*> Nodes(BasicBlock* block) {
        std::vector<Operation*> nodes;
        for (auto* node : block->Operations()) {
            nodes.push_back(node->AsOperation());
        }
        return nodes;
    }
};

TEST_F(ControlFlowGraphTest, LeadingLabelOpensBlockZeroAndIsConsumed) {
    Operand* label = OperandHelper::Label();
    Mark(label);
    Operation* move = Move(R(0), C(1));
    Ret();
    ControlFlowGraph graph = Build();
    ASSERT_EQ(graph.Blocks().size(), 1u);
    // The label is no operation: only the move and the return are counted, and no empty block is
    // opened in front of them.
    EXPECT_EQ(graph.Blocks()[0]->Operations().Count(), 2);
    EXPECT_EQ(Nodes(graph.Blocks()[0])[0], move);

    // Build reads the entire list, so the first half must be cleared before the same code is tried
    // without its label.
    ops.clear();
    Move(R(0), C(1));
    Ret();
    ControlFlowGraph plain = Build();
    ASSERT_EQ(plain.Blocks().size(), 1u);
    EXPECT_EQ(plain.Blocks()[0]->Index(), 0);
}

TEST_F(ControlFlowGraphTest, IfThenShapeLinksEdgesAndWalksFallThroughFirst) {
    Operand* skip = OperandHelper::Label();
    JumpIfTrue(skip, P(0));
    Move(R(0), C(1));
    Mark(skip);
    Ret();
    ControlFlowGraph graph = Build();
    auto& blocks = graph.Blocks();
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0]->Next(), blocks[1]);
    EXPECT_EQ(blocks[0]->Branch(), blocks[2]);
    EXPECT_EQ(blocks[1]->Next(), blocks[2]);
    // Predecessors stand in the order of their source blocks: the branch edge from block 0, then
    // the fall-through from block 1.
    EXPECT_EQ(blocks[2]->Predecessors(), (std::vector<BasicBlock*>{blocks[0], blocks[1]}));
    // Block 2 has no successor and finishes first, block 1 leads only to it, and the entry
    // finishes last.
    EXPECT_EQ(Indices(graph.PostOrderBlocks()), (std::vector<std::int32_t>{2, 1, 0}));
    // The map is indexed by block and holds its post-order position: block 0 is at 2, block 1 at
    // 1, block 2 at 0. It equals the list above only because this order is its own inverse.
    EXPECT_EQ(graph.PostOrderMap(), (std::vector<std::int32_t>{2, 1, 0}));
}

TEST_F(ControlFlowGraphTest, ForwardTargetTakesIndexWhereItsLabelStandsAndBackwardBranchReusesBlock) {
    Operand* head = OperandHelper::Label();
    Operand* exit = OperandHelper::Label();
    Mark(head);
    JumpIfTrue(exit, P(0)); // block 0, forward to exit
    Move(R(0), C(1));       // block 1
    Jump(head);             // backward
    Mark(exit);             // block 2
    Ret();
    ControlFlowGraph graph = Build();
    auto& blocks = graph.Blocks();
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0]->Branch(), blocks[2]);
    EXPECT_EQ(blocks[1]->Branch(), blocks[0]);
    // The jump that ends block 1 is unconditional, so there is no edge to the exit block standing
    // right after it.
    EXPECT_EQ(blocks[1]->Next(), nullptr);
    // The branch in block 0 names exit before anything is marked there, yet the index follows the
    // position of the mark.
    EXPECT_EQ(blocks[2]->Index(), 2);
    EXPECT_EQ(blocks[0]->Predecessors(), (std::vector<BasicBlock*>{blocks[1]}));
}

TEST_F(ControlFlowGraphTest, ConditionalBranchToNextLabelListsThePredecessorTwiceAndMakesAJoin) {
    Operand* next = OperandHelper::Label();
    JumpIfFalse(next, P(1));
    Mark(next);
    Ret();
    ControlFlowGraph graph = Build();
    auto& blocks = graph.Blocks();
    ASSERT_EQ(blocks.size(), 2u);
    // Next and Branch of block 0 both lead here, and each edge adds its own entry.
    EXPECT_EQ(blocks[1]->Predecessors(), (std::vector<BasicBlock*>{blocks[0], blocks[0]}));

    Dominance::FindDominators(graph);
    Dominance::FindDominanceFrontiers(blocks);
    EXPECT_EQ(blocks[1]->ImmediateDominator(), blocks[0]);
    // A join whose dominator is its only predecessor enters no frontier.
    EXPECT_TRUE(blocks[0]->DominanceFrontiers().empty());
}

TEST_F(ControlFlowGraphTest, CodeAfterUnconditionalBranchIsDroppedWithWhatOnlyItReaches) {
    Operand* end = OperandHelper::Label();
    Operand* early = OperandHelper::Label();
    Operand* late = OperandHelper::Label();
    Jump(end);   // block 0
    Mark(early); // block 1: reached only from block 3 (dead), removed in a later round
    Move(R(1), C(1));
    Jump(end);
    Move(R(2), C(2)); // block 2: no label after Branch: dead
    Jump(late);
    Mark(late); // block 3: reached only from dead block 2
    Jump(early);
    Mark(end); // block 4
    Ret();
    ControlFlowGraph graph = Build();
    auto& blocks = graph.Blocks();
    // Blocks 0 and 4 remain. Block 2 has no predecessor; removing it leaves block 3 without one,
    // and removing that does the same to block 1, so a single pass in list order would not be
    // enough.
    ASSERT_EQ(blocks.size(), 2u);
    // The survivors are renumbered: the end block was fifth and now has index 1.
    EXPECT_EQ(blocks[1]->Index(), 1);
    EXPECT_EQ(blocks[0]->Branch(), blocks[1]);
    // Block 1 also jumped to end, so its edge must vanish together with the block.
    EXPECT_EQ(blocks[1]->Predecessors(), (std::vector<BasicBlock*>{blocks[0]}));
    EXPECT_EQ(Nodes(blocks[1]).front()->Inst(), Instruction::Return);
}

TEST_F(ControlFlowGraphTest, ReturnAndDiscardKeepFollowingCodeAndOnlyAFinalOneStopsFallThrough) {
    Operand* next = OperandHelper::Label();
    Operand* after = OperandHelper::Label();
    Operand* dead = OperandHelper::Label();
    JumpIfTrue(next, P(0));                  // B0
    Emit(Instruction::Discard, nullptr, {}); // B1
    Move(R(0), C(1));
    Mark(next); // B2
    Ret();
    Move(R(1), C(2));
    Mark(after); // B3
    Ret();
    Mark(dead); // B4: the Return before it ends B3, so nothing enters it
    Move(R(2), C(3));
    Ret();
    ControlFlowGraph graph = Build();
    auto& blocks = graph.Blocks();
    // Five blocks are cut and B4 is dropped, because neither a branch nor a fall-through enters
    // it.
    ASSERT_EQ(blocks.size(), 4u);
    EXPECT_EQ(blocks[1]->Operations().Count(), 2);
    EXPECT_EQ(blocks[1]->Next(), blocks[2]);
    EXPECT_EQ(blocks[2]->Operations().Count(), 2);
    // The Return in B2 is followed by a move, and only the last operation of a block decides
    // whether the edge to the next block exists.
    EXPECT_EQ(blocks[2]->Next(), blocks[3]);
    EXPECT_EQ(blocks[3]->Next(), nullptr);
}

TEST_F(ControlFlowGraphTest, TwoLabelsInARowGiveAnEmptyFallThroughBlock) {
    Operand* first = OperandHelper::Label();
    Operand* second = OperandHelper::Label();
    Move(R(0), C(1));
    Mark(first);
    Mark(second);
    Ret();
    ControlFlowGraph graph = Build();
    auto& blocks = graph.Blocks();
    ASSERT_EQ(blocks.size(), 3u);
    // The second label opens a new block before anything was added to the first one's, which stays
    // as an empty link between blocks 0 and 2.
    EXPECT_TRUE(blocks[1]->Operations().IsEmpty());
    EXPECT_EQ(blocks[1]->Next(), blocks[2]);
}

TEST_F(ControlFlowGraphTest, BranchToUnmarkedLabelGetsAnEmptyBlockInsideTheGraph) {
    Operand* nowhere = OperandHelper::Label();
    JumpIfTrue(nowhere, P(0));
    Ret();
    ControlFlowGraph graph = Build();
    auto& blocks = graph.Blocks();
    // The branch ends block 0, the return is block 1, and the label that was never marked gets a
    // block at the end.
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0]->Branch(), blocks[2]);
    EXPECT_EQ(blocks[2]->Index(), 2);
    EXPECT_TRUE(blocks[2]->Operations().IsEmpty());
    // The placeholder is reached through the branch, so the walk must include it and its index
    // must be valid for the map.
    EXPECT_EQ(graph.PostOrderBlocks().size(), 3u);
    EXPECT_EQ(graph.PostOrderBlocks().back(), blocks[0]);
}

TEST_F(ControlFlowGraphTest, EmptyOperationListFailsAsIndexError) {
    // Building fails instead of giving a graph without blocks, and the full message is compared.
    EXPECT_EQ(FailureOf([&] { Build(); }), "IndexOutOfRangeException: Index was outside the bounds of the array.");
}

TEST_F(ControlFlowGraphTest, UnconditionalEndingsAreBranchDiscardAndReturnOnly) {
    EXPECT_TRUE(ControlFlowGraph::EndsWithUnconditionalInst(Jump(OperandHelper::Label())));
    EXPECT_TRUE(ControlFlowGraph::EndsWithUnconditionalInst(Emit(Instruction::Discard, nullptr, {})));
    EXPECT_TRUE(ControlFlowGraph::EndsWithUnconditionalInst(Ret()));
    // A conditional branch can fall through, so it does not count as an ending.
    EXPECT_FALSE(ControlFlowGraph::EndsWithUnconditionalInst(JumpIfTrue(OperandHelper::Label(), P(0))));
    EXPECT_FALSE(ControlFlowGraph::EndsWithUnconditionalInst(Move(R(0), C(0))));
    // Null is accepted and answers false, so a caller need not test for it first.
    EXPECT_FALSE(ControlFlowGraph::EndsWithUnconditionalInst(nullptr));
    // A phi node is not an operation and must answer false as well.
    auto* phi = IrArena::New<Shader::IR::PhiNode>(OperandHelper::Local());
    EXPECT_FALSE(ControlFlowGraph::EndsWithUnconditionalInst(phi));
}

} // namespace
