/*
 * Checks the pass that replaces registers with single-assignment values and joins them with phi
 * nodes. Each test emits a small program through the fixture, lets it be split into blocks and
 * renamed, then follows sources back to the operations that define them. Operations are kept by
 * pointer because renaming changes their operands in place. Blocks are indexed in the order they
 * were emitted.
 */
#include "Graphics.Shader/Translation/Ssa.h"

#include "Graphics.Shader/IntermediateRepresentation/PhiNode.h"
#include "Graphics.Shader/Translation/ControlFlowGraph.h"
#include "Graphics.Shader/Translation/Dominance.h"
#include "PipelineTestSupport.h"

using namespace PipelineTest;
using Shader::IR::OperandType;
using Shader::IR::PhiNode;
using Shader::IR::Register;
using Shader::Translation::ControlFlowGraph;
using Shader::Translation::Dominance;
using Shader::Translation::Ssa;

namespace {

class SsaTest : public IrFixture {
protected:
    // The order is fixed: the frontiers are worked out from the dominators, and renaming relies on
    // both to find where definitions meet.
    ControlFlowGraph Rename() {
        ControlFlowGraph graph = ControlFlowGraph::Create(ops);
        Dominance::FindDominators(graph);
        Dominance::FindDominanceFrontiers(graph.Blocks());
        Ssa::Rename(graph.Blocks());
        return graph;
    }

    static std::vector<PhiNode*> Phis(BasicBlock* block) {
        std::vector<PhiNode*> phis;
        for (auto* node : block->Operations()) {
            if (PhiNode* phi = node->AsPhi()) {
                phis.push_back(phi);
            }
        }
        return phis;
    }

    // Destinations may be null, so they are tested before their type is read.
    static void ExpectNoRegisters(const ControlFlowGraph& graph) {
        for (BasicBlock* block : graph.Blocks()) {
            for (auto* node : block->Operations()) {
                for (std::int32_t i = 0; i < node->SourcesCount(); i++) {
                    EXPECT_NE(node->GetSource(i)->Type(), OperandType::Register);
                }
                for (std::int32_t i = 0; i < node->DestsCount(); i++) {
                    Operand* dest = node->GetDest(i);
                    EXPECT_TRUE(dest == nullptr || dest->Type() != OperandType::Register);
                }
            }
        }
    }
};

TEST_F(SsaTest, UnwrittenReadsAreUndefinedSharedWithinABlockOnly) {
    Operand* next = OperandHelper::Label();
    Operation* first = Use(R(3));
    Operation* second = Use(R(3));
    // The jump goes to the very next instruction. Its only purpose is to end the block, so that
    // the third read falls into another one.
    JumpIfTrue(next, P(0));
    Mark(next);
    Operation* third = Use(R(3));
    Ret();
    ControlFlowGraph graph = Rename();
    Operand* a = first->GetSource(1);
    EXPECT_EQ(a->Type(), OperandType::Undefined);
    // Two reads in one block share the same undefined operand, while the read in the next block
    // gets its own.
    EXPECT_EQ(second->GetSource(1), a);
    EXPECT_EQ(third->GetSource(1)->Type(), OperandType::Undefined);
    EXPECT_NE(third->GetSource(1), a);
    ExpectNoRegisters(graph);
}

TEST_F(SsaTest, LocalDefinitionsFollowProgramOrderWithinABlock) {
    Operand* next = OperandHelper::Label();
    Operation* w0 = Move(R(1), C(5));
    // The sources must be renamed before the destination: this Add reads the value of the first
    // Move and then defines a new one under the same register.
    Operation* rw = Emit(Instruction::Add, R(1), {R(1), C(1)});
    Operation* readNew = Use(R(1));
    Operation* w2 = Move(R(1), C(7));
    JumpIfTrue(next, P(0));
    Mark(next);
    Operation* later = Use(R(1));
    Ret();
    Rename();
    EXPECT_EQ(w0->Dest()->Type(), OperandType::LocalVariable);
    EXPECT_EQ(rw->GetSource(0), w0->Dest());
    EXPECT_NE(rw->Dest(), w0->Dest());
    EXPECT_EQ(readNew->GetSource(1), rw->Dest());
    // Of the three definitions in the first block, only the last is visible outside it.
    EXPECT_EQ(later->GetSource(1), w2->Dest());
    EXPECT_EQ(w2->Dest()->AsgOp(), w2);
    EXPECT_TRUE(rw->Dest()->UseOps().Contains(readNew));
}

TEST_F(SsaTest, DiamondJoinGetsOnePhiFromTheWritingArmAndTheBlockBefore) {
    Operand* other = OperandHelper::Label();
    Operand* join = OperandHelper::Label();
    Operation* before = Move(R(0), C(1)); // B0
    JumpIfTrue(other, P(0));
    Operation* arm = Move(R(0), C(2)); // B1
    Jump(join);
    Mark(other); // B2
    // R1 is written in this arm but never read, so it must not add a second phi at the join.
    Move(R(1), C(3));
    Mark(join); // B3
    Operation* read = Use(R(0));
    Operation* readAgain = Use(R(0));
    Ret();
    ControlFlowGraph graph = Rename();
    auto& b = graph.Blocks();
    std::vector<PhiNode*> phis = Phis(b[3]);
    ASSERT_EQ(phis.size(), 1u);
    PhiNode* phi = phis[0];
    // Phis have to precede the ordinary operations of their block, since those read the phi's
    // result.
    EXPECT_EQ(b[3]->Operations().First()->Value(), phi);
    ASSERT_EQ(phi->SourcesCount(), 2);
    EXPECT_EQ(phi->GetBlock(0), b[1]);
    EXPECT_EQ(phi->GetSource(0), arm->Dest());
    // The second arm does not write R0, so the phi names B0, the block that holds the reaching
    // definition, and not the direct predecessor B2.
    EXPECT_EQ(phi->GetBlock(1), b[0]);
    EXPECT_EQ(phi->GetSource(1), before->Dest());
    EXPECT_EQ(read->GetSource(1), phi->Dest());
    EXPECT_EQ(readAgain->GetSource(1), phi->Dest());
    EXPECT_EQ(phi->Dest()->AsgOp(), phi);
    EXPECT_TRUE(arm->Dest()->UseOps().Contains(phi));
    ExpectNoRegisters(graph);
}

// The read in the header comes before the loop body's write in program order, so the phi must
// accept a definition from a block that is emitted later.
TEST_F(SsaTest, LoopHeaderPhiTakesTheEntryAndTheBackEdgeDefinitions) {
    Operand* head = OperandHelper::Label();
    Operand* body = OperandHelper::Label();
    Operation* entry = Move(R(0), C(0)); // E
    Mark(head);                          // H
    Operation* read = Use(R(0));
    JumpIfTrue(body, P(0));
    Ret();      // exit
    Mark(body); // L
    Operation* again = Move(R(0), C(1));
    Jump(head);
    ControlFlowGraph graph = Rename();
    auto& b = graph.Blocks();
    std::vector<PhiNode*> phis = Phis(b[1]);
    ASSERT_EQ(phis.size(), 1u);
    ASSERT_EQ(phis[0]->SourcesCount(), 2);
    EXPECT_EQ(phis[0]->GetBlock(0), b[0]);
    EXPECT_EQ(phis[0]->GetSource(0), entry->Dest());
    // The exit is b[2], which makes the loop body b[3].
    EXPECT_EQ(phis[0]->GetBlock(1), b[3]);
    EXPECT_EQ(phis[0]->GetSource(1), again->Dest());
    EXPECT_EQ(read->GetSource(1), phis[0]->Dest());
}

// The join is a place where two values of R4 meet, but only R5 is read there. A phi is created
// when a read asks for it, not for each write.
TEST_F(SsaTest, WriteThatNothingReadsAfterTheJoinMaterializesNoPhi) {
    Operand* join = OperandHelper::Label();
    JumpIfTrue(join, P(0));
    Move(R(4), C(1));
    Mark(join);
    Use(R(5));
    Ret();
    ControlFlowGraph graph = Rename();
    for (BasicBlock* block : graph.Blocks()) {
        EXPECT_TRUE(Phis(block).empty());
    }
}

// No path from the entry leads into the cycle, so it has no place in the dominator tree, yet its
// block is still a predecessor of the join.
TEST_F(SsaTest, UnreachedCycleReadsUndefinedAndFeedsTheJoinNothing) {
    Operand* cycle = OperandHelper::Label();
    Operand* join = OperandHelper::Label();
    Operand* other = OperandHelper::Label();
    JumpIfTrue(other, P(0)); // B0
    Jump(join);              // B1
    Mark(cycle);             // B2: entered only from itself
    Operation* inCycle = Use(R(0));
    Move(R(0), C(1));
    JumpIfTrue(cycle, P(1));
    Mark(join); // B3: preds B1, B2, B4
    Operation* read = Use(R(0));
    Ret();
    Mark(other); // B4
    Operation* def = Move(R(0), C(2));
    Jump(join);
    ControlFlowGraph graph = Rename();
    auto& b = graph.Blocks();
    EXPECT_EQ(inCycle->GetSource(1)->Type(), OperandType::Undefined);
    std::vector<PhiNode*> phis = Phis(b[3]);
    ASSERT_EQ(phis.size(), 1u);
    ASSERT_EQ(phis[0]->SourcesCount(), 3);
    // B1 reaches the join without a write to R0, which makes this source undefined.
    EXPECT_EQ(phis[0]->GetSource(0)->Type(), OperandType::Undefined);
    EXPECT_EQ(phis[0]->GetBlock(1), b[2]);
    // B2 does write R0, but its definition is not passed on because the block cannot be reached
    // from the entry.
    EXPECT_EQ(phis[0]->GetSource(1)->Type(), OperandType::Undefined);
    EXPECT_EQ(phis[0]->GetSource(2), def->Dest());
    EXPECT_EQ(read->GetSource(1), phis[0]->Dest());
    ExpectNoRegisters(graph);
}

// Each join's phi takes one source from the phi of the join before it. Resolving the last read by
// plain recursion would nest 60000 levels and could exhaust the stack.
TEST_F(SsaTest, LongChainOfJoinsResolvesWithoutDeepRecursion) {
    constexpr int Count = 60000;
    for (int i = 0; i < Count; i++) {
        Operand* join = OperandHelper::Label();
        JumpIfTrue(join, P(0));
        Move(R(0), C(i));
        Mark(join);
    }
    Operation* read = Use(R(0));
    Ret();
    ControlFlowGraph graph = Rename();
    Operand* value = read->GetSource(1);
    ASSERT_EQ(value->Type(), OperandType::LocalVariable);
    EXPECT_NE(value->AsgOp()->AsPhi(), nullptr);
    std::size_t phiCount = 0;
    for (BasicBlock* block : graph.Blocks()) {
        phiCount += Phis(block).size();
    }
    // One phi per join: the chain must not create duplicates while it is being resolved.
    EXPECT_EQ(phiCount, static_cast<std::size_t>(Count));
}

TEST_F(SsaTest, RegisterKeysCoverGeneralRegistersPredicatesAndFlags) {
    struct Case {
        Register Reg;
        std::int32_t Key;
    };
    // The keys form one dense range: 0 to 254 for general registers, 255 to 261 for predicates and
    // 262 to 265 for flags. The cases are the first and last of each group.
    const Case cases[] = {
        {{0, RegisterType::Gpr}, 0},         {{254, RegisterType::Gpr}, 254}, {{0, RegisterType::Predicate}, 255},
        {{6, RegisterType::Predicate}, 261}, {{0, RegisterType::Flag}, 262},  {{3, RegisterType::Flag}, 265},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Ssa::GetKeyFromRegister(c.Reg), c.Key);
        EXPECT_EQ(Ssa::GetRegisterFromKey(c.Key), c.Reg);
    }
    const std::string indexError = "IndexOutOfRangeException: Index was outside the bounds of the array.";
    // These registers have no key and must be refused. Without the check, general register 255
    // would get the key of predicate 0, and predicate 7 that of flag 0.
    EXPECT_EQ(FailureOf([] { Ssa::GetKeyFromRegister({255, RegisterType::Gpr}); }), indexError);
    EXPECT_EQ(FailureOf([] { Ssa::GetKeyFromRegister({7, RegisterType::Predicate}); }), indexError);
    EXPECT_EQ(FailureOf([] { Ssa::GetRegisterFromKey(266); }), indexError);
}

} // namespace
