/*
 * Checks immediate dominators and dominance frontiers on small graphs whose results can be worked
 * out by hand. Code is appended through the fixture, turned into a graph, and then passed through
 * the dominator step and the frontier step, in that order. The cases cover a single block, a
 * diamond, a loop, a cycle the entry cannot reach, and a graph with its blocks removed.
 */
#include "Graphics.Shader/Translation/Dominance.h"

#include "Graphics.Shader/Translation/ControlFlowGraph.h"
#include "PipelineTestSupport.h"

using namespace PipelineTest;
using Shader::Translation::ControlFlowGraph;
using Shader::Translation::Dominance;

namespace {

class DominanceTest : public IrFixture {
protected:
    // The order matters: frontiers are found by climbing immediate dominators, which must be set
    // by then.
    ControlFlowGraph Analyse() {
        ControlFlowGraph graph = ControlFlowGraph::Create(ops);
        Dominance::FindDominators(graph);
        Dominance::FindDominanceFrontiers(graph.Blocks());
        return graph;
    }

    // Turns the frontier into block indices, which compare and print more readably than pointers.
    static std::vector<std::int32_t> Frontier(BasicBlock* block) {
        std::vector<std::int32_t> indices;
        for (BasicBlock* b : block->DominanceFrontiers()) {
            indices.push_back(b->Index());
        }
        return indices;
    }
};

TEST_F(DominanceTest, SingleBlockDominatesItself) {
    Ret();
    ControlFlowGraph graph = Analyse();
    // The entry is its own immediate dominator; null is kept for blocks that were not reached.
    EXPECT_EQ(graph.Blocks()[0]->ImmediateDominator(), graph.Blocks()[0]);
    EXPECT_TRUE(graph.Blocks()[0]->DominanceFrontiers().empty());
}

TEST_F(DominanceTest, DiamondArmsHaveTheJoinInTheirFrontier) {
    Operand* other = OperandHelper::Label();
    Operand* join = OperandHelper::Label();
    JumpIfTrue(other, P(0)); // B0
    Move(R(0), C(1));        // B1
    Jump(join);
    Mark(other); // B2
    Move(R(0), C(2));
    Mark(join); // B3
    Ret();
    ControlFlowGraph graph = Analyse();
    auto& b = graph.Blocks();
    ASSERT_EQ(b.size(), 4u);
    EXPECT_EQ(b[1]->ImmediateDominator(), b[0]);
    EXPECT_EQ(b[2]->ImmediateDominator(), b[0]);
    EXPECT_EQ(b[3]->ImmediateDominator(), b[0]);
    // From each predecessor of B3 the climb stops at B0, the dominator of B3. B1 and B2 therefore
    // get 3 and B0 gets nothing.
    EXPECT_EQ(Frontier(b[1]), std::vector<std::int32_t>{3});
    EXPECT_EQ(Frontier(b[2]), std::vector<std::int32_t>{3});
    EXPECT_TRUE(b[0]->DominanceFrontiers().empty());
}

TEST_F(DominanceTest, LoopHeaderEntersTheFrontierOfTheBackEdgeChainIncludingItself) {
    Operand* head = OperandHelper::Label();
    Operand* exit = OperandHelper::Label();
    Operand* skip = OperandHelper::Label();
    Move(R(0), C(0)); // B0
    Mark(head);       // B1 header
    JumpIfTrue(exit, P(0));
    JumpIfTrue(skip, P(1)); // B2
    Move(R(0), C(1));       // B3
    Mark(skip);             // B4 back-edge source
    Jump(head);
    Mark(exit); // B5
    Ret();
    ControlFlowGraph graph = Analyse();
    auto& b = graph.Blocks();
    ASSERT_EQ(b.size(), 6u);
    EXPECT_EQ(b[1]->ImmediateDominator(), b[0]);
    EXPECT_EQ(b[4]->ImmediateDominator(), b[2]);
    EXPECT_EQ(b[5]->ImmediateDominator(), b[1]);
    // The header B1 is entered from B0 and B4 and is dominated by B0. Climbing from B4 passes B4,
    // B2 and B1 before it stops at B0, so all three get 1, the header included.
    EXPECT_EQ(Frontier(b[4]), std::vector<std::int32_t>{1});
    EXPECT_EQ(Frontier(b[2]), std::vector<std::int32_t>{1});
    EXPECT_EQ(Frontier(b[1]), std::vector<std::int32_t>{1});
    // B4 joins B2 and B3 and is dominated by B2, so only B3 gets 4.
    EXPECT_EQ(Frontier(b[3]), std::vector<std::int32_t>{4});
    EXPECT_TRUE(b[0]->DominanceFrontiers().empty());
}

TEST_F(DominanceTest, UnreachedCycleGetsNoDominatorAndLeavesTheFrontiersAlone) {
    Operand* cycle = OperandHelper::Label();
    Operand* join = OperandHelper::Label();
    Operand* other = OperandHelper::Label();
    JumpIfTrue(other, P(0)); // B0
    Jump(join);              // B1
    Mark(cycle);             // B2: only the cycle enters it
    Move(R(0), C(1));
    JumpIfTrue(cycle, P(1)); // back into itself, else falls into the join
    Mark(join);              // B3: preds B1, B2 (unreached), B4
    Move(R(1), C(2));
    Ret();
    Mark(other); // B4
    Jump(join);
    ControlFlowGraph graph = Analyse();
    auto& b = graph.Blocks();
    ASSERT_EQ(b.size(), 5u);
    // B2 is its own predecessor, which keeps it in the block list, but the walk from the entry
    // does not reach it: five blocks, four in post-order.
    EXPECT_EQ(graph.PostOrderBlocks().size(), 4u);
    EXPECT_EQ(b[2]->ImmediateDominator(), nullptr);
    // B1 and B4 meet at B0; the predecessor B2 has no dominator and must be passed over.
    EXPECT_EQ(b[3]->ImmediateDominator(), b[0]);
    EXPECT_EQ(Frontier(b[1]), std::vector<std::int32_t>{3});
    EXPECT_EQ(Frontier(b[4]), std::vector<std::int32_t>{3});
    EXPECT_TRUE(b[2]->DominanceFrontiers().empty());
}

TEST_F(DominanceTest, GraphWithoutBlocksFailsAsIndexError) {
    Ret();
    ControlFlowGraph graph = ControlFlowGraph::Create(ops);
    // Building from an empty list fails by itself, so the blocks are removed afterwards to get
    // this state.
    graph.Blocks().clear();
    // A result of 0 from rfind with start 0 means the text begins with the exception name; the
    // rest of the message is left open.
    EXPECT_EQ(FailureOf([&] { Dominance::FindDominators(graph); }).rfind("IndexOutOfRangeException", 0), 0u);
}

} // namespace
