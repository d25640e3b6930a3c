/*
 * Checks how a basic block orders its nodes, how its two outgoing edges are mirrored in the
 * predecessor lists of their targets, and how the underlying node list behaves when it is edited
 * during a walk. Nodes and blocks come from the arena and are linked by pointer, so the tests
 * compare identities rather than contents. The last test covers a function object that holds such
 * blocks.
 */
#include "IrTestFixture.h"

#include "Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Graphics.Shader/IntermediateRepresentation/Function.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Graphics.Shader/IntermediateRepresentation/PhiNode.h"

#include <vector>

using namespace Shader::IR;

namespace {

class BasicBlockTest : public IrTest {
protected:
    // Only the instruction matters to these tests, so the operation has no destination and no
    // sources.
    Operation* Op(Instruction inst) {
        return IrArena::New<Operation>(inst, nullptr, std::initializer_list<Operand*>{});
    }
};

TEST_F(BasicBlockTest, AppendGoesBeforeAFinalJump) {
    for (Instruction last : {Instruction::Branch, Instruction::BranchIfFalse, Instruction::BranchIfTrue,
                             Instruction::Discard, Instruction::Return}) {
        BasicBlock* block = IrArena::New<BasicBlock>();
        Operation* first = Op(Instruction::Add);
        Operation* jump = Op(last);
        block->Append(first);
        block->Append(jump);
        Operation* added = Op(Instruction::Copy);
        // The jump is already last, so the new operation is slotted in before it and the block
        // still ends in its jump.
        block->Append(added);
        EXPECT_EQ(block->Operations().Snapshot(), (std::vector<INode*>{first, added, jump})) << ToString(last);
        EXPECT_EQ(block->GetLastOp(), jump);
    }
}

TEST_F(BasicBlockTest, AppendGoesAtTheEndOtherwise) {
    BasicBlock* block = IrArena::New<BasicBlock>();
    EXPECT_EQ(block->GetLastOp(), nullptr);

    Operation* first = Op(Instruction::Add);
    block->Append(first); // empty block
    PhiNode* phi = IrArena::New<PhiNode>(OperandHelper::Local());
    block->Append(phi); // after an ordinary operation
    Operation* third = Op(Instruction::Return | Instruction::FP32);
    block->Append(third); // after a phi
    Operation* fourth = Op(Instruction::Copy);
    block->Append(fourth); // the control-flow test takes the whole value: Return|FP32 is no jump
    EXPECT_EQ(block->Operations().Snapshot(), (std::vector<INode*>{first, phi, third, fourth}));
}

TEST_F(BasicBlockTest, IsControlFlowInstComparesTheWholeValue) {
    EXPECT_TRUE(BasicBlock::IsControlFlowInst(Instruction::Branch));
    EXPECT_TRUE(BasicBlock::IsControlFlowInst(Instruction::Discard));
    // A type flag changes the value, so a flagged Branch no longer equals the plain opcode. Call
    // does not count either: control comes back to the same block.
    EXPECT_FALSE(BasicBlock::IsControlFlowInst(Instruction::Branch | Instruction::FP32));
    EXPECT_FALSE(BasicBlock::IsControlFlowInst(Instruction::Call));
}

TEST_F(BasicBlockTest, SuccessorSettersKeepPredecessorsInStep) {
    BasicBlock* a = IrArena::New<BasicBlock>(0);
    BasicBlock* b = IrArena::New<BasicBlock>(1);
    BasicBlock* c = IrArena::New<BasicBlock>(2);

    a->SetNext(c);
    a->SetBranch(c);
    // Both edges of a lead to c, so a is listed twice: there is one entry per edge, not per block.
    EXPECT_EQ(c->Predecessors(), (std::vector<BasicBlock*>{a, a}));

    b->SetNext(c);
    a->SetBranch(b); // one occurrence of a leaves c
    EXPECT_EQ(c->Predecessors(), (std::vector<BasicBlock*>{a, b}));
    EXPECT_EQ(b->Predecessors(), std::vector<BasicBlock*>{a});

    // Null clears the next edge alone and takes its entry out of c; the branch to b is untouched.
    a->SetNext(nullptr);
    EXPECT_EQ(c->Predecessors(), std::vector<BasicBlock*>{b});
    EXPECT_FALSE(a->HasNext());
    EXPECT_EQ(a->Branch(), b);
}

TEST_F(BasicBlockTest, NodeListSupportsEditingWhileWalking) {
    BasicBlock* block = IrArena::New<BasicBlock>();
    NodeList& list = block->Operations();
    Operation* a = Op(Instruction::Add);
    Operation* b = Op(Instruction::Subtract);
    Operation* c = Op(Instruction::Multiply);
    list.AddLast(a);
    NodeCell* cellC = list.AddLast(c);
    NodeCell* cellB = list.AddBefore(cellC, b);

    // Walk, removing b and inserting after the current cell: inserted nodes are visited.
    std::vector<INode*> visited;
    Operation* inserted = Op(Instruction::Copy);
    for (NodeCell* cell = list.First(); cell != nullptr;) {
        NodeCell* current = cell;
        visited.push_back(current->Value());
        if (current->Value() == a) {
            list.AddAfter(current, inserted);
            list.Remove(cellB);
        }
        // The next cell is read only after the edits. Read before them, it would have been cellB,
        // which is removed in the same step, and the inserted node would have been missed.
        cell = current->Next();
    }
    EXPECT_EQ(visited, (std::vector<INode*>{a, inserted, c}));
    EXPECT_EQ(list.Count(), 3);
    // Removal clears the link on both sides: the node no longer has a cell and the cell no longer
    // has a list.
    EXPECT_EQ(b->ListCell(), nullptr);
    EXPECT_EQ(cellB->List(), nullptr);
    EXPECT_EQ(list.Find(c), cellC);
    EXPECT_EQ(list.Find(b), nullptr);

    // A node lives in one list at a time; a removed node may be added again.
    BasicBlock* other = IrArena::New<BasicBlock>();
    // The node a is still in the first list and cellC belongs to that list too, so the other list
    // has to refuse both calls. The first list must come through unchanged, as the snapshot at the
    // end shows.
    EXPECT_THROW(other->Operations().AddLast(a), Common::InvalidOperationException);
    EXPECT_THROW(other->Operations().Remove(cellC), Common::InvalidOperationException);
    list.Remove(a);
    other->Operations().AddFirst(a);
    EXPECT_EQ(other->GetLastOp(), a);
    EXPECT_EQ(list.Snapshot(), (std::vector<INode*>{inserted, c}));
}

TEST_F(BasicBlockTest, FunctionKeepsItsParts) {
    BasicBlock* entry = IrArena::New<BasicBlock>(0);
    Function function({entry}, "fun1", true, 2, 1);
    EXPECT_EQ(function.Blocks(), std::vector<BasicBlock*>{entry});
    EXPECT_EQ(function.Name(), "fun1");
    EXPECT_TRUE(function.ReturnsValue());
    EXPECT_EQ(function.InArgumentsCount(), 2);
    EXPECT_EQ(function.OutArgumentsCount(), 1);
}

} // namespace
